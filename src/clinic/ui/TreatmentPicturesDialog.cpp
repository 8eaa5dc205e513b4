/*
 * Manages the pictures kept for one card: a grid of stored pictures, a small preview and the
 * actions on them. A picture reaches the preview from a chosen file or from a clicked grid row,
 * and both ways go through setPreview(), which sets image_, bytes_ and fromFile_ together.
 * Download and enlarge work from that state, while saving reads the file again by its path. The
 * button handlers run inside guarded(), and the list is first fetched in the constructor.
 */
#include "clinic/ui/TreatmentPicturesDialog.h"

#include "clinic/TreatmentPictures.h"
#include "clinic/ui/PictureViewer.h"
#include "core/DataModule.h"
#include "core/PictureCheck.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/DataGrid.h"
#include "core/ui/CommonUi.h"
#include "core/ui/RefusedBox.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

const QList<DataGrid::Column> kPictureColumns{{QStringLiteral("khkh"), QStringLiteral("会员卡号")},
                                      {QStringLiteral("khmc"), QStringLiteral("姓名")},
                                      {QStringLiteral("tpbt"), QStringLiteral("图片名称")},
                                      {QStringLiteral("drq"), QStringLiteral("日期")}};

} // namespace

TreatmentPicturesDialog::TreatmentPicturesDialog(const CardHistory::Holder &card, const QString &name,
                                                 const QString &pictureTableNumber, QWidget *parent)
    : QDialog(parent), card_(card), name_(name), table_(pictureTableNumber)
{
    setWindowTitle(QStringLiteral("治疗图片管理"));
    grid = DataGrid::make(this, kPictureColumns);
    previewLabel = new QLabel(this);
    // Fixed so that contentsRect() gives a usable size even before the dialog is shown; pictures
    // are decoded to fit it.
    previewLabel->setFixedSize(320, 240);
    previewLabel->setFrameShape(QFrame::Box);
    path = new QLineEdit(this);
    title = new QLineEdit(this);
    chooseButton = new QPushButton(QStringLiteral("选择图片"), this);
    saveButton = new QPushButton(QStringLiteral("保存图片"), this);
    deleteButton = new QPushButton(QStringLiteral("删除一条记录图片"), this);
    downloadButton = new QPushButton(QStringLiteral("图片下载"), this);
    enlargeButton = new QPushButton(QStringLiteral("图片放大"), this);

    auto *group = new QGroupBox(QStringLiteral("拍片图片信息"), this);
    auto *side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("图片位置"), group));
    side->addWidget(path);
    side->addWidget(new QLabel(QStringLiteral("图片名称"), group));
    side->addWidget(title);
    for (QPushButton *b : {chooseButton, saveButton, deleteButton, downloadButton, enlargeButton}) {
        // Otherwise Enter in the path or title box could press one of the buttons.
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    side->addStretch();
    auto *g = new QHBoxLayout(group);
    g->addWidget(previewLabel);
    g->addLayout(side);
    auto *all = new QVBoxLayout(this);
    all->addWidget(grid, 1);
    all->addWidget(group);
    resize(720, 600);

    connect(chooseButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { choosePicture(); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { savePicture(); }); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { deletePicture(); }); });
    connect(downloadButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { downloadPicture(); }); });
    connect(enlargeButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { enlarge(); }); });
    connect(grid, &QTableWidget::cellClicked, this, [this](int r) { guarded(this, [&] { showRow(r); }); });
    guarded(this, [&] { refresh(); });
    setUpEnterKeys(this);
}

// Keeps three fields in step: bytes that give no image are dropped, so bytes_ is empty exactly
// when image_ is null, and fromFile_ is true only with an image present. Passing empty bytes
// clears the preview.
void TreatmentPicturesDialog::setPreview(const QByteArray &bytes, bool fromFile)
{
    image_ = bytes.isEmpty() ? QImage() : PictureCheck::decodeToFit(bytes, previewLabel->contentsRect().size());
    bytes_ = image_.isNull() ? QByteArray() : bytes;
    fromFile_ = fromFile && !image_.isNull();
    showPicture(previewLabel, image_);
}

void TreatmentPicturesDialog::refresh()
{
    // The list is fetched before fill() touches the grid, so a failed query leaves the old rows.
    DataGrid::fill(grid, kPictureColumns, TreatmentPictures::list(DataModule::instance().server(), table_, card_));
}

void TreatmentPicturesDialog::choosePicture()
{
    const QString file = Prompt::get().openFileName(
        this, QStringLiteral("选择图片"), QString(),
        QStringLiteral("All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
                       "Bitmaps (*.bmp);;Icons (*.ico)"));
    // A cancelled dialog changes nothing; an earlier choice stays in place.
    if (file.isEmpty()) return;
    path->setText(file);
    QFile f(file);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    try {
        // Called for its check alone: the result is dropped, and a rejected picture throws. The
        // path is then cleared too, so savePicture() can't go on with that file.
        PictureCheck::take(bytes, previewLabel->contentsRect().size());
    } catch (const std::runtime_error &e) {
        path->clear();
        setPreview({}, false);
        Prompt::info(this, QString::fromUtf8(e.what()));
        return;
    }
    setPreview(bytes, true);
}

void TreatmentPicturesDialog::savePicture()
{
    // The checks run in order: whether the card may take pictures, then a chosen file, then a
    // title. Nothing has been changed when one of them refuses.
    if (const QString refusal = TreatmentPictures::addRefusal(card_); !refusal.isEmpty()) {
        Prompt::info(this, refusal);
        return;
    }
    if (path->text().isEmpty()) {
        Prompt::info(this, QStringLiteral("请先选择照片！"));
        return;
    }
    if (title->text().isEmpty()) {
        refuseAt(this, title, QStringLiteral("图片名称不能为空！"));
        return;
    }
    if (!QFileInfo::exists(path->text())) return;
    bool stored = false;
    QString error;
    try {
        // jpegOfFile() reads from the path, so what gets stored doesn't come from the reduced
        // preview.
        TreatmentPictures::add(DataModule::instance().server(), table_, card_, name_, title->text(),
                               TreatmentPictures::jpegOfFile(path->text()), QDate::currentDate());
        stored = true;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The form is emptied after a failure as well, so a new attempt starts with choosing the file
    // again. The error text is shown after that.
    setPreview({}, false);
    path->clear();
    title->clear();
    if (!stored) {
        Prompt::info(this, error);
        return;
    }
    // The picture is already stored at this point. A failed reload is ignored, since an error
    // message here would look like a failed save.
    try {
        refresh();
    } catch (const std::exception &) {
    }
}

// Loads the clicked picture by its iid, which the row map holds although no column shows it. The
// title box takes the stored name, and downloadPicture() requires that box to be filled.
void TreatmentPicturesDialog::showRow(int r)
{
    const QVariantMap row = DataGrid::rowAt(grid, r);
    if (row.isEmpty()) return;
    title->setText(row.value(QStringLiteral("tpbt")).toString());
    const QByteArray bytes =
        TreatmentPictures::picture(DataModule::instance().server(), table_, row.value(QStringLiteral("iid")).toLongLong());
    // Stored before pictures were checked: one too large is not decoded, one
    // cut short is shown with what it has, one that gives no image says why.
    setPreview(bytes, false);
    if (image_.isNull())
        Prompt::info(this, PictureCheck::whyNotShown(bytes));
    else if (PictureCheck::header(bytes).cutShort)
        Prompt::info(this, QStringLiteral("此图片不完整（JPEG数据被截断），缺少的部分显示为灰色。"));
}

void TreatmentPicturesDialog::deletePicture()
{
    const QVariantMap row = DataGrid::rowAt(grid, grid->currentRow());
    if (row.isEmpty()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除图片名称为：") + row.value(QStringLiteral("tpbt")).toString()))
        return;
    // Removed by iid rather than by title, as titles needn't be unique in the grid.
    TreatmentPictures::remove(DataModule::instance().server(), table_, row.value(QStringLiteral("iid")).toLongLong());
    try {
        refresh();
    } catch (const std::exception &) {
    }
    setPreview({}, false);
}

void TreatmentPicturesDialog::downloadPicture()
{
    if (title->text().isEmpty()) {
        refuseAt(this, title, QStringLiteral("图片名称不能为空！"));
        return;
    }
    const QString file = Prompt::get().saveFileName(
        this, QStringLiteral("图片下载"), QString(),
        QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
    if (file.isEmpty() || image_.isNull()) return;
    // A picture just chosen keeps its file's own bytes; one from the list is a
    // bitmap by then and is written as one.
    if (fromFile_) {
        // QFile::copy() doesn't overwrite an existing file, so the target is removed first.
        QFile::remove(file);
        QFile::copy(path->text(), file);
    } else {
        // image_ was decoded to fit the preview; decoding bytes_ again gives the whole picture.
        PictureCheck::decode(bytes_).save(file, "BMP");
    }
}

void TreatmentPicturesDialog::enlarge()
{
    if (grid->rowCount() == 0) return;
    if (image_.isNull()) {
        Prompt::info(this, QStringLiteral("图片不能为空！"));
        return;
    }
    // bytes_ can be decoded here because a non-null image_ means it isn't empty.
    PictureViewer viewer(PictureCheck::decode(bytes_), this);
    runDialog(viewer);
}
