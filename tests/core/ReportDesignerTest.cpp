/*
 * Drives the report designer through its own boxes and buttons, on a template file and a small set
 * of print tables. A test selects a band or an element, changes it through the boxes, and then
 * reads the result from the layout in memory, from the saved file or from the text of a preview
 * PDF. The scripted prompt stands in for messages, questions and previews: answers are queued
 * before the click that asks, and what was shown is listed in order. Selection is shared state, so
 * the boxes act on whatever was selected last.
 */
#include "core/ProgramFolder.h"
#include "core/db/Query.h"
#include "core/report/ui/ReportDesigner.h"
#include "support/DbFixture.h"
#include "support/DialogKeys.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Gives each test a fresh copy of the sdgckw.rmf template and one bill, DZ1, with a single line of
// 2 at 40, in all 80. The tests change, break and delete the copy, never the template in the
// source tree.
class ReportDesignerTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        file = ReportTemplate::fileOf(QStringLiteral("sdgckw.rmf"));
        ReportTemplate::load(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/program/report/sdgckw.rmf")).save(file);
        db::Query(local(), "insert into tb_khb(zdjh, khmc, gsmc) values('DZ1', :m, :g)")
            .bind("m", QStringLiteral("王小明"))
            .bind("g", QStringLiteral("杏林推拿诊所"))
            .exec();
        db::Query(local(), "insert into tb_mxb(zdjh, ixh, spmc, ddsl, dj, ddje) values('DZ1', 1, :n, 2, 40, 80)")
            .bind("n", QStringLiteral("推拿"))
            .exec();
    }
    void TearDown() override
    {
        // A test's runner may capture its local variables by reference, so it must not outlive the
        // test. TearDown also runs after a failed ASSERT.
        setDialogRunner(nullptr);
        DbTest::TearDown();
    }

    // Position of the first band of that kind, or -1 if there is none. Callers use the result as a
    // subscript unchecked, so the template must contain the band they ask for.
    static int index(const Layout &l, BandKind k)
    {
        for (int i = 0; i < l.bands.size(); ++i)
            if (l.bands[i].kind == k) return i;
        return -1;
    }

    QString file;
};

TEST_F(ReportDesignerTest, EditsSavedBackLoadAsTheSameLayout)
{
    PromptScope prompt;
    ReportDesigner d(file, ReportTemplate::load(file), &local());
    // Both positions stay valid through the edits below, as no band is added and the new element
    // goes to the end of its band.
    const int header = index(d.current().layout, BandKind::PageHeader);
    const int detail = index(d.current().layout, BandKind::Detail);

    d.selectElement(header, 1); // the title line
    d.textBox->setText(QStringLiteral("治疗收费凭证"));
    d.xBox->setValue(12.5);
    d.fontSizeBox->setValue(13);
    d.boldBox->setChecked(true);
    // Selecting an element also makes its band the current one: this sets the height of the page
    // header although only its title was selected.
    d.bandHeightBox->setValue(24);
    d.selectElement(detail, 5); // the price
    d.maskBox->setText(QStringLiteral("0.000"));
    d.fixedBox->setChecked(true);
    d.moveSelected(150, 0.5); // as a drag on the canvas
    d.resizeSelected(28, 5);
    d.selectBand(detail);
    // The new element goes into the selected band and becomes the selection itself, so the next
    // text lands in it and not in the price.
    d.addButton->click();
    d.textBox->setText(QStringLiteral("备注[tb_mxb.dw]"));
    EXPECT_TRUE(d.isModified());
    ASSERT_TRUE(d.save());
    EXPECT_FALSE(d.isModified());

    const ReportTemplate back = ReportTemplate::load(file);
    // Equality alone would also hold if an edit had reached neither side, so the values are
    // checked one by one below.
    EXPECT_EQ(back.toJson(), d.current().toJson());
    const Element &title = back.layout.bands[header].elements[1];
    EXPECT_EQ(title.text, QStringLiteral("治疗收费凭证"));
    // 12.5 has an exact binary form, so it can be compared without a tolerance after the trip
    // through the file.
    EXPECT_EQ(title.rect.x(), 12.5);
    EXPECT_EQ(title.font.size, 13);
    EXPECT_TRUE(title.font.bold);
    EXPECT_EQ(back.layout.bands[header].height, 24);
    const Element &price = back.layout.bands[detail].elements[5];
    EXPECT_EQ(price.mask, QStringLiteral("0.000"));
    EXPECT_EQ(price.rect, QRectF(150, 0.5, 28, 5));
    EXPECT_TRUE(price.fixedHeight);
    // The box was ticked while the price was selected, so the title must not have changed with it.
    EXPECT_FALSE(title.fixedHeight);
    EXPECT_EQ(back.layout.bands[detail].elements.last().text, QStringLiteral("备注[tb_mxb.dw]"));
    EXPECT_TRUE(prompt->shown.isEmpty());
}

TEST_F(ReportDesignerTest, PreviewShowsTheEditOverThePrintTables)
{
    PromptScope prompt;
    prompt->previewPdf = folder->file(QStringLiteral("preview.pdf"));
    ReportDesigner d(file, ReportTemplate::load(file), &local());
    d.selectElement(index(d.current().layout, BandKind::PageHeader), 1);
    d.textBox->setText(QStringLiteral("治疗收费凭证"));
    d.previewButton->click();
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(prompt->shown[0].kind, QStringLiteral("preview"));
    const QString text = PdfText::text(prompt->previewPdf);
    // The first text is the edit, which was never saved, so the preview must come from the layout
    // in memory. The others come from the rows added in SetUp, with the price 40 shown as 40.00.
    for (const char *s : {"治疗收费凭证", "杏林推拿诊所", "王小明", "推拿", "40.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

// An amount too wide for its box even at 6 pt would be set in lines, the first
// read as the whole: the preview names the box and the width it needs.
TEST_F(ReportDesignerTest, PreviewNamesAnAmountBoxTooNarrow)
{
    PromptScope prompt;
    prompt->previewPdf = folder->file(QStringLiteral("preview.pdf"));
    ReportDesigner d(file, ReportTemplate::load(file), &local());
    const int detail = index(d.current().layout, BandKind::Detail);
    d.selectElement(detail, 5); // the price
    // Taken from the box because the message quotes the element by its text.
    const QString field = d.textBox->text();
    d.resizeSelected(4, 5);
    d.previewButton->click();
    // The warning comes first and does not stop the preview, which follows as the second entry.
    ASSERT_EQ(prompt->shown.size(), 2);
    const QString said = prompt->shown[0].text;
    EXPECT_TRUE(said.contains(QStringLiteral("明细「%1」：宽 4.00 毫米，须 ").arg(field))) << said.toStdString();
    EXPECT_EQ(prompt->shown[1].kind, QStringLiteral("preview"));

    // Cleared so that the next count covers the second preview alone: at 28 mm the warning must be
    // gone.
    prompt->shown.clear();
    d.resizeSelected(28, 5);
    d.previewButton->click();
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(prompt->shown[0].kind, QStringLiteral("preview"));
}

// 字号 takes no size under 6 pt, which prints unreadable: it is raised to 6
// and the designer says so; 0 keeps the layout's own size.
TEST_F(ReportDesignerTest, AFontSizeUnderSixPointsIsRaised)
{
    PromptScope prompt;
    ReportDesigner d(file, ReportTemplate::load(file), &local());
    const int header = index(d.current().layout, BandKind::PageHeader);
    d.selectElement(header, 1);
    d.fontSizeBox->setValue(4);
    EXPECT_EQ(d.current().layout.bands[header].elements[1].font.size, 6);
    EXPECT_EQ(d.fontSizeBox->value(), 6);
    // Raising the value changes the box once more, and that must not bring a second message.
    ASSERT_EQ(prompt->messages().size(), 1);
    EXPECT_TRUE(prompt->lastMessage().contains(QStringLiteral("6磅")));
    d.fontSizeBox->setValue(0);
    EXPECT_EQ(d.current().layout.bands[header].elements[1].font.size, 0);
    d.fontSizeBox->setValue(6);
    // Still the one message from the 4: both 0 and 6 are accepted silently.
    EXPECT_EQ(prompt->messages().size(), 1);
}

// A page footer that leaves no room for a row beside the page header is said
// not to fit, and nothing is previewed: it printed pages without rows, the
// footer off the sheet.
TEST_F(ReportDesignerTest, AFooterThatCannotFitIsNamed)
{
    PromptScope prompt;
    prompt->previewPdf = folder->file(QStringLiteral("preview.pdf"));
    ReportDesigner d(file, ReportTemplate::load(file), &local());
    d.selectBand(index(d.current().layout, BandKind::PageFooter));
    for (const double height : {100.0, 60.0}) {
        d.bandHeightBox->setValue(height);
        d.previewButton->click();
        // A single entry that is a message proves that no preview followed it.
        ASSERT_EQ(prompt->shown.size(), 1) << height;
        EXPECT_EQ(prompt->shown[0].kind, QStringLiteral("message"));
        // The number is formatted without decimals, so 100.0 gives "100" and the pattern reads
        // 100.00, the way the message writes it.
        EXPECT_TRUE(prompt->lastMessage().contains(QStringLiteral("「页脚」高 %1.00 毫米").arg(height)))
            << prompt->lastMessage().toStdString();
        EXPECT_TRUE(prompt->lastMessage().contains(QStringLiteral("放不下")));
        prompt->shown.clear();
    }
    // The same designer previews again once the footer fits, so the refusal leaves nothing behind.
    d.bandHeightBox->setValue(8);
    d.previewButton->click();
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(prompt->shown[0].kind, QStringLiteral("preview"));
}

TEST_F(ReportDesignerTest, ClosingAsksBeforeDroppingChanges)
{
    PromptScope prompt;
    // Compares the template as loaded and written out again, not the raw bytes of the file.
    const QByteArray before = ReportTemplate::load(file).toJson();
    {
        ReportDesigner d(file, ReportTemplate::load(file), &local());
        d.bandHeightBox->setValue(40);
        // Queued before the click, because the question is asked and answered while the click is
        // being handled. False declines the save, so the file must stay as it was.
        prompt->answers.push_back(false);
        d.closeButton->click();
        EXPECT_EQ(prompt->shown.last().text, QStringLiteral("报表模板已修改，是否保存？"));
    }
    EXPECT_EQ(ReportTemplate::load(file).toJson(), before);
    {
        ReportDesigner d(file, ReportTemplate::load(file), &local());
        d.bandHeightBox->setValue(40);
        prompt->answers.push_back(true);
        d.closeButton->click();
    }
    // No band was selected in this test, so the height went to the first one, which is current
    // when the designer opens.
    EXPECT_EQ(ReportTemplate::load(file).layout.bands[0].height, 40);
}

// A broken template is reported and not opened; a missing one opens as an
// empty report over the print's tables, without a word, and its save makes the file.
TEST_F(ReportDesignerTest, BrokenTemplateIsReportedAndAMissingOneOpensEmpty)
{
    PromptScope prompt;
    const PrintBinding lines = PrintBinding::headerAndLines();
    QList<ReportTemplate> opened;
    // Runs in place of the dialog's event loop. The template is copied before the edit, so the
    // list holds what the designer opened with, and an empty list means that no designer was
    // opened.
    setDialogRunner([&](QDialog &d) {
        auto &designer = dynamic_cast<ReportDesigner &>(d);
        opened << designer.current();
        // Guards the selection of band 0, which needs at least one band.
        if (!designer.current().layout.bands.isEmpty()) {
            designer.selectBand(0);
            designer.addButton->click();
            designer.textBox->setText(QStringLiteral("病历"));
            EXPECT_TRUE(designer.save());
        }
        return 0;
    });
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ broken");
    f.close();
    ReportDesigner::edit(nullptr, QStringLiteral("sdgckw.rmf"), &local(), lines);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(prompt->messages().size(), 1);
    EXPECT_TRUE(prompt->messages()[0].startsWith(QStringLiteral("报表模板文件格式错误")));

    const QString record = ReportTemplate::fileOf(QStringLiteral("stbx.rmf"));
    // The case depends on this file being absent. Were it there, its own layout would be opened.
    ASSERT_FALSE(QFile::exists(record));
    ReportDesigner::edit(nullptr, QStringLiteral("stbx.rmf"), &local(), PrintBinding::medicalRecord());
    // Still only the message about the broken file: opening a missing one added none.
    EXPECT_EQ(prompt->messages().size(), 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].master, QStringLiteral("y_dzblb"));
    EXPECT_FALSE(opened[0].layout.bands.isEmpty());
    const ReportTemplate made = ReportTemplate::load(record);
    EXPECT_EQ(made.tables(), QStringList{QStringLiteral("y_dzblb")});
    EXPECT_EQ(made.layout.bands[0].elements.last().text, QStringLiteral("病历"));

    // The same name that was refused as broken opens once its file is gone, now over two tables
    // joined by zdjh.
    QFile::remove(file);
    ReportDesigner::edit(nullptr, QStringLiteral("sdgckw.rmf"), &local(), lines);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].tables(), QStringList({QStringLiteral("tb_khb"), QStringLiteral("tb_mxb")}));
    EXPECT_EQ(opened[1].link, QStringLiteral("zdjh"));
}

// Return in any box of the designer confirms that box: it presses no button,
// so no stray element is added on top of the one being edited.
TEST_F(ReportDesignerTest, ReturnInTheBoxesAddsNoElement)
{
    PromptScope prompt;
    ReportDesigner d(file, ReportTemplate::load(file), &local());
    d.show();
    const int header = index(d.current().layout, BandKind::PageHeader);
    d.selectElement(header, 1);
    // The count is the measure for the whole test: a Return that pressed the add button would
    // raise it by one.
    const qsizetype before = d.current().layout.bands[header].elements.size();
    QWidget *boxes[] = {d.textBox, d.maskBox, d.xBox, d.yBox, d.wBox, d.hBox, d.fontSizeBox, d.bandHeightBox};
    for (QWidget *box : boxes) {
        box->setFocus();
        enter(box);
        EXPECT_EQ(d.current().layout.bands[header].elements.size(), before) << box->metaObject()->className();
    }
    d.textBox->setFocus();
    d.textBox->setText(QStringLiteral("治疗收费凭证"));
    enter(d.textBox);
    EXPECT_EQ(d.current().layout.bands[header].elements.size(), before);
    EXPECT_EQ(d.current().layout.bands[header].elements[1].text, QStringLiteral("治疗收费凭证"));
    // In a QDialog, Return presses a default or auto-default button, and Qt makes push buttons
    // there auto-default unless told otherwise. A button added to the designer needs both switched
    // off as well.
    for (QPushButton *b : d.findChildren<QPushButton *>()) {
        EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
    }
    EXPECT_TRUE(prompt->shown.isEmpty());
    d.hide();
}

// Return walks the boxes in the order the form shows them and stops on 预览,
// never on a button that adds or deletes an element.
TEST_F(ReportDesignerTest, ReturnFollowsTheFormsOrder)
{
    PromptScope prompt;
    ReportDesigner d(file, ReportTemplate::load(file), &local());
    d.show();
    const int header = index(d.current().layout, BandKind::PageHeader);
    d.selectElement(header, 1);
    const qsizetype before = d.current().layout.bands[header].elements.size();
    // The band selector is missing here because the walk starts on it and notes the focus only
    // after each Return.
    QWidget *const expected[] = {d.bandHeightBox, d.textBox, d.maskBox,  d.xBox,     d.yBox,     d.wBox,
                                 d.hBox,          d.fontSizeBox, d.alignBox, d.boldBox, d.borderBox, d.fixedBox};
    d.activateWindow();
    // Without an active window QApplication reports no focus widget, and the walk would have
    // nothing to send Return to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // The box that has the focus, not the line inside a spin box.
    auto focused = [] {
        QWidget *w = QApplication::focusWidget();
        // Maps the line edit inside a spin box to the spin box, so that it compares equal to the
        // designer's member. Without focus it returns null.
        return w && qobject_cast<QAbstractSpinBox *>(w->parentWidget()) ? w->parentWidget() : w;
    };
    d.bandBox->setFocus();
    QList<QWidget *> walked;
    // Twelve boxes and the button take 13 Returns. The limit of 20 ends the loop if the focus goes
    // round without meeting a button.
    for (int i = 0; i < 20 && !qobject_cast<QPushButton *>(focused()); ++i) {
        enter(QApplication::focusWidget());
        walked << focused();
        EXPECT_EQ(d.current().layout.bands[header].elements.size(), before);
    }
    // takeLast needs a non-empty list. It also removes the button, so that only the boxes are left
    // to compare with the expected order.
    ASSERT_FALSE(walked.isEmpty());
    const QPushButton *stop = qobject_cast<QPushButton *>(walked.takeLast());
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), QStringLiteral("预览"));
    EXPECT_EQ(walked, QList<QWidget *>(std::begin(expected), std::end(expected)));
    d.hide();
}

} // namespace
