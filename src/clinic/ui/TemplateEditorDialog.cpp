/*
 * Edits one medical template: title, mnemonic code, category and content, where the content can
 * also be read from a file. A non-empty row opens it for a change, an empty one for a new
 * template. The code follows the title through a signal, which sets the order in which fields are
 * loaded and cleared. Refusals from MedicalTemplates are shown as messages and leave the dialog
 * open.
 */
#include "clinic/ui/TemplateEditorDialog.h"

#include "clinic/MedicalTemplates.h"
#include "core/DataModule.h"
#include "core/Pinyin.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/SaveEnding.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TemplateEditorDialog::TemplateEditorDialog(const QVariantMap &row, QWidget *parent)
    : QDialog(parent), editMode_(!row.isEmpty())
{
    setWindowTitle(QStringLiteral("编辑信息"));
    title = new QLineEdit(this);
    code = new QLineEdit(this);
    content = new QPlainTextEdit(this);
    content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    category = new QComboBox(this);
    category->addItems(MedicalTemplates::categories(DataModule::instance().server()));
    // addItems() has made the first category current; this takes it back so that the operator has
    // to choose one.
    category->setCurrentIndex(-1);
    importButton = new QPushButton(QStringLiteral("导入文件"), this);
    clearButton = new QPushButton(QStringLiteral("清除内容"), this);
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("标题"), title);
    form->addRow(QStringLiteral("拼音助记符"), code);
    form->addRow(QStringLiteral("类别"), category);
    form->addRow(QStringLiteral("内容"), content);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {importButton, clearButton, saveButton, backButton}) {
        // Push buttons in a dialog are auto-default, and Enter in a text box would otherwise press
        // one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *all = new QVBoxLayout(this);
    all->addLayout(form, 1);
    all->addLayout(buttons);
    resize(560, 480);

    // Also fires when the title is set from code. An empty title leaves the code as it is.
    connect(title, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!t.isEmpty()) code->setText(PinyinInitials(t));
    });
    connect(importButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { importFile(); }); });
    connect(clearButton, &QPushButton::clicked, content, &QPlainTextEdit::clear);
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { save(); }); });
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);

    if (editMode_) {
        title->setText(row.value(QStringLiteral("mbbt")).toString());
        // Must follow the title, whose signal has just written fresh initials into this box; the
        // other way round the stored code would be lost.
        code->setText(row.value(QStringLiteral("pyzjh")).toString());
        content->setPlainText(row.value(QStringLiteral("mbnr")).toString());
        // A category no longer listed gives -1, so none is selected and save() passes an empty
        // text.
        category->setCurrentIndex(category->findText(row.value(QStringLiteral("lb")).toString(), Qt::MatchExactly));
    }
    setUpEnterKeys(this);
}

void TemplateEditorDialog::importFile()
{
    const QString file = Prompt::get().openFileName(this, QStringLiteral("导入文件"), QString(),
                                                    QStringLiteral("excel (*.xls);;txt (*.txt);;word (*.word);;wps (*.wps)"));
    // A cancelled file dialog leaves the content alone. From here on it is replaced, and after a
    // refused file the box stays empty.
    if (file.isEmpty()) return;
    content->clear();
    try {
        content->setPlainText(MedicalTemplates::readTextFile(file));
    } catch (const MedicalTemplates::Refused &e) {
        Prompt::info(this, e.message());
    }
}

void TemplateEditorDialog::save()
{
    try {
        MedicalTemplates::save(DataModule::instance().server(), title->text(), content->toPlainText(),
                               category->currentIndex() < 0 ? QString() : category->currentText());
    } catch (const MedicalTemplates::Refused &e) {
        Prompt::info(this, e.message());
        // Nothing is emitted or cleared, so the operator can correct the entries and save again.
        return;
    }
    emit saved();
    endSave(this, editMode_, [this] {
        title->clear();
        // Needed on its own, because clearing the title does not touch the code.
        code->clear();
        content->clear();
        category->setCurrentIndex(-1);
    }, QString());
}
