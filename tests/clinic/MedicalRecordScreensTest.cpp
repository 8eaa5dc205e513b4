/*
 * Drives the medical record screens, their child dialogs and the picture viewer through their
 * public widgets, then checks the widgets, the recorded messages and the database rows. A screen
 * that opens a dialog hands it to the function given to setDialogRunner, which casts it to the
 * expected type, plays the user and returns the dialog's result. Messages, yes/no answers, file
 * choices and print previews go through the scripted prompt, so answers and files must be set
 * before the click that uses them. The fixture supplies a test database, settings and a folder,
 * while the last test works on images alone.
 */
#include "clinic/MedicalRecord.h"
#include "clinic/MedicalTemplates.h"
#include "clinic/PictureEdits.h"
#include "clinic/TreatmentPictures.h"
#include "clinic/ui/MedicalRecordEditor.h"
#include "clinic/ui/MedicalRecordListScreen.h"
#include "clinic/ui/PictureViewer.h"
#include "clinic/ui/TemplateEditorDialog.h"
#include "clinic/ui/TemplateListScreen.h"
#include "clinic/ui/TreatmentHistoryDialog.h"
#include "clinic/ui/TreatmentPicturesDialog.h"
#include "clinic/ui/VisitRecordsDialog.h"
#include "core/DocumentNumbers.h"
#include "core/Jpeg.h"
#include "core/PictureCheck.h"
#include "core/Pinyin.h"
#include "core/Session.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "members/CardHistory.h"
#include "members/ui/PickListDialog.h"
#include "support/DbFixture.h"
#include "support/PdfText.h"
#include "support/PictureBytes.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>

using db::Query;

namespace {

// Shared ground for the database-backed tests. Table number "2" is what a new record stores in
// sjkbh and matches the table y_zltpb2 that one picture test fills and counts directly. The
// doctor's name is what a new editor shows by default.
class RecordScreensTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        settings->PictureTableNumber = QStringLiteral("2");
        settings->DoctorName = QStringLiteral("王医师");
    }
    void TearDown() override
    {
        // The runners capture locals of the test body by reference, and those are gone by now.
        // Clearing the runner first keeps a dialog opened during the rest of the teardown from
        // calling into them.
        setDialogRunner(nullptr);
        DbTest::TearDown();
    }
    // Inserts a card row with a fixed sex and a record number derived from the card number: K100
    // gets BL-K100. The patient choice test reads both back to prove that the fields came from the
    // card.
    void card(const QString &number, const QString &name, const QString &phone)
    {
        Query(server(), QStringLiteral("insert into fkb(khkh, khmc, tell, xb, dzblbh, addr) values(:k, :m, :t, '女', :b, '东街')"))
            .bind(QStringLiteral("k"), number)
            .bind(QStringLiteral("m"), name)
            .bind(QStringLiteral("t"), phone)
            .bind(QStringLiteral("b"), QStringLiteral("BL-") + number)
            .exec();
    }
    // Counts the stored records, which is how the tests tell an insert from an update or a
    // refusal.
    int records()
    {
        Query q(server(), QStringLiteral("select count(*) from y_dzblb"));
        return int(db::scalarInt(q.exec()));
    }
    // The number a new editor proposes while no record exists: the prefix for today and the
    // current operator, followed by 00001.
    QString firstNumber() const
    {
        return DocumentNumbers::prefix(DocumentNumbers::Kind::MedicalRecord, QDate::currentDate(),
                                       Session::current().OperatorId) + QStringLiteral("00001");
    }
    // A fresh fixture is built for every test, so the recorded messages start empty. The patient
    // choice test depends on that when it expects no messages at all.
    PromptScope prompt;
};

// A successful save leaves the editor open for the next patient: the number moves from 00001 to
// 00002, the record number follows it, and the patient's own fields are emptied.
TEST_F(RecordScreensTest, NewRecordSavesAndStaysOpenWithTheNextNumber)
{
    MedicalRecordEditor e;
    EXPECT_EQ(e.number->text(), firstNumber());
    EXPECT_EQ(e.recordNo->text(), firstNumber());
    EXPECT_EQ(e.doctor->text(), QStringLiteral("王医师"));
    e.name->setText(QStringLiteral("张三"));
    e.nativePlace->setEditText(QStringLiteral("湖南"));
    // This section is stored in column xbs, which is read back below.
    e.sections[1]->setPlainText(QStringLiteral("三年"));
    e.saveButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("新增电子病历成功！"));
    EXPECT_EQ(records(), 1);
    EXPECT_TRUE(e.number->text().endsWith(QStringLiteral("00002")));
    EXPECT_EQ(e.recordNo->text(), e.number->text());
    EXPECT_TRUE(e.name->text().isEmpty());
    EXPECT_TRUE(e.sections[1]->toPlainText().isEmpty());
    // The price goes back to "0" rather than to blank, and the native place typed for the last
    // patient is kept for the next one.
    EXPECT_EQ(e.price->text(), QStringLiteral("0"));
    EXPECT_EQ(e.nativePlace->currentText(), QStringLiteral("湖南"));
    EXPECT_EQ(e.date->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

    // Reads the columns directly, so the check does not pass through the code that wrote them.
    Query q(server(), QStringLiteral("select sjkbh, xbs, jg from y_dzblb"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("sjkbh")), QStringLiteral("2"));
    EXPECT_EQ(q.text(QStringLiteral("xbs")), QStringLiteral("三年"));

    // A date that cannot be read stops the save before anything is written, so the count stays at
    // 1.
    e.date->setText(QStringLiteral("明天"));
    e.saveButton->click();
    EXPECT_TRUE(prompt->lastMessage().contains(QStringLiteral("不是有效的日期")));
    EXPECT_EQ(records(), 1);
}

// Opens the editor twice on the same list row. The first session saves an edit in place; the
// second presses refill before saving, which turns the save into an insert, so the count goes from
// 1 to 2.
TEST_F(RecordScreensTest, ListEditsTheCurrentRecordAndRefillAddsANewOne)
{
    MedicalRecord r;
    r.djh = QStringLiteral("DZ1");
    r.xm = QStringLiteral("李四");
    r.kbrq = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A long text of 300 characters shows whether anything between the table, the list and the
    // editor shortens it. Its length is checked in the editor and again in column zs after the
    // save.
    r.sections[0] = QString(300, QChar(0x75DB));
    MedicalRecords::save(server(), r, {}, QStringLiteral("1"), QStringLiteral("001"));
    // The record is saved before the list is built because the constructor already runs the query:
    // the row is there without a click on find.
    MedicalRecordListScreen list;
    ASSERT_EQ(list.grid->rowCount(), 1);
    EXPECT_EQ(list.grid->horizontalHeaderItem(20)->text(), QStringLiteral("专科检查"));

    // Counts the editor sessions, so one runner can behave differently in each. It returns the
    // editor's own result, which the save click sets, so the list sees what a real user's session
    // would give.
    int step = 0;
    setDialogRunner([&](QDialog &d) {
        auto *e = qobject_cast<MedicalRecordEditor *>(&d);
        if (!e) return int(QDialog::Rejected);
        EXPECT_EQ(e->sections[0]->toPlainText().size(), 300);
        if (step == 0) {
            // The stored day shows as the date alone, whole, and so do an identity number and a record number.
            EXPECT_EQ(e->date->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
            e->idNumber->setText(QStringLiteral("11010519491231002X"));
            e->recordNo->setText(QStringLiteral("DZ26121500100001"));
            // The editor opens at the size its boxes ask for, within the work area.
            e->show();
            EXPECT_LE(e->width(), 1366);
            // The widths mean something only once show() has laid the form out. The room for text
            // is the contents rectangle less the frame on both sides, and the text's drawn width
            // must fit in it, or the end of a long number would be hidden.
            for (QLineEdit *box : {e->date->edit(), e->idNumber, e->recordNo})
                EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()),
                          box->contentsRect().width() - 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth))
                    << box->text().toStdString();
        }
        e->name->setText(QStringLiteral("李四改"));
        // The counter moves on in both sessions, but the test sees the old value: 0 in the first,
        // so no refill, and 1 in the second, so refill is pressed. The name is set again
        // afterwards, so both sessions save 王五.
        if (step++ == 1) e->refillButton->click();
        e->name->setText(QStringLiteral("王五"));
        e->saveButton->click();
        return e->result();
    });
    list.editButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功！"));
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(MedicalRecords::list(server(), {}).first()["zs"].toString().size(), 300);
    // The second session inserts, and the grid shows the new row without another click on find.
    list.editButton->click();
    EXPECT_EQ(records(), 2);
    EXPECT_EQ(list.grid->rowCount(), 2);
}

// One box serves several searches: it matches card numbers by their beginning, falls back to the
// record number of an earlier record, and otherwise empties the patient's fields. The steps share
// one editor, so each also checks that the previous patient is replaced.
TEST_F(RecordScreensTest, PatientChoiceFromCardsRecordsOrNothing)
{
    card(QStringLiteral("K100"), QStringLiteral("赵一"), QStringLiteral("1390001"));
    card(QStringLiteral("K200"), QStringLiteral("钱二"), QStringLiteral("1390002"));
    MedicalRecordEditor e;

    // "K1" matches K100 but not K200, so the patient is filled in at once, before any runner
    // exists to answer a choice.
    e.card->setText(QStringLiteral("K1"));
    e.cardButton->click();
    EXPECT_EQ(e.name->text(), QStringLiteral("赵一"));
    EXPECT_EQ(e.recordNo->text(), QStringLiteral("BL-K100"));
    EXPECT_EQ(e.sex->currentText(), QStringLiteral("女"));

    int pickers = 0;
    // Stands in for the user in the choice list and counts how often it opens. The last of three
    // rows is index 2, which is K200.
    setDialogRunner([&](QDialog &d) {
        auto *p = qobject_cast<PickListDialog *>(&d);
        if (!p) return int(QDialog::Rejected);
        ++pickers;
        p->grid()->setCurrentCell(p->grid()->rowCount() - 1, 0); // 0000, K100, K200
        return int(QDialog::Accepted);
    });
    // An empty box offers the whole list of cards, so the user has to choose.
    e.card->clear();
    e.cardButton->click();
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(e.card->text(), QStringLiteral("K200"));

    // This record has a record number but no card number, so it can be found only through the
    // records. After the match the card box is emptied, because the typed text was not a card.
    MedicalRecord earlier;
    earlier.djh = QStringLiteral("DZ9");
    earlier.dzblbh = QStringLiteral("BL77");
    earlier.xm = QStringLiteral("孙三");
    earlier.kbrq = QStringLiteral("2026-01-01");
    MedicalRecords::save(server(), earlier, {}, QStringLiteral("1"), QStringLiteral("001"));
    e.card->setText(QStringLiteral("BL77"));
    e.cardButton->click();
    EXPECT_EQ(e.name->text(), QStringLiteral("孙三"));
    EXPECT_TRUE(e.card->text().isEmpty());

    // With no match the name and record number of 孙三 are cleared, so they cannot be saved for
    // somebody else. It happens silently, and the choice list is not opened again.
    e.card->setText(QStringLiteral("无此人"));
    e.cardButton->click();
    EXPECT_TRUE(e.name->text().isEmpty());
    EXPECT_TRUE(e.recordNo->text().isEmpty());
    EXPECT_EQ(pickers, 1);
    EXPECT_TRUE(prompt->messages().isEmpty());
}

// What is typed in a section serves as the search key for its template button, either as the
// pinyin initials of a title or as part of the title itself. The text of the chosen template then
// replaces the key.
TEST_F(RecordScreensTest, SectionTemplatesAndStockPhrases)
{
    MedicalTemplates::save(server(), QStringLiteral("腰肌劳损"), QStringLiteral("腰部酸痛，久坐加重"), QStringLiteral("主诉"));
    MedicalTemplates::save(server(), QStringLiteral("腰椎间盘"), QStringLiteral("腰痛伴下肢放射痛"), QStringLiteral("主诉"));
    MedicalTemplates::save(server(), QStringLiteral("颈椎病"), QStringLiteral("颈部僵硬"), QStringLiteral("现病史"));
    MedicalRecordEditor e;
    const QString neck = PinyinInitials(QStringLiteral("颈椎病"));
    e.sections[0]->setPlainText(neck);
    e.templateButtons[0]->click();
    EXPECT_EQ(e.sections[0]->toPlainText(), neck); // that template belongs to another section

    int choosers = 0;
    // Two titles of this section contain 腰, so the choice list opens. Row 1 is 腰椎间盘, as the text
    // filled in afterwards shows.
    setDialogRunner([&](QDialog &d) {
        auto *p = qobject_cast<PickListDialog *>(&d);
        if (!p) return int(QDialog::Rejected);
        ++choosers;
        EXPECT_EQ(p->windowTitle(), QStringLiteral("模板信息"));
        p->grid()->setCurrentCell(1, 0);
        return int(QDialog::Accepted);
    });
    e.sections[0]->setPlainText(QStringLiteral("腰"));
    e.templateButtons[0]->click();
    EXPECT_EQ(choosers, 1);
    EXPECT_EQ(e.sections[0]->toPlainText(), QStringLiteral("腰痛伴下肢放射痛"));
    // The key that found nothing in section 0 works here, because section 1 uses the category 现病史
    // under which this template was saved.
    e.sections[1]->setPlainText(neck);
    e.templateButtons[1]->click();
    EXPECT_EQ(e.sections[1]->toPlainText(), QStringLiteral("颈部僵硬"));

    // The address button looks for the typed text among the stock phrases titled 住址. The first
    // click finds none and leaves the text alone, so the second can use it again; 街 matches in the
    // middle of 东大街1号.
    e.address->setText(QStringLiteral("街"));
    e.addressButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有查到您需要的数据！"));
    Query(server(), QStringLiteral("insert into y_nrb(bt, nr) values('住址', '东大街1号')")).exec();
    e.addressButton->click();
    EXPECT_EQ(e.address->text(), QStringLiteral("东大街1号"));

    // The history is looked up by card number, so without one the button only reports that it is
    // missing.
    e.card->clear();
    e.historyButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("会员卡号不能为空！"));
}

// Printing takes its values from the widgets, not from the table, and leaves no record behind. The
// date printed is today's even though the date box says 2020-01-01.
TEST_F(RecordScreensTest, PrintShowsTheUnsavedScreenWithToday)
{
    MedicalRecordEditor e;
    e.name->setText(QStringLiteral("周六"));
    e.date->setText(QStringLiteral("2020-01-01"));
    e.sections[6]->setPlainText(QStringLiteral("肝郁气滞"));
    // Must be set before the print click: the preview is written to this file, and its text is
    // read back from there.
    prompt->previewPdf = folder->file(QStringLiteral("record.pdf"));
    // QFile::copy does not create missing directories, so the report folder has to exist before
    // the form is copied into it.
    QDir().mkpath(folder->file(QStringLiteral("report")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/program/report/stbx.rmf"),
                            folder->file(QStringLiteral("report/stbx.rmf"))));
    e.printButton->click();
    EXPECT_EQ(records(), 0);
    const QString text = PdfText::text(prompt->previewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("周六"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("中医诊断")));
    EXPECT_TRUE(text.contains(QStringLiteral("肝郁气滞")));
    EXPECT_TRUE(text.contains(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    EXPECT_FALSE(text.contains(QStringLiteral("2020-01-01")));
}

// The stored template has a category that the editor no longer offers, so the editor opens with
// nothing selected and refuses to save until one is chosen. A code typed by hand is not kept: the
// saved code is made from the title, so 旧 gives "j" and not "ZZZ".
TEST_F(RecordScreensTest, TemplateEditorRefusesAndKeepsTheCodeFromTheTitle)
{
    MedicalTemplates::save(server(), QStringLiteral("旧"), QStringLiteral("x"), QStringLiteral("不再有的类别"));
    TemplateListScreen list;
    ASSERT_EQ(list.grid->rowCount(), 1);
    setDialogRunner([&](QDialog &d) {
        auto *e = qobject_cast<TemplateEditorDialog *>(&d);
        if (!e) return int(QDialog::Rejected);
        EXPECT_EQ(e->category->currentIndex(), -1);
        e->saveButton->click();
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("类别不能为空！"));
        e->category->setCurrentIndex(0);
        e->code->setText(QStringLiteral("ZZZ"));
        e->saveButton->click();
        return e->result();
    });
    list.editButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功！"));
    // Saving under another category leaves the old row in place and adds one, so the list grows
    // from 1 to 2. Index 1 holds the row just saved under 主诉.
    ASSERT_EQ(list.grid->rowCount(), 2);
    const auto saved = MedicalTemplates::list(server(), QStringLiteral("j"));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1]["pyzjh"], QStringLiteral("j"));
    EXPECT_EQ(saved[1]["lb"], QStringLiteral("主诉"));

    // The answer for the delete question has to be waiting before the click. Only the current row
    // goes, so one of the two remains.
    prompt->answers = {true};
    list.grid->setCurrentCell(0, 0);
    list.deleteButton->click();
    EXPECT_EQ(list.grid->rowCount(), 1);
}

// Follows one picture through the album: chosen, saved, shown again, enlarged and deleted. The
// order matters, because what a button does depends on whether the list has rows and whether a
// picture is in the preview.
TEST_F(RecordScreensTest, PicturesSaveShowDeleteAndEnlarge)
{
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString bmp = folder->file(QStringLiteral("back.bmp"));
    ASSERT_TRUE(img.save(bmp, "BMP"));
    // The card number carries a trailing blank here, yet the picture is later listed under "K1",
    // so the blank does not become part of the stored key.
    TreatmentPicturesDialog d({QStringLiteral("K1 "), {}}, QStringLiteral("张三"), QStringLiteral("2"));
    d.enlargeButton->click();
    EXPECT_TRUE(prompt->messages().isEmpty()); // empty list: nothing happens

    // The title is filled in first, so the refusal can only be about the missing picture.
    d.title->setText(QStringLiteral("背部"));
    d.saveButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请先选择照片！"));
    // Scripts the file dialog: the next click on choose receives this path.
    prompt->files = {bmp};
    d.chooseButton->click();
    EXPECT_FALSE(d.preview().isNull());
    d.saveButton->click();
    ASSERT_EQ(d.grid->rowCount(), 1);
    EXPECT_EQ(d.grid->item(0, 3)->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // A save empties the preview and the path, so a second click cannot file the same picture
    // again.
    EXPECT_TRUE(d.preview().isNull());
    EXPECT_TRUE(d.path->text().isEmpty());
    EXPECT_EQ(TreatmentPictures::list(server(), QStringLiteral("2"), QStringLiteral("K1")).size(), 1);

    // The list has a row now but the preview is empty, so enlarge reports it instead of doing
    // nothing as it did with the empty list. Showing the row brings the title and the picture
    // back.
    d.enlargeButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("图片不能为空！"));
    d.showRow(0);
    EXPECT_EQ(d.title->text(), QStringLiteral("背部"));
    EXPECT_EQ(d.preview().size(), QSize(16, 12));
    int viewers = 0;
    setDialogRunner([&](QDialog &dlg) {
        // The comparison adds 1 for a picture viewer and 0 for another dialog.
        viewers += qobject_cast<PictureViewer *>(&dlg) != nullptr;
        return int(QDialog::Rejected);
    });
    d.enlargeButton->click();
    EXPECT_EQ(viewers, 1);

    // The question names the picture by its title. It is also the last thing shown, so a
    // successful delete adds no message of its own.
    prompt->answers = {true};
    d.deleteButton->click();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除图片名称为：背部"));
    EXPECT_EQ(d.grid->rowCount(), 0);
    EXPECT_TRUE(d.preview().isNull());
}

// A picture is looked at by its header before it is decoded: a chosen file
// too large or cut short is refused; a stored one is decoded at the size
// shown, and whole only for the enlarged view and the download.
TEST_F(RecordScreensTest, PicturesTooLargeOrCutShortAreRefusedAndPreviewsDecodeAtTheSizeShown)
{
    // 10000 × 10000 is 100 million pixels, twice the limit of 50 million. The whole picture used
    // below, 1600 × 1200, has 1.92 million and passes.
    const QString tooLarge = QStringLiteral("图片太大（10000×10000像素），超过了5000万像素的上限，本机不能显示！请缩小图片后再使用。");
    const QByteArray wall = PictureBytes::jpegClaiming(QSize(10000, 10000));
    const QByteArray large = PictureBytes::jpeg(QSize(1600, 1200));
    // The first half of the bytes keeps the header, so the size can still be read although the
    // picture data ends early.
    const QByteArray cut = large.left(large.size() / 2);
    TreatmentPicturesDialog d({QStringLiteral("K1"), {}}, QStringLiteral("张三"), QStringLiteral("2"));

    struct Chosen {
        const char *what;
        QByteArray bytes;
        QString message;
    };
    for (const Chosen &c : {Chosen{"too large", wall, tooLarge},
                            Chosen{"cut short", cut, QStringLiteral("图片文件不完整（JPEG数据被截断），不能使用！")}}) {
        SCOPED_TRACE(c.what);
        // Both cases use the same file name; Truncate removes the first picture's bytes, and
        // close() writes the buffered ones to disk before the dialog reads the file.
        const QString file = folder->file(QStringLiteral("chosen.jpg"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        prompt->files = {file};
        d.chooseButton->click();
        EXPECT_EQ(prompt->lastMessage(), c.message);
        EXPECT_TRUE(d.preview().isNull());
        EXPECT_TRUE(d.path->text().isEmpty());
    }

    // Stored before pictures were checked, or whole.
    for (const auto &[title, bytes] : {std::pair{"大", large}, std::pair{"太大", wall}, std::pair{"残缺", cut}})
        TreatmentPictures::add(server(), QStringLiteral("2"), {QStringLiteral("K1"), {}}, QStringLiteral("张三"),
                               QString::fromUtf8(title), bytes, QDate::currentDate());
    // The pictures were added behind the dialog's back, so it must read the list again. The rows
    // keep the order of insertion: 0 is the whole picture, 1 the oversized one, 2 the cut one.
    d.refresh();
    ASSERT_EQ(d.grid->rowCount(), 3);
    // The refusals above are still recorded, so the count is compared instead of expecting none:
    // showing a whole picture must add no message.
    const qsizetype before = prompt->messages().size();
    d.showRow(0);
    EXPECT_EQ(prompt->messages().size(), before);
    // The size is the largest that fits the label without changing the 4:3 shape. In a label of
    // 400 × 400, for example, the preview would be 400 × 300.
    EXPECT_EQ(d.preview().size(), QSize(1600, 1200).scaled(d.previewLabel->contentsRect().size(), Qt::KeepAspectRatio));
    QSize enlarged;
    setDialogRunner([&](QDialog &dlg) {
        if (auto *v = qobject_cast<PictureViewer *>(&dlg)) enlarged = v->image().size();
        return int(QDialog::Rejected);
    });
    d.enlargeButton->click();
    EXPECT_EQ(enlarged, QSize(1600, 1200));
    // The same script entry now names the file to write. The result has the full 1600 × 1200, so
    // it was not made from the smaller preview.
    const QString download = folder->file(QStringLiteral("download.bmp"));
    prompt->files = {download};
    d.downloadButton->click();
    EXPECT_EQ(QImage(download).size(), QSize(1600, 1200));

    d.showRow(1);
    EXPECT_EQ(prompt->lastMessage(), tooLarge);
    EXPECT_TRUE(d.preview().isNull());
    // A cut picture that is already stored is treated more gently than one being chosen: what can
    // be decoded is shown, with a message about the grey part.
    d.showRow(2);
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("此图片不完整（JPEG数据被截断），缺少的部分显示为灰色。"));
    EXPECT_FALSE(d.preview().isNull());
}

// A HEIC picture chosen under a ".jpg" name is refused by its format; stored
// pictures that give no image leave the preview empty and say why.
TEST_F(RecordScreensTest, PicturesThatCannotBeShownSayWhy)
{
    TreatmentPicturesDialog d({QStringLiteral("K1"), {}}, QStringLiteral("张三"), QStringLiteral("2"));
    const QString file = folder->file(QStringLiteral("phone.jpg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PictureBytes::heic());
    f.close();
    prompt->files = {file};
    d.chooseButton->click();
    EXPECT_EQ(prompt->lastMessage(),
              QStringLiteral("这是HEIC格式的图片，本程序不能读取！请先把它转换为JPEG、PNG或BMP格式，再选择转换后的文件。"));
    EXPECT_TRUE(d.path->text().isEmpty());

    // The order matters: grid row n shows stored[n], which lets the loop below work out the
    // expected message from the same bytes.
    const QList<QByteArray> stored{PictureBytes::jpeg12Bit(), PictureBytes::jpegLossless(), QByteArray(),
                                   QByteArray("not a picture"), PictureBytes::heic()};
    for (const QByteArray &bytes : stored)
        TreatmentPictures::add(server(), QStringLiteral("2"), {QStringLiteral("K1"), {}}, QStringLiteral("张三"),
                               QStringLiteral("图"), bytes, QDate::currentDate());
    d.refresh();
    ASSERT_EQ(d.grid->rowCount(), int(stored.size()));
    for (int row = 0; row < d.grid->rowCount(); ++row) {
        SCOPED_TRACE(row);
        // Without this, a message left by the previous row could satisfy the check for a row that
        // says nothing.
        prompt->shown.clear();
        d.showRow(row);
        // The dialog must give the reason that PictureCheck gives for these bytes. The check for a
        // non-empty message stops two empty strings from counting as a match.
        EXPECT_EQ(prompt->lastMessage(), PictureCheck::whyNotShown(stored[row]));
        EXPECT_FALSE(prompt->lastMessage().isEmpty());
        EXPECT_TRUE(d.preview().isNull());
    }
}

// A phone's picture taken on its side shows the way up it was taken on every
// road of the album: chosen, stored and shown again, enlarged, downloaded.
TEST_F(RecordScreensTest, APictureTakenOnItsSideIsUprightOnEveryRoadOfTheAlbum)
{
    const QString file = folder->file(QStringLiteral("side.jpg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PictureBytes::onItsSide());
    f.close();
    TreatmentPicturesDialog d({QStringLiteral("K1"), {}}, QStringLiteral("张三"), QStringLiteral("2"));
    prompt->files = {file};
    d.chooseButton->click();
    EXPECT_TRUE(PictureBytes::upright(d.preview()));
    d.title->setText(QStringLiteral("侧拍"));
    d.saveButton->click();
    ASSERT_EQ(d.grid->rowCount(), 1);
    d.showRow(0);
    EXPECT_TRUE(PictureBytes::upright(d.preview()));
    QImage enlarged;
    setDialogRunner([&](QDialog &dlg) {
        if (auto *v = qobject_cast<PictureViewer *>(&dlg)) enlarged = v->image();
        return int(QDialog::Rejected);
    });
    d.enlargeButton->click();
    // The picture has been captured, so the runner that writes to it is taken away before the
    // download.
    setDialogRunner(nullptr);
    EXPECT_TRUE(PictureBytes::upright(enlarged));
    // Portrait, as the picture was taken. Had the turn been left out, width and height would be
    // swapped to 640 × 480.
    EXPECT_EQ(enlarged.size(), QSize(480, 640));
    const QString download = folder->file(QStringLiteral("download.bmp"));
    prompt->files = {download};
    d.downloadButton->click();
    EXPECT_TRUE(PictureBytes::upright(QImage(download)));
}

// Two patients without a card, 甲 and 乙: pictures filed under the empty
// number would show under both records.
TEST_F(RecordScreensTest, ARecordWithoutACardTakesNoPicturesAndShowsNoneOfAnothers)
{
    // The card number is left unset in both records, so nothing but the empty number could link
    // them to a picture.
    for (const char *name : {"甲", "乙"}) {
        MedicalRecord r;
        r.djh = QStringLiteral("DZ") + QString::fromUtf8(name);
        r.dzblbh = r.djh;
        r.xm = QString::fromUtf8(name);
        r.kbrq = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        MedicalRecords::save(server(), r, {}, QStringLiteral("2"), QStringLiteral("001"));
    }
    // Filed under no number before.
    Query(server(), QStringLiteral("insert into y_zltpb2(khkh, khmc, tpbt, drq, tp) values('', '甲', '旧', :d, :tp)"))
        .bind(QStringLiteral("d"), QDate::currentDate())
        .bind(QStringLiteral("tp"), Jpeg::encode(QImage(4, 4, QImage::Format_RGB32)))
        .exec();
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString bmp = folder->file(QStringLiteral("back.bmp"));
    ASSERT_TRUE(img.save(bmp, "BMP"));

    MedicalRecordListScreen list;
    list.findButton->click();
    ASSERT_EQ(list.grid->rowCount(), 2);
    // Adds up the rows seen before and after the attempt to save, for both records. Counts cannot
    // be negative, so a total of 0 proves that neither the old picture nor a new one was ever
    // listed.
    int listed = 0;
    setDialogRunner([&](QDialog &dlg) {
        auto *p = qobject_cast<TreatmentPicturesDialog *>(&dlg);
        if (!p) return int(QDialog::Rejected);
        listed += p->grid->rowCount();
        prompt->files = {bmp};
        p->chooseButton->click();
        p->title->setText(QStringLiteral("背部"));
        p->saveButton->click();
        listed += p->grid->rowCount();
        return int(QDialog::Rejected);
    });
    // Each pass opens the album from another record, and the refusal must be the last message,
    // although a picture and a title were given.
    for (int row = 0; row < 2; ++row) {
        list.grid->setCurrentCell(row, 0);
        list.picturesButton->click();
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("此病历没有就诊卡号，不能保存治疗图片！请先在病历中填写就诊卡号。"));
    }
    EXPECT_EQ(listed, 0);
    Query count(server(), QStringLiteral("select count(*) from y_zltpb2"));
    // The row inserted at the start is still the only one, so neither attempt wrote anything.
    EXPECT_EQ(db::scalarInt(count.exec()), 1);
}

// The visit dialog opens with visits of any age, even though its date box already stands at 90
// days ago. The dates take effect only when find is clicked.
TEST_F(RecordScreensTest, VisitRecordsOfTheCurrentRowCoverAllDaysUntilAsked)
{
    // Creates the visit table if the test database has none, with the columns this test fills.
    if (!server().dialect().tableExists(server(), QStringLiteral("xhpzh")))
        db::createTable(server(), db::Table{QStringLiteral("xhpzh"),
                                            {db::id("xhpzhid"), db::text("xhpzh"), db::text("khkh"), db::text("xmmc"),
                                             db::money("xhje"), db::money("yhhje"), db::date("dxhrq"),
                                             db::timestamp("xhrq")}});
    MedicalRecord r;
    r.djh = QStringLiteral("DZ1");
    r.dzblbh = QStringLiteral("BL1");
    r.kh = QStringLiteral("K1");
    r.xm = QStringLiteral("张三");
    r.kbrq = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    MedicalRecords::save(server(), r, {}, QStringLiteral("1"), QStringLiteral("001"));
    MedicalRecordListScreen list;
    // With no visits there is only a message. No runner is set yet, so this step expects no
    // dialog.
    list.visitsButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有查询到您需要的记录！"));

    // Adds one visit with the same amount as gross and net, and with its day stored both as a date
    // and as a time at 9:00. The amount must be readable as money, because the parsed value is
    // used unchecked.
    auto line = [&](const QString &card, const char *amount, const QDate &day) {
        Query(server(), QStringLiteral("insert into xhpzh(xhpzh, khkh, xmmc, xhje, yhhje, dxhrq, xhrq) "
                                       "values('DZ', :k, '推拿', :a, :a, :d, :t)"))
            .bind(QStringLiteral("k"), card)
            .bind(QStringLiteral("a"), *Money::parse(QString::fromLatin1(amount)))
            .bind(QStringLiteral("d"), day)
            .bind(QStringLiteral("t"), QDateTime(day, QTime(9, 0)))
            .exec();
    };
    // The first visit is filed under the patient's record number and the second under the card;
    // both belong to him, the third does not. On opening, 100 + 50 gives 150.00, without the 70 of
    // K9. After find, the visit of 200 days ago lies before the start date, which leaves 50.00.
    line(QStringLiteral("BL1"), "100", QDate::currentDate().addDays(-200));
    line(QStringLiteral("K1"), "50", QDate::currentDate());
    line(QStringLiteral("K9"), "70", QDate::currentDate());
    int shown = 0;
    setDialogRunner([&](QDialog &d) {
        auto *v = qobject_cast<VisitRecordsDialog *>(&d);
        if (!v) return int(QDialog::Rejected);
        ++shown;
        EXPECT_EQ(v->from->date(), QDate::currentDate().addDays(-90));
        EXPECT_EQ(v->grid->rowCount(), 2);
        EXPECT_EQ(v->gross->text(), QStringLiteral("150.00"));
        v->findButton->click();
        EXPECT_EQ(v->grid->rowCount(), 1);
        EXPECT_EQ(v->net->text(), QStringLiteral("50.00"));
        return int(QDialog::Rejected);
    });
    list.visitsButton->click();
    EXPECT_EQ(shown, 1);
}

// 8001 was 张三's, then returned and issued to 李四: the list's roads from
// 张三's record show his visits and pictures, the editor's history too and
// a save keeps his card; the card box finds only 李四's.
TEST_F(RecordScreensTest, AnEarlierHoldersRecordShowsHisHistoryNotTheNewHolders)
{
    const QString number = QStringLiteral("8001");
    // Takes the iid from the card row that holds the number at this moment, so the same call files
    // a visit under 张三 before the card is reissued and under 李四 after it. Without such a row the
    // select yields nothing and no visit is added.
    auto visit = [&](const char *item) {
        Query(server(), QStringLiteral("insert into xhpzh(xhpzh, khkh, xmmc, xhje, yhhje, dxhrq, xhrq, fkbiid) "
                                       "select 'DZ', khkh, :x, 50, 50, :d, :t, iid from fkb where khkh = :k"))
            .bind(QStringLiteral("x"), QString::fromUtf8(item))
            .bind(QStringLiteral("d"), QDate::currentDate())
            .bind(QStringLiteral("t"), QDateTime::currentDateTime())
            .bind(QStringLiteral("k"), number)
            .exec();
    };
    // The holder is looked up at the time of the call here too, so pictures follow the same rule
    // as visits.
    auto picture = [&](const char *title) {
        TreatmentPictures::add(server(), QStringLiteral("2"), CardHistory::ofNumber(server(), number), QStringLiteral("某"),
                               QString::fromUtf8(title), Jpeg::encode(QImage(4, 4, QImage::Format_RGB32)),
                               QDate::currentDate());
    };
    // The order is the point of the setup: the record, the visit and the picture are stored while
    // 张三 holds the card. Deleting his row and inserting another then gives the same number to 李四,
    // and the later visit and picture go to him.
    card(number, QStringLiteral("张三"), QStringLiteral("13900000001"));
    MedicalRecord r;
    r.djh = QStringLiteral("DZ1");
    r.dzblbh = QStringLiteral("BL1");
    r.kh = number;
    r.xm = QStringLiteral("张三");
    r.kbrq = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    r.sections[0] = QStringLiteral("腰椎间盘突出");
    MedicalRecords::save(server(), r, {}, QStringLiteral("2"), QStringLiteral("001"));
    visit("张三推拿");
    picture("张三腰部");
    Query(server(), QStringLiteral("delete from fkb where khkh = :k")).bind(QStringLiteral("k"), number).exec();
    card(number, QStringLiteral("李四"), QStringLiteral("13900000002"));
    visit("李四推拿");
    picture("李四肩部");

    MedicalRecordListScreen list;
    // The number now means 李四, who has no record, so the search is empty. Clearing the box finds
    // the record of 张三.
    list.card->setText(number);
    list.findButton->click();
    EXPECT_EQ(list.grid->rowCount(), 0);
    list.card->clear();
    list.findButton->click();
    ASSERT_EQ(list.grid->rowCount(), 1);
    list.grid->setCurrentCell(0, 0);

    QStringList seen;
    // Collects what each dialog lists, in the order they open. The history opens while the editor
    // is still being handled, so the runner is entered a second time from inside itself. The
    // branches read different columns because the item or title stands elsewhere in each grid.
    setDialogRunner([&](QDialog &d) {
        if (auto *v = qobject_cast<VisitRecordsDialog *>(&d))
            for (int i = 0; i < v->grid->rowCount(); ++i) seen << v->grid->item(i, 1)->text();
        if (auto *p = qobject_cast<TreatmentPicturesDialog *>(&d))
            for (int i = 0; i < p->grid->rowCount(); ++i) seen << p->grid->item(i, 2)->text();
        if (auto *h = qobject_cast<TreatmentHistoryDialog *>(&d))
            for (int i = 0; i < h->grid->model()->rowCount(); ++i) seen << h->grid->model()->index(i, 0).data().toString();
        if (auto *e = qobject_cast<MedicalRecordEditor *>(&d)) {
            e->historyButton->click();
            e->saveButton->click();
        }
        return int(QDialog::Rejected);
    });
    list.visitsButton->click();
    list.picturesButton->click();
    list.editButton->click();
    // The order is visits, pictures, then the history opened from the editor. An entry of 李四 in
    // any of them would break the match.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("张三推拿"), QStringLiteral("张三腰部"), QStringLiteral("张三推拿")}));
    // Saved again, the record is still 张三's and not listed under 李四's card.
    list.card->setText(number);
    list.findButton->click();
    EXPECT_EQ(list.grid->rowCount(), 0);
    // Still one record, so the save in the editor updated it and did not add another.
    EXPECT_EQ(records(), 1);
}

// Checks the image functions on a picture of one colour, where each result can be worked out by
// hand, and then the state of the viewer, which is never shown.
TEST(PictureEditsTest, CropBalanceAndViewerUndo)
{
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(QColor(100, 50, 150));
    // The rectangle is cut to the picture: from 8 it would reach to 12, but the last pixel is 9,
    // which leaves 2 × 2. An empty rectangle returns the whole picture.
    EXPECT_EQ(PictureEdits::crop(img, QRect(8, 8, 5, 5)).size(), QSize(2, 2));
    EXPECT_EQ(PictureEdits::crop(img, QRect()).size(), QSize(10, 10));
    // The channel means are 100, 50 and 150, and their average is 100, so every channel is brought
    // to 100 and the colour cast is gone.
    const QColor grey = PictureEdits::greyWorld(img).pixelColor(0, 0);
    EXPECT_EQ(grey.red(), 100);
    EXPECT_EQ(grey.green(), 100);
    EXPECT_EQ(grey.blue(), 100);
    // Results are held within 0 to 255: 100 + 200 stops at 255, 50 − 60 stops at 0, and 150 is
    // unchanged.
    EXPECT_EQ(PictureEdits::offsetChannels(img, 200, -60, 0).pixelColor(0, 0), QColor(255, 0, 150));
    // At 1.0 the distance from 128 doubles: 100 becomes 72, 150 becomes 172, and 50 would become
    // −28 and is held at 0.
    EXPECT_EQ(PictureEdits::contrast(img, 1.0).pixelColor(0, 0), QColor(72, 0, 172));

    PictureViewer v(img);
    EXPECT_EQ(v.zoomPercent(), 50);
    EXPECT_EQ(v.mode(), PictureViewer::Mode::Select);
    // The viewer itself is not on screen, so isVisible() would be false in any case. isVisibleTo
    // asks whether the panel would appear along with the viewer.
    EXPECT_FALSE(v.toolPanel->isVisibleTo(&v));
    // The selection counts in picture pixels, not screen pixels: at 50 percent zoom a 4 × 3
    // selection still gives a 4 × 3 picture.
    v.setSelection(QRect(2, 2, 4, 3));
    v.crop();
    EXPECT_EQ(v.image().size(), QSize(4, 3));
    v.undo();
    EXPECT_EQ(v.image().size(), QSize(10, 10));
    v.redo();
    EXPECT_EQ(v.image().size(), QSize(4, 3));
    // The button works as a switch, but switching it off leads to Move, not back to the Select
    // mode the viewer started in.
    v.rotateButton->click();
    EXPECT_EQ(v.mode(), PictureViewer::Mode::Rotate);
    v.rotateButton->click();
    EXPECT_EQ(v.mode(), PictureViewer::Mode::Move);
    v.autoFit->setChecked(true);
    EXPECT_TRUE(v.autoFit->text().startsWith(QStringLiteral("自动比例(")));
}

} // namespace
