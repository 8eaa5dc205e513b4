/*
 * The screen that backs up and restores the local database, together with its folder chooser.
 * Three radio buttons form the state: they decide which path box is enabled, and backup and
 * restore test them before starting. The paths go to LocalBackup, which does the work and returns
 * a message and a success flag; the message is shown and success closes the screen.
 * BackupFolderDialog pairs a folder tree with a list of the .db files in the selected folder and
 * hands its choice back through confirmedFolder.
 */
#include "admin/ui/BackupScreen.h"

#include "admin/LocalBackup.h"
#include "core/ProgramFolder.h"
#include "core/Session.h"
#include "core/ui/CommonUi.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"

#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

BackupScreen::BackupScreen(QWidget *parent)
    : WorkScreen(QStringLiteral("数据备份与恢复"), parent),
      toDefault_(new QRadioButton(QStringLiteral("备份到系统默认路径"), this)),
      toChosen_(new QRadioButton(QStringLiteral("备份到指定路径"), this)),
      fromSource_(new QRadioButton(QStringLiteral("数据恢复时需选择的源数据路径"), this)), folder_(new QLineEdit(this)),
      folderButton_(new QPushButton(QStringLiteral("..."), this)), source_(new QLineEdit(this)),
      sourceButton_(new QPushButton(QStringLiteral("..."), this)), restore_(new QPushButton(QStringLiteral("恢复"), this))
{
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("路径:"), this), 0, 0);
    g->addWidget(toDefault_, 1, 0, 1, 3);
    g->addWidget(toChosen_, 2, 0, 1, 3);
    g->addWidget(folder_, 3, 0, 1, 2);
    g->addWidget(folderButton_, 3, 2);
    g->addWidget(fromSource_, 4, 0, 1, 3);
    g->addWidget(source_, 5, 0, 1, 2);
    g->addWidget(sourceButton_, 5, 2);
    auto *buttons = new QHBoxLayout;
    auto *backup = new QPushButton(QStringLiteral("备份"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    buttons->addWidget(backup);
    buttons->addWidget(restore_);
    buttons->addWidget(back);
    g->addLayout(buttons, 6, 0, 1, 3);
    // On PostgreSQL the member data is the server's: the user must not take
    // "数据备份完毕" for a backup of it.
    const QString note = LocalBackup::sharedDatabaseNote();
    if (!note.isEmpty()) {
        auto *label = new QLabel(note, this);
        label->setObjectName(QStringLiteral("sharedDatabaseNote"));
        label->setWordWrap(true);
        g->addWidget(label, 7, 0, 1, 3);
    }

    // The starting state is set by hand because the toggled handlers are connected further down.
    // It has to agree with the first branch of radioChanged. The three radio buttons exclude one
    // another because they share this parent.
    toDefault_->setChecked(true);
    folder_->setEnabled(false);
    folderButton_->setEnabled(false);
    source_->setEnabled(false);
    sourceButton_->hide();
    folder_->setText(LocalBackup::defaultFolder());
    // Letters and digits only; other folders are picked with the chooser.
    new KeyCharFilter(folder_, [](QChar &c) {
        // Backspace passes, or a typing error could not be corrected. isLetterOrNumber also
        // accepts letters of other scripts, hence the limit of 128: "a" and "7" pass, while "中"
        // and "/" are replaced by a null character with a beep.
        if (c == QChar(0x08) || (c.unicode() < 128 && c.isLetterOrNumber())) return;
        c = QChar();
        Prompt::get().beep();
    });
    source_->installEventFilter(this);
    sourceButton_->installEventFilter(this);

    // Only admin restores.
    const bool admin = Session::current().OperatorCode.trimmed().toUpper() == QStringLiteral("ADMIN");
    // The source's "..." button is not in this list: it starts hidden, and eventFilter shows it
    // only where source_ is visible.
    for (QWidget *w : std::initializer_list<QWidget *>{restore_, fromSource_, source_}) w->setVisible(admin);

    // Changing the choice emits toggled twice, off for the old button and on for the new one.
    // Reacting to on alone runs radioChanged once, when the old button is already unchecked.
    for (QRadioButton *r : {toDefault_, toChosen_, fromSource_})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) radioChanged();
        });
    connect(folderButton_, &QPushButton::clicked, this, [this] { guarded(this, [&] { chooseFolder(); }); });
    connect(sourceButton_, &QPushButton::clicked, this, [this] { guarded(this, [&] { chooseSource(); }); });
    connect(backup, &QPushButton::clicked, this, [this] { guarded(this, [&] { this->backup(); }); });
    connect(restore_, &QPushButton::clicked, this, [this] { guarded(this, [&] { restore(); }); });
    connect(back, &QPushButton::clicked, this, &BackupScreen::closeScreen);
}

bool BackupScreen::eventFilter(QObject *o, QEvent *e)
{
    // The source's "..." shows only while the box or the button has the focus.
    if ((o == source_ || o == sourceButton_) && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        // When the focus moves from the box to the button, the box's FocusOut arrives with the
        // button already holding the focus. Without the hasFocus tests the button would vanish
        // just as the user reaches for it. isVisibleTo keeps it hidden for users who do not see
        // the source box.
        const bool focus = e->type() == QEvent::FocusIn || sourceButton_->hasFocus() || source_->hasFocus();
        sourceButton_->setVisible(focus && source_->isVisibleTo(this));
    }
    return WorkScreen::eventFilter(o, e);
}


// Returning to the default path also puts the default folder back into the box and drops one
// chosen before. Choosing the second button keeps the text as a starting point.
void BackupScreen::radioChanged()
{
    if (toDefault_->isChecked()) {
        folder_->setText(LocalBackup::defaultFolder());
        folder_->setEnabled(false);
        folderButton_->setEnabled(false);
        source_->setEnabled(false);
    } else if (toChosen_->isChecked()) {
        folder_->setEnabled(true);
        folderButton_->setEnabled(true);
        source_->setEnabled(false);
        folder_->setFocus();
    } else {
        // Enabling comes before setFocus because a disabled widget does not take the focus. The
        // focus in turn makes eventFilter show the "..." button.
        source_->setEnabled(true);
        folder_->setEnabled(false);
        source_->setFocus();
    }
}

// The chooser opens at the folder in the box; if that is not an existing folder, the dialog starts
// at the program folder instead.
void BackupScreen::chooseFolder()
{
    BackupFolderDialog dialog(folder_->text(), this);
    // Only "确定" hands the folder over; closing the chooser leaves the box alone.
    if (runDialog(dialog) != QDialog::Accepted) return;
    folder_->setText(dialog.confirmedFolder());
}

void BackupScreen::chooseSource()
{
    const QString file = Prompt::get().openFileName(this, LocalBackup::restoreCaption(), LocalBackup::defaultFolder(),
                                                    QStringLiteral("数据库文件 (*.db);;db文件 (*.db)"));
    // An empty answer means no file was picked, and the path already in the box stays.
    if (!file.isEmpty()) source_->setText(file);
}

// Refused while the restore button is selected. Otherwise folder_ holds either the default or the
// chosen folder, so one call serves both choices.
void BackupScreen::backup()
{
    if (fromSource_->isChecked()) {
        Prompt::get().message(this, QString(), QStringLiteral("请您先选择备份路径！"), Prompt::Icon::None);
        return;
    }
    // Declared outside the block so that the result outlives the wait box, which is destroyed at
    // the closing brace, before the message appears. restore does the same.
    LocalBackup::Result r;
    {
        PleaseWait wait(QStringLiteral("系统正在进行数据备份,请稍候..."));
        r = LocalBackup::backup(folder_->text());
    }
    Prompt::info(this, r.message);
    // After a failure the screen stays open, so another folder can be tried.
    if (r.ok) closeScreen();
}

// The checks run from cheap to final: operator, source path, then the confirmation, so nobody is
// asked to confirm a restore that has no source. The operator is tested again here although the
// button is hidden for others.
void BackupScreen::restore()
{
    if (!Session::current().isAdmin()) return;
    if (!fromSource_->isChecked() || source_->text().trimmed().isEmpty()) {
        Prompt::get().message(this, QString(), QStringLiteral("请您先选择需恢复的源数据路径！"), Prompt::Icon::None);
        return;
    }
    if (!Prompt::ask(this, QStringLiteral("您确定要恢复数据吗?数据如果被恢复,则原有的数据将被覆盖,且不可重新恢复!"),
                     QStringLiteral("提示")))
        return;
    LocalBackup::Result r;
    {
        PleaseWait wait(QStringLiteral("系统正在进行数据恢复,请稍候..."));
        r = LocalBackup::restore(source_->text());
    }
    Prompt::info(this, r.message);
    if (r.ok) closeScreen();
}

// Uses two file models because the views need different filters and roots: dirs_ gives the tree
// folders only, files_ gives the list the .db files of one folder.
BackupFolderDialog::BackupFolderDialog(const QString &start, QWidget *parent)
    : QDialog(parent), dirs_(new QFileSystemModel(this)), files_(new QFileSystemModel(this)), tree_(new QTreeView(this)),
      list_(new QListView(this))
{
    setWindowTitle(QStringLiteral("确定路径"));
    dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirs_->setRootPath(QDir::rootPath());
    tree_->setModel(dirs_);
    // Column 0 is the name; size, type and date are hidden.
    for (int c = 1; c < dirs_->columnCount(); ++c) tree_->hideColumn(c);
    files_->setFilter(QDir::Files);
    files_->setNameFilters({QStringLiteral("*.db")});
    // Files that do not match the filter are left out instead of being shown greyed.
    files_->setNameFilterDisables(false);
    list_->setModel(files_);

    auto *newButton = new QPushButton(QStringLiteral("新建文件夹"), this);
    auto *ok = new QPushButton(QStringLiteral("确定&Y"), this);
    auto *h = new QHBoxLayout;
    h->addWidget(tree_, 2);
    h->addWidget(list_, 1);
    auto *b = new QHBoxLayout;
    b->addWidget(newButton);
    b->addWidget(ok);
    auto *v = new QVBoxLayout(this);
    v->addLayout(h);
    v->addLayout(b);
    resize(520, 360);

    // Must come after setModel, which creates the selection model, and before setFolder, whose
    // selection then already reaches the list. setRootPath returns the index the list needs as its
    // root.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &i) { list_->setRootIndex(files_->setRootPath(dirs_->filePath(i))); });
    connect(newButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { newFolder(); }); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // An empty or vanished start folder fails isDir, and the tree opens at the program folder.
    setFolder(QFileInfo(start).isDir() ? start : ProgramFolder::path());
}

QString BackupFolderDialog::folder() const
{
    return dirs_->filePath(tree_->currentIndex());
}

void BackupFolderDialog::setFolder(const QString &path)
{
    const QModelIndex i = dirs_->index(QDir::cleanPath(path));
    tree_->setCurrentIndex(i);
    tree_->scrollTo(i);
    // Sets the list directly as well, because the tree reports nothing when its current folder
    // does not change.
    list_->setRootIndex(files_->setRootPath(QDir::cleanPath(path)));
}

void BackupFolderDialog::newFolder()
{
    const auto name = Prompt::get().input(this, QStringLiteral("新建文件夹"), QStringLiteral("新文件夹名称："), QString(), false);
    // Cancelling gives no value and a blank name trims to nothing; both end without a message.
    if (!name || name->trimmed().isEmpty()) return;
    // The name is one folder below the one shown, never a path elsewhere.
    const QString clean = name->trimmed();
    // "a/b" and ".." end here, while "备份1" goes on to mkdir, which creates that one level.
    if (clean.contains(u'/') || clean == QStringLiteral("..") || clean == QStringLiteral(".")) return;
    QDir(folder()).mkdir(clean);
}

// Meant to be called after "确定". Both sides go through cleanPath, so a trailing slash or a doubled
// separator does not hide a match with the program's dat folder. On a match the user gets a
// message and the default folder is returned, so the caller receives a path either way and the
// chooser does not open again.
QString BackupFolderDialog::confirmedFolder()
{
    const QString chosen = QDir::cleanPath(folder());
    if (chosen == QDir::cleanPath(ProgramFolder::file(QStringLiteral("dat")))) {
        Prompt::get().message(this, QStringLiteral("提示"), QStringLiteral("不是系统备份路径，错误的路径!"),
                              Prompt::Icon::Information);
        return LocalBackup::defaultFolder();
    }
    return chosen;
}
