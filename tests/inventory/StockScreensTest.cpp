/*
 * Drives the stock screens as a user would, through their boxes, buttons, keys and grids, and
 * checks both what they show and what the databases then hold. Messages, yes-or-no answers and
 * file choices go through a scripted prompt. Dialogs go to a runner function that a test sets
 * before the click that opens them. Document lines gather in the local work table until a save
 * writes them to the server, so tests read one or the other depending on the step. The limits
 * tests also use a second connection or a second workstation id to change data under an open
 * dialog.
 */
#include "StockFixture.h"

#include "core/Session.h"
#include "core/Settings.h"
#include "core/Workstation.h"
#include "core/db/Query.h"
#include "core/report/ReportTemplate.h"
#include "core/ui/DateBox.h"
#include "core/ui/PickRowDialog.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/DataGrid.h"
#include "app/ui/AllScreens.h"
#include "inventory/Goods.h"
#include "core/db/RowsModel.h"
#include "inventory/ui/GoodsConsumptionScreen.h"
#include "inventory/ui/GoodsPickerDialog.h"
#include "inventory/ui/LineEditDialog.h"
#include "inventory/ui/StockDocEditor.h"
#include "inventory/ui/StockDocListScreen.h"
#include "inventory/ui/StockInLineQueryScreen.h"
#include "inventory/StockQueries.h"
#include "inventory/ui/StockLimitsDialog.h"
#include "inventory/ui/StockLimitsModel.h"
#include "inventory/ui/StockListScreen.h"
#include "inventory/ui/SupplierEditorDialog.h"
#include "inventory/ui/SupplierPickerDialog.h"
#include "core/spreadsheet/BiffWriter.h"
#include "support/LibreOfficePeer.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"
#include "support/SheetAsShown.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using db::Query;
using K = StockDocKind;

namespace {
const QString Branch1 = QStringLiteral("分店1");
// The start of today's document numbers: letters, date, then 001, the operator id set in the base
// fixture. Callers add the four-digit counter, as in RK, date, 001, 0001.
QString today(const char *letters) { return QLatin1String(letters) + QDate::currentDate().toString("yyMMdd") + "001"; }
}

// Adds to the stock fixture an operator bound to one branch, two branches to choose from and one
// article, A1, with 10 in stock. The helpers type into the editor's own boxes, so its checks and
// computing run as in use.
class StockScreensTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        Session::current().OperatorBranch = Branch1;
        Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values('分店1'), ('分店2')")).exec();
        addGoods("A1", Branch1, "2.5", "是", 10.0, QStringLiteral("当归"));
        // addGoods stores one price for both columns. With 4 here against 2.5, a test can see
        // whether a screen took the sale or the purchase price.
        Query(server(), QStringLiteral("update dd_spmcb set xsdj = 4 where spbh = 'A1'")).exec();
    }
    void TearDown() override
    {
        // The runner and the editor hook outlive a test, and their lambdas capture its locals by
        // reference. Left set, they would be called in a later test with dangling references.
        setDialogRunner(nullptr);
        StockDocListScreen::setEditorHook(nullptr);
        StockTest::TearDown();
    }
    // Fills the partner's code and name, which the editor asks for before it accepts a line.
    void fillHeader(StockDocEditor &e)
    {
        e.partnerCode->setText("G01");
        e.partnerName->setText("同仁药业");
    }
    // A line of goods outside the catalogue, typed into the line boxes.
    void typeOwnLine(StockDocEditor &e, const QString &qty, const QString &price)
    {
        e.goodsCode->setText("ZZ");
        e.goodsName->setText("自备");
        e.quantity->setText(qty);
        e.price->setText(price);
        e.addLineButton->click();
    }
    // A cell of the editor's grid typed over in place, its queued refresh done.
    void editCell(StockDocEditor &e, int row, int column, const QString &text)
    {
        e.grid->item(row, column)->setText(text);
        QApplication::processEvents();
    }
    // The table in the local database where the editor of this kind keeps its lines before the
    // save.
    static QString workTable(StockDocKind kind)
    {
        return kind == StockDocKind::In ? QStringLiteral("dd_rkmxbls") : QStringLiteral("dd_ckmxbls");
    }
    void typeLine(StockDocEditor &e, const QString &code, const QString &qty)
    {
        e.goodsCode->setText(code);
        e.goodsButton->click();
        // The quantity must be set after the lookup, because filling in the goods found puts 1
        // into that box. The code has to match a single goods row, or a picker dialog would open.
        e.quantity->setText(qty);
        e.addLineButton->click();
    }
};

// The line import's closing message: a sheet of its header alone, or whose
// data is on a later sheet, says nothing was imported (naming the sheet);
// quantity, price and amount cells that are no numbers go in as 0, counted
// with the first named. A clean import says nothing.
TEST_F(StockScreensTest, TheLineImportSaysWhatItDidNotTake)
{
    PromptScope prompt;
    StockDocEditor e(K::In);
    e.ini();
    auto import = [&](const QString &file) {
        prompt->files = {file};
        // Emptied before the import, so that a silent import gives an empty text and not the
        // message of the run before.
        prompt->shown.clear();
        e.importLines();
        return prompt->lastMessage();
    };
    const QString headerOnly = folder->file(QStringLiteral("header.xls")), clean = folder->file(QStringLiteral("clean.xls"));
    for (const QString &file : {headerOnly, clean}) {
        auto h = BiffCreateFile(file);
        BiffWriteLabel(*h, 0, 0, QStringLiteral("编号"));
        // The clean sheet differs by one data row: the code in column 0 and the quantity, a real
        // number cell, in column 4.
        if (file == clean) BiffWriteLabel(*h, 1, 0, QStringLiteral("A1"));
        if (file == clean) BiffWriteNumber(*h, 1, 4, 2);
        BiffCloseFile(*h);
    }
    EXPECT_EQ(import(headerOnly), QStringLiteral("表格中没有可导入的数据，没有导入任何行。"));
    EXPECT_EQ(import(clean), QString());
    // One row in all: the sheet with nothing but a header added none.
    EXPECT_EQ(e.grid->rowCount(), 1);

    // The sheets above are written by the program's own writer. Those below need LibreOffice, and
    // without it the test ends here with the first part already checked.
    SKIP_WITHOUT_LIBREOFFICE();
    using LibreOfficePeer::cell, LibreOfficePeer::row;
    // Three cells here are not numbers to the import: a full-width digit as quantity, an amount
    // with a thousands comma, and a date in the price column. The second sheet holds data that
    // must be reported as not read.
    const QString notNumbers = LibreOfficePeer::xlsOfTables(
        folder->path(), QStringLiteral("numbers"),
        {row({cell("编号"), cell("名称"), cell("规格"), cell("单位"), cell("数量"), cell("单价"), cell("金额")})
             + row({cell("A1"), cell("当归"), cell(QString()), cell(QString()), cell("５"), cell("2"), cell("1,000")})
             + row({cell("A2"), cell("黄芪"), cell(QString()), cell(QString()), cell("3"), LibreOfficePeer::dateCell(QStringLiteral("2026-12-18")), cell("6")}),
         row({cell("说明")})});
    // An empty first sheet before the one with the data.
    const QString second = LibreOfficePeer::xlsOfTables(folder->path(), QStringLiteral("second"),
                                                        {row({cell(QString())}), row({cell("编号")}) + row({cell("A3")})});
    ASSERT_FALSE(notNumbers.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(import(second), QStringLiteral("没有导入任何行。\n只读取了第一个工作表：工作表“s2”中的数据没有导入。"
                                             "要导入它们，请把它们移到第一个工作表中。"));
    // Rows and columns are counted from 1 with the header as row 1, so the first data row's
    // quantity is row 2, column 5.
    EXPECT_EQ(import(notNumbers), QStringLiteral("已导入2行。\n有3个数量、单价或金额单元格不是数字，已按0导入，"
                                                 "第一个是表格第2行第5列（数量）的“５”。\n"
                                                 "只读取了第一个工作表：工作表“s2”中的数据没有导入。要导入它们，请把它们移到第一个工作表中。"));
    // The same editor takes all the imports: 1 line from the clean sheet and 2 from this one.
    ASSERT_EQ(e.grid->rowCount(), 3);
}

TEST_F(StockScreensTest, StockInEditorAddsLinesAndSavesIntoStock)
{
    PromptScope prompt;
    // With printing off, the save below opens no print dialog, for which this test sets no runner.
    Settings::instance().PrintOnSave = QStringLiteral("否");
    StockDocEditor e(K::In);
    e.ini();
    EXPECT_EQ(e.numberBox->text(), today("RK") + "0001");
    EXPECT_EQ(e.branch->currentText(), Branch1);
    // The operator belongs to one branch, so the box shows that branch and cannot be changed.
    EXPECT_FALSE(e.branch->isEnabled());

    // A check stops the add before anything is written.
    e.goodsCode->setText("A1");
    // Just the goods code is filled in, so the missing partner code is the first thing refused.
    e.addLineButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("供货商编号不能为空！"));
    EXPECT_EQ(e.grid->rowCount(), 0);

    fillHeader(e);
    e.goodsCode->setText("A1");
    e.goodsButton->click(); // one goods row: its purchase price
    EXPECT_EQ(e.goodsName->text(), QStringLiteral("当归"));
    EXPECT_EQ(e.price->text(), QStringLiteral("2.5"));
    EXPECT_EQ(e.quantity->text(), QStringLiteral("1"));
    e.quantity->setText("4");
    // Setting the quantity recomputes the amount at once: 4 × 2.5 = 10.
    EXPECT_EQ(e.amount->text(), QStringLiteral("10"));
    e.addLineButton->click();
    // A code absent from the catalogue is a line too.
    e.goodsCode->setText("ZZ");
    e.goodsName->setText("自备");
    e.quantity->setText("2");
    e.price->setText("1.25");
    e.addLineButton->click();
    ASSERT_EQ(e.grid->rowCount(), 2);
    // The lines hold 4 and 2 pieces, worth 10 and 2 × 1.25 = 2.5, which gives 6 and 12.50.
    EXPECT_EQ(e.totalQuantity->text(), QStringLiteral("6"));
    EXPECT_EQ(e.totalAmount->text(), QStringLiteral("12.50"));
    EXPECT_TRUE(e.goodsCode->text().isEmpty());

    e.saveButton->click();
    // The 4 received go onto the 10 in stock. The document keeps both lines, also the one whose
    // code is not in the catalogue.
    EXPECT_DOUBLE_EQ(stockOf("A1", Branch1), 14);
    EXPECT_EQ(count("select count(*) from dd_rkmxb where ddbh = :n", today("RK") + "0001"), 2);
    // Ready for the next document.
    EXPECT_EQ(e.numberBox->text(), today("RK") + "0002");
    EXPECT_EQ(e.grid->rowCount(), 0);
    EXPECT_TRUE(e.partnerName->text().isEmpty());
}

TEST_F(StockScreensTest, SaveWithPrintOnSavePrintsThroughThePrintDialog)
{
    PromptScope prompt;
    Settings &st = Settings::instance();
    st.PrintOnSave = QStringLiteral("是");
    st.PaperChoice = QStringLiteral("1");
    st.StockDocLinesPerPage = QStringLiteral("200");
    st.CompanyName = QStringLiteral("仁和堂");
    // Copies the form from the source tree to the place where the program looks for it, since the
    // print reads it from there.
    report::ReportTemplate::load(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/program/report/sdgrk1w.rmf"))
        .save(report::ReportTemplate::fileOf(QStringLiteral("sdgrk1w.rmf")));
    const QString pdf = folder->file("printed.pdf");
    int dialogs = 0;
    // Takes the place of the user in the print dialog: it turns the printer to a PDF file before
    // accepting, so the printed text can be read back.
    setDialogRunner([&](QDialog &d) {
        auto *p = qobject_cast<QPrintDialog *>(&d);
        EXPECT_NE(p, nullptr);
        ++dialogs;
        p->printer()->setOutputFormat(QPrinter::PdfFormat);
        p->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    StockDocEditor e(K::In);
    e.ini();
    fillHeader(e);
    typeLine(e, "A1", "3");
    e.saveButton->click();
    EXPECT_EQ(dialogs, 1);
    const QString text = PdfText::text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("仁和堂")));
    EXPECT_TRUE(text.contains(today("RK") + "0001_1"));
    // The amount in words: 3 × 2.5 = 7.5 is printed as 柒元伍角.
    EXPECT_TRUE(text.contains(QStringLiteral("柒元伍角")));
    // The editor moves on to the next number after printing, just as it does after a save without
    // it.
    EXPECT_EQ(e.numberBox->text(), today("RK") + "0002");
}

TEST_F(StockScreensTest, SeveralGoodsGoThroughThePickersMarks)
{
    PromptScope prompt;
    addGoods("A2", Branch1, "3", "是", 0.0, QStringLiteral("当归片"));
    addGoods("A3", Branch1, "1", "是", 0.0, QStringLiteral("当归粉"));
    // A3 now sells at 9 and costs 1, so the line made from it shows which price went where.
    Query(server(), QStringLiteral("update dd_spmcb set xsdj = 9 where spbh = 'A3'")).exec();
    auto iidOf = [&](const char *code) {
        Query q(server(), QStringLiteral("select iid from dd_spmcb where spbh = :s"));
        q.bind("s", code).exec();
        return q.next() ? q.integer("iid") : 0;
    };
    // The runner reads this list when a dialog opens, so changing it before a click decides what
    // the next picker marks.
    QStringList toMark;
    bool hidesSalePrice = false;
    setDialogRunner([&](QDialog &d) {
        auto *p = qobject_cast<GoodsPickerDialog *>(&d);
        EXPECT_NE(p, nullptr);
        // Kept for the test to check afterwards, because the expected value differs: hidden for
        // stock-in, shown for stock-out.
        hidesSalePrice = p->grid()->isColumnHidden(GoodsPickerDialog::SalePriceColumn);
        EXPECT_EQ(p->grid()->rowCount(), 3);
        // The marks are written to the database and not ticked in the grid, so the editor has to
        // take its choice from the stored marks.
        for (const QString &c : toMark) Goods::setMark(server(), iidOf(c.toLatin1().constData()), true);
        return int(QDialog::Accepted);
    });
    StockDocEditor in(K::In);
    in.ini();
    fillHeader(in);
    Goods::setMark(server(), iidOf("A1"), true); // a mark left by an earlier search is cleared
    in.goodsCode->setText("当归");
    in.goodsButton->click();
    // Nothing was marked while the picker was open. The message proves that the earlier mark on A1
    // was gone by then, or A1 would have been taken.
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("至少要钩先一条记录！"));
    EXPECT_TRUE(hidesSalePrice);

    toMark = {"A2"}; // one: the line boxes
    in.goodsButton->click();
    EXPECT_EQ(in.goodsCode->text(), QStringLiteral("A2"));
    EXPECT_EQ(in.price->text(), QStringLiteral("3"));
    EXPECT_EQ(in.grid->rowCount(), 0);

    StockDocEditor out(K::Out);
    out.ini();
    fillHeader(out);
    toMark = {"A1", "A3"}; // several: a line each, quantity 1 at the sale price
    out.goodsCode->setText("当归");
    out.goodsButton->click();
    EXPECT_FALSE(hidesSalePrice);
    // Two lines, so the mark on A2 from the picker before must be cleared as well.
    ASSERT_EQ(out.grid->rowCount(), 2);
    EXPECT_EQ(out.grid->item(1, 0)->text(), QStringLiteral("A3"));
    EXPECT_EQ(out.grid->item(1, 4)->text(), QStringLiteral("1"));
    EXPECT_EQ(out.grid->item(1, 6)->text(), QStringLiteral("9.00"));
    // The line is sold at 9 but keeps the purchase price of 1 beside it, which the grid columns
    // checked above do not show.
    EXPECT_EQ(StockWorkTable(local(), K::Out).lines().at(1).jhdj, cash("1"));
}

TEST_F(StockScreensTest, LineDialogComputesAndTheEditorStoresItsValues)
{
    LineEditDialog d;
    struct Case {
        const char *qty, *price, *amountBefore, *amountAfter, *qtyAfter;
    };
    // The three cases are a plain product, 1.5 × 2 = 3; an empty quantity, which turns into 0 and
    // makes the amount 0; and a price that is no number, which leaves the amount of 7 alone.
    const Case cases[] = {{"1.5", "2", "", "3", "1.5"}, {"", "2", "9", "0", "0"}, {"2", "abc", "7", "7", "2"}};
    for (const Case &c : cases) {
        // Without the block, setting the price could already recompute the amount, and the
        // starting amount of the case would not be the only one in play.
        d.price->blockSignals(true);
        d.price->setText(c.price);
        d.price->blockSignals(false);
        d.amount->setText(c.amountBefore);
        d.quantity->setText(c.qty);
        // For the empty quantity the computing is called directly, so the case does not hang on
        // the signal of the box.
        if (!*c.qty) d.computeAmount();
        EXPECT_EQ(d.amount->text(), QLatin1String(c.amountAfter)) << c.qty << c.price;
        EXPECT_EQ(d.quantity->text(), QLatin1String(c.qtyAfter));
    }

    PromptScope prompt;
    StockDocEditor e(K::Out);
    e.ini();
    fillHeader(e);
    typeLine(e, "A1", "2");
    ASSERT_EQ(e.grid->item(0, 5)->text(), QStringLiteral("4.00")); // the sale price
    // Captured by reference, so one runner makes the same changes twice and first cancels, then
    // accepts.
    bool accept = false;
    setDialogRunner([&](QDialog &dlg) {
        auto *line = qobject_cast<LineEditDialog *>(&dlg);
        EXPECT_EQ(line->code->text(), QStringLiteral("A1"));
        line->quantity->setText("3");
        line->remark->setText("改");
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    e.editLine(); // "取消": nothing changes
    EXPECT_EQ(e.grid->item(0, 4)->text(), QStringLiteral("2"));
    accept = true;
    e.editLine();
    EXPECT_EQ(e.grid->item(0, 4)->text(), QStringLiteral("3"));
    // The amount follows the new quantity at the sale price: 3 × 4 = 12.
    EXPECT_EQ(e.grid->item(0, 6)->text(), QStringLiteral("12.00"));
    EXPECT_EQ(e.grid->item(0, 7)->text(), QStringLiteral("改"));

    // Queues the answer to the question that the delete button asks. It must be set before the
    // click.
    prompt->answers = {true};
    e.deleteLineButton->click();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除你选择的这条记录吗"));
    EXPECT_EQ(e.grid->rowCount(), 0);
}

TEST_F(StockScreensTest, StockOutKeysAndBrowsingTodaysDocuments)
{
    PromptScope prompt;
    Settings::instance().PrintOnSave = QStringLiteral("否");
    StockDocEditor e(K::Out);
    e.show();
    // Focus checks need an active window, as a widget in an inactive one does not report having
    // the focus.
    QApplication::setActiveWindow(&e);
    e.ini();
    e.address->setFocus();
    QTest::keyClick(e.address, Qt::Key_Return);
    EXPECT_TRUE(e.remark->hasFocus());
    e.quantity->setText("1");
    // The quantity box refuses letters, so its text stays at 1.
    QTest::keyClicks(e.quantity, "a");
    EXPECT_EQ(e.quantity->text(), QStringLiteral("1"));

    fillHeader(e);
    typeLine(e, "A1", "2");
    e.saveButton->click();
    ASSERT_EQ(e.numberBox->text(), today("CK") + "0002");

    e.previousButton->click(); // the stored first document of today
    EXPECT_EQ(e.numberBox->text(), today("CK") + "0001");
    EXPECT_EQ(e.partnerName->text(), QStringLiteral("同仁药业"));
    EXPECT_EQ(e.grid->rowCount(), 1);
    e.previousButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("已经是今天第一张了！"));
    EXPECT_EQ(e.numberBox->text(), today("CK") + "0001");
    // No stored document follows the first one, so the editor returns to the unsaved number 0002
    // with empty boxes and says so.
    e.nextButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("已经是今天最后一张了！"));
    EXPECT_EQ(e.numberBox->text(), today("CK") + "0002");
    EXPECT_TRUE(e.partnerName->text().isEmpty());
}

TEST_F(StockScreensTest, StockInListEditsAndDeletesTheClickedDocument)
{
    PromptScope prompt;
    Settings::instance().PrintOnSave = QStringLiteral("否");
    // A fresh editor for each document, closed before the next opens. The two bring the stock to
    // 10 + 5 + 7 = 22.
    for (const char *qty : {"5", "7"}) {
        StockDocEditor e(K::In);
        e.ini();
        fillHeader(e);
        typeLine(e, "A1", qty);
        e.saveButton->click();
    }
    ASSERT_DOUBLE_EQ(stockOf("A1", Branch1), 22);

    StockDocListScreen list(K::In);
    ASSERT_EQ(list.headers->rowCount(), 2);
    EXPECT_EQ(list.totalQuantity->text(), QStringLiteral("12"));
    // The list shows the lines of the first document on opening, before any click.
    EXPECT_EQ(list.lines->rowCount(), 1);
    list.headers->setCurrentCell(1, 0);
    // Setting the current cell does not emit cellClicked, so the signal is sent by hand for the
    // list to load the lines of the second document.
    emit list.headers->cellClicked(1, 0);
    EXPECT_EQ(list.lines->item(0, 5)->text(), QStringLiteral("7"));

    // Called with the editor that the edit button opens, this does the user's part: it checks the
    // loaded document, changes it and saves.
    StockDocListScreen::setEditorHook([&](StockDocEditor &e) {
        EXPECT_EQ(e.numberBox->text(), today("RK") + "0002");
        EXPECT_EQ(e.partnerName->text(), QStringLiteral("同仁药业"));
        EXPECT_EQ(e.branch->currentText(), Branch1);
        ASSERT_EQ(e.grid->rowCount(), 1);
        e.grid->setCurrentCell(0, 0);
        e.grid->item(0, 4)->setText("4"); // edited in place: amount follows
        QApplication::processEvents();
        e.saveButton->click();
    });
    list.editButton->click();
    // A changed document replaces its old effect on the stock: 22 - 7 + 4 = 19. Adding the new
    // lines alone would give 26.
    EXPECT_DOUBLE_EQ(stockOf("A1", Branch1), 19);
    EXPECT_EQ(list.headers->currentRow(), 1); // back on the document last clicked
    // The header amount is the new one: 4 × 2.5 = 10.
    EXPECT_EQ(DataGrid::rowAt(list.headers, 1).value("je").toString(), QStringLiteral("10"));

    // The first question is answered no and the second yes, so the first click must leave both
    // documents in the list.
    prompt->answers = {false, true};
    list.deleteButton->click();
    EXPECT_EQ(list.headers->rowCount(), 2);
    list.deleteButton->click();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除你选择的这条记录吗？"));
    EXPECT_EQ(list.headers->rowCount(), 1);
    // Deleting a stock-in takes its quantity back out of the stock: 19 - 4 = 15.
    EXPECT_DOUBLE_EQ(stockOf("A1", Branch1), 15);
}

// Two lines of 1.5 × 0.33 print as 0.50 and 0.50, 1.00 in all: the editor,
// the lists and the line query show them so; what is stored stays exact.
TEST_F(StockScreensTest, EveryScreenShowsADocumentAsItsPrintDoes)
{
    PromptScope prompt;
    Settings::instance().PrintOnSave = QStringLiteral("否");
    for (const K kind : {K::In, K::Out}) {
        const bool in = kind == K::In;
        SCOPED_TRACE(in ? "stock-in" : "stock-out");
        StockDocEditor e(kind);
        e.ini();
        fillHeader(e);
        for (int i = 0; i < 2; ++i) typeOwnLine(e, QStringLiteral("1.5"), QStringLiteral("0.33"));
        ASSERT_EQ(e.grid->rowCount(), 2);
        EXPECT_EQ(e.grid->item(0, 6)->text(), QStringLiteral("0.50"));
        // The total adds the rounded amounts, 0.50 + 0.50. Adding the exact ones would show 0.99.
        EXPECT_EQ(e.totalAmount->text(), QStringLiteral("1.00"));
        // A remark changed in place leaves the line's own amount.
        editCell(e, 0, 7, QStringLiteral("备注"));
        // Read before the save, while the line is still in the local work table. The remark just
        // typed picks out the edited line.
        Query stored(local(), QStringLiteral("select je from ") + workTable(kind) + QStringLiteral(" where bzsm = '备注'"));
        stored.exec();
        ASSERT_TRUE(stored.next());
        EXPECT_EQ(stored.money(QStringLiteral("je")), cash("0.495"));
        e.saveButton->click();

        StockDocListScreen list(kind);
        ASSERT_EQ(list.headers->rowCount(), 1);
        EXPECT_EQ(list.headers->item(0, 7)->text(), QStringLiteral("1.00"));
        EXPECT_EQ(list.totalAmount->text(), QStringLiteral("1.00"));
        ASSERT_EQ(list.lines->rowCount(), 2);
        EXPECT_EQ(list.lines->item(1, 7)->text(), QStringLiteral("0.50"));
        const QString header = in ? QStringLiteral("select je from dd_rkhzb") : QStringLiteral("select je from dd_ckhzb");
        Query h(server(), header);
        h.exec();
        ASSERT_TRUE(h.next());
        // The stored header adds the exact amounts, 2 × 0.495 = 0.99, although the list shows
        // 1.00.
        EXPECT_EQ(h.money(QStringLiteral("je")), cash("0.99"));
    }
    StockInLineQueryScreen query;
    // Both kinds were saved, but this screen reads stock-in lines alone, hence 2 rows and not 4.
    ASSERT_EQ(query.grid->rowCount(), 2);
    EXPECT_EQ(query.grid->item(0, 9)->text(), QStringLiteral("0.50"));
    EXPECT_EQ(query.totalAmount->text(), QStringLiteral("1.00"));
}

// A unit price keeps its decimals and shows with them on every stock screen,
// so that the quantity times the price shown is the amount beside it (12 ×
// 30.005 = 360.06, never 30.01; halves to even); what is stored stays exact, also after an
// edit in place of another cell of its line.
TEST_F(StockScreensTest, AUnitPriceShowsWithTheDecimalsItKeeps)
{
    PromptScope prompt;
    Settings::instance().PrintOnSave = QStringLiteral("否");
    // Amounts round halves to even: 0.335 gives 0.34, but 12.345 gives 12.34 and 0.005 gives 0.00.
    // A price keeps its extra decimals and is filled up to two, so 7 shows as 7.00.
    const struct {
        const char *quantity, *price, *shown, *amount;
    } cases[] = {{"1", "0.335", "0.335", "0.34"},   {"1", "12.345", "12.345", "12.34"}, {"1", "0.005", "0.005", "0.00"},
                 {"1", "18.884", "18.884", "18.88"}, {"1", "7", "7.00", "7.00"},         {"12", "30.005", "30.005", "360.06"}};
    for (const K kind : {K::In, K::Out}) {
        const bool in = kind == K::In;
        SCOPED_TRACE(in ? "stock-in" : "stock-out");
        StockDocEditor e(kind);
        e.ini();
        fillHeader(e);
        for (const auto &c : cases) typeOwnLine(e, QString::fromLatin1(c.quantity), QString::fromLatin1(c.price));
        ASSERT_EQ(e.grid->rowCount(), int(std::size(cases)));
        for (int r = 0; r < e.grid->rowCount(); ++r) {
            EXPECT_EQ(e.grid->item(r, 5)->text(), QString::fromLatin1(cases[r].shown));
            EXPECT_EQ(e.grid->item(r, 6)->text(), QString::fromLatin1(cases[r].amount));
        }
        // Edited in place, the line keeps its own price.
        editCell(e, 0, 7, QStringLiteral("备注"));
        editCell(e, 1, 4, QStringLiteral("2"));
        // Ordered by iid so that the rows come as typed: first the line with a new remark, then
        // the one with a new quantity.
        Query stored(local(), QStringLiteral("select dj, je from ") + workTable(kind) + QStringLiteral(" order by iid"));
        stored.exec();
        ASSERT_TRUE(stored.next());
        EXPECT_EQ(stored.money(QStringLiteral("dj")), cash("0.335"));
        ASSERT_TRUE(stored.next());
        EXPECT_EQ(stored.money(QStringLiteral("dj")), cash("12.345"));
        // 2 × 12.345 = 24.69. Taken from the rounded amount, it would be 2 × 12.34 = 24.68.
        EXPECT_EQ(stored.money(QStringLiteral("je")), cash("24.69"));
        e.saveButton->click();

        StockDocListScreen list(kind);
        ASSERT_EQ(list.lines->rowCount(), int(std::size(cases)));
        for (int r = 0; r < list.lines->rowCount(); ++r)
            EXPECT_EQ(list.lines->item(r, 6)->text(), QString::fromLatin1(cases[r].shown)) << r;
        // One amount is enough here, in the row that was not edited. The second line now has
        // quantity 2, so its amount no longer matches the table of cases.
        EXPECT_EQ(list.lines->item(5, 7)->text(), QStringLiteral("360.06"));
    }
    StockInLineQueryScreen query;
    ASSERT_EQ(query.grid->rowCount(), int(std::size(cases)));
    QStringList shown, expected;
    for (int r = 0; r < query.grid->rowCount(); ++r) shown << query.grid->item(r, 8)->text();
    for (const auto &c : cases) expected << QString::fromLatin1(c.shown);
    // Both sides are sorted because the order of the query's lines is not what is tested. As texts
    // they need just agree with each other.
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
}

// The stock list's sheet holds a unit price with the decimals it keeps and a
// value at the fen, as the list shows them, on both engines.
TEST_F(StockScreensTest, TheStockSheetHoldsTheFiguresTheListShows)
{
    PromptScope prompt;
    // An operator for all branches, set before the screen is built, since the screen's branch box
    // depends on it.
    Session::current().OperatorBranch = QStringLiteral("所有");
    // The value is 3 × 12.3456 = 37.0368, shown as 37.04. A3 below is worth 0.01 × 0.5 = 0.005,
    // which rounds to 0.00.
    addGoods("A2", Branch1, "12.3456", "是", 3.0, QStringLiteral("白术"));
    addGoods("A3", Branch1, "0.5", "是", 0.01, QStringLiteral("甘草"));
    StockListScreen list;
    ASSERT_EQ(list.grid->rowCount(), 3);
    EXPECT_EQ(list.grid->item(1, 5)->text(), QStringLiteral("12.3456"));
    // The total adds the values as shown (25.00 + 37.04 + 0.00), to the fen;
    // quantities and amounts line up on the right.
    EXPECT_EQ(list.totalAmount->text(), QStringLiteral("62.04"));
    for (int c : {4, 5, 7})
        EXPECT_TRUE(list.grid->item(1, c)->textAlignment() & Qt::AlignRight) << c;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stock.xls"));
    // Answers the question for the file name that the export asks.
    prompt->files.push_back(file);
    list.exportButton->click();
    // Compares the saved sheet with the grid for the code, quantity, price and value columns.
    expectSheetAsShown(file, list.grid, {{0, 0}, {4, 4}, {5, 5}, {7, 7}});
}

TEST_F(StockScreensTest, StockListOpeningStockAndLimits)
{
    PromptScope prompt;
    Session::current().OperatorBranch = QStringLiteral("所有");
    StockListScreen list;
    EXPECT_TRUE(list.branch->isEnabled());
    ASSERT_EQ(list.grid->rowCount(), 1);
    EXPECT_EQ(list.grid->item(0, 4)->text(), QStringLiteral("10.000"));
    EXPECT_EQ(list.grid->item(0, 7)->text(), QStringLiteral("25.00"));

    // Saves twice in one dialog: the empty quantity is refused with the dialog still in use, and
    // 60 is then accepted. The result returned is the one the dialog has set for itself.
    setDialogRunner([&](QDialog &d) {
        auto *o = qobject_cast<OpeningStockDialog *>(&d);
        EXPECT_EQ(o->branch->text(), Branch1);
        o->quantity->setText("");
        o->saveButton->click();
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("期初库存数量不能为空！"));
        o->quantity->setText("60");
        o->saveButton->click();
        return d.result();
    });
    list.openingButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("保存成功"));
    EXPECT_DOUBLE_EQ(stockOf("A1", Branch1), 60);
    // The list reads its rows again after the dialog, without a new query by the user.
    EXPECT_EQ(list.grid->item(0, 4)->text(), QStringLiteral("60.000"));

    StockLimitsDialog limits;
    limits.query();
    StockLimitsModel &rows = *limits.rows;
    auto cell = [&](int c, int role = Qt::DisplayRole) { return rows.index(0, c).data(role); };
    ASSERT_EQ(rows.rowCount(), 1);
    // The button needs a ticked row, and with none it reports so and opens no dialog. That matters
    // here, as the runner still set is the one for opening stock.
    limits.oneButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请先钩选一条记录！"));
    // Ticking goes through the model, which stores the mark in the database at once, as the next
    // check shows.
    rows.setData(rows.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(StockQueries::anyStockRowMarked(server()));
    setDialogRunner([](QDialog &d) {
        auto *t = qobject_cast<LimitsEntryDialog *>(&d);
        EXPECT_EQ(t->upper->text(), QStringLiteral("50"));
        t->upper->setText("55");
        return int(QDialog::Accepted);
    });
    limits.batchButton->click();
    // With the upper limit at 55 and the lower one left as it was, a stock of 60 lies above the
    // range.
    EXPECT_EQ(cell(9).toString(), QStringLiteral("过量"));
    EXPECT_EQ(cell(9, Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
    // One row set: that row shows what was written, the tick stays.
    setDialogRunner([](QDialog &d) {
        auto *t = qobject_cast<LimitsEntryDialog *>(&d);
        t->upper->setText("80");
        t->lower->setText("60");
        return int(QDialog::Accepted);
    });
    limits.oneButton->click();
    EXPECT_EQ(cell(7).toString().toDouble(), 80);
    // The stock equals the new lower limit of 60, and a quantity at the lower limit counts as 不足.
    EXPECT_EQ(cell(9).toString(), QStringLiteral("不足"));
    EXPECT_EQ(cell(9, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(cell(0, Qt::CheckStateRole).toInt(), Qt::Checked);
    // Two clicks: the first ticks every row and the second unticks them, the one ticked by hand
    // included.
    limits.allBox->click();
    limits.allBox->click();
    EXPECT_EQ(cell(0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(StockQueries::anyStockRowMarked(server()));
    limits.allBox->click();
    limits.query(); // a query clears every mark, and the tick box with them
    EXPECT_FALSE(limits.allBox->isChecked());
    EXPECT_EQ(cell(0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(StockQueries::anyStockRowMarked(server()));
    // The query has removed the marks, so the batch is refused before any limits are asked for.
    limits.batchButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("至少要钩选一条记录！"));
}

// More stock rows than a page: the dialog lists the first page, reads one row
// again after setting it, and writes nothing of a row the user did not set,
// while a second workstation changes rows under it.
TEST_F(StockScreensTest, StockLimitsWithASecondWorkstation)
{
    PromptScope prompt;
    // Both K and M get more rows than a page, so the batch has rows it must set without the grid
    // having read them, and marked rows it must leave out.
    const int many = StockLimitsModel::Page + 50;
    // The recursive select counts from 1 to :many, and cutting the first digit from 10000 + i pads
    // the number: 1 becomes 10001 and then K0001.
    for (const char *prefix : {"K", "M"})
        Query(server(), QStringLiteral("insert into dd_kcb(spbh, spmc, kcsl, sx, xx, kczt, sfkc, fdmc, sfxz) "
                                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < :many) "
                                       "select :p || substr(cast(10000 + i as text), 2), '品', 30, 50, 10, '正常', '是', '分店1', :f from n"))
            .bind("many", many)
            .bind("p", prefix)
            .bind("f", false)
            .exec();
    // A second connection to the same database, through which rows change without the dialog
    // knowing.
    db::Database other(QStringLiteral("second-workstation"));
    other.open(server().params());
    // Gives a row as one text to compare: quantity, upper limit, lower limit, status, and whether
    // this workstation has marked it.
    auto stored = [&](const char *code) {
        Query q(server(), QStringLiteral("select kcsl, sx, xx, kczt, exists (select 1 from dd_kcxzb x "
                                         "where x.kciid = dd_kcb.iid and x.workstation = :ws) from dd_kcb where spbh = :c"));
        q.bind("c", code).bind("ws", Workstation::id()).exec();
        EXPECT_TRUE(q.next()) << code;
        return QStringLiteral("%1 %2 %3 %4 ").arg(q.real(0)).arg(q.real(1)).arg(q.real(2)).arg(q.text(3)) + (q.boolean(4) ? "true" : "false");
    };
    // The runner is called after this function has returned, so it captures the two pointers by
    // value. References to the parameters would dangle.
    auto answer = [&](const char *upper, const char *lower) {
        setDialogRunner([=](QDialog &d) {
            auto *t = qobject_cast<LimitsEntryDialog *>(&d);
            t->upper->setText(QString::fromUtf8(upper));
            t->lower->setText(QString::fromUtf8(lower));
            return int(QDialog::Accepted);
        });
    };

    StockLimitsDialog limits;
    limits.goods->setText("K");
    limits.query();
    StockLimitsModel &rows = *limits.rows;
    EXPECT_EQ(rows.rowCount(), StockLimitsModel::Page);
    EXPECT_EQ(rows.index(0, 1).data().toString(), QStringLiteral("K0001"));

    // Elsewhere: K0001's stock moves, K0002 gets limits of its own.
    Query(other, QStringLiteral("update dd_kcb set kcsl = 5 where spbh = 'K0001'")).exec();
    Query(other, QStringLiteral("update dd_kcb set sx = 99, xx = 1 where spbh = 'K0002'")).exec();
    rows.setData(rows.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    limits.grid->setCurrentIndex(rows.index(0, 1));
    answer("40", "8");
    limits.oneButton->click();
    // The status comes from the 5 now stored, which is below 8. From the 30 still listed it would
    // be 正常.
    EXPECT_EQ(stored("K0001"), QStringLiteral("5 40 8 不足 true"));
    EXPECT_EQ(rows.index(0, 5).data().toString(), QStringLiteral("5"));
    // K0002 keeps the 99 and 1 written elsewhere, although this dialog still lists its old limits.
    EXPECT_EQ(stored("K0002"), QStringLiteral("30 99 1 正常 false"));

    // Every row of the table marked; the batch sets the rows listed for "K",
    // those not read yet too, and no row of "M".
    limits.allBox->click();
    Query ticks(other, QStringLiteral("select count(*) from dd_kcxzb where workstation = :ws"));
    // The count is K and M together plus A1, so the box marks the whole table and not just the
    // goods searched for.
    EXPECT_EQ(db::scalarInt(ticks.bind("ws", Workstation::id()).exec()), 2 * many + 1); // the set-up's row too
    // K0250 must exist for this step, so Page + 50 has to be at least 250.
    Query(other, QStringLiteral("update dd_kcb set kcsl = 70 where spbh = 'K0250'")).exec();
    answer("60", "20");
    limits.batchButton->click();
    EXPECT_EQ(stored("K0001"), QStringLiteral("5 60 20 不足 true"));
    EXPECT_EQ(stored("K0002"), QStringLiteral("30 60 20 正常 true"));
    // The 70 was written after the dialog had listed its rows, and it lies above the new limit of
    // 60: the batch works from the stored quantity.
    EXPECT_EQ(stored("K0250"), QStringLiteral("70 60 20 过量 true"));
    // Marked but outside the list for K, so its limits stay at 50 and 10. The same holds for A1.
    EXPECT_EQ(stored("M0001"), QStringLiteral("30 50 10 正常 true"));
    EXPECT_EQ(stored("A1"), QStringLiteral("10 50 10 正常 true"));
    EXPECT_EQ(rows.rowCount(), StockLimitsModel::Page);
    // The batch has read the page again: K0002 now shows 60 in place of its earlier limit.
    EXPECT_EQ(rows.index(1, 7).data().toString(), QStringLiteral("60"));
}

// Ticks are each workstation's own: another workstation ticking rows, or
// every row, between this one's ticks and its batch, neither adds rows to
// the batch nor to this grid's ticks, and this one's query leaves its ticks.
TEST_F(StockScreensTest, StockLimitTicksAreEachWorkstationsOwn)
{
    PromptScope prompt;
    Query(server(), QStringLiteral("insert into dd_kcb(spbh, spmc, kcsl, sx, xx, kczt, sfkc, fdmc) "
                                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20) "
                                   "select 'G' || substr(cast(100 + i as text), 2), '品', 30, 50, 10, '正常', '是', '分店1' from n"))
        .exec();
    const QString mine = Workstation::id(), theirs = QStringLiteral("another-workstation");
    // Runs a step as another workstation by exchanging the id in the session and putting it back
    // afterwards. Whatever reads the session's id during the step, a dialog built in it included,
    // works with that workstation's ticks.
    const auto as = [](const QString &ws, const std::function<void()> &step) {
        const QString before = Session::current().WorkstationId;
        Session::current().WorkstationId = ws;
        step();
        Session::current().WorkstationId = before;
    };
    // Lists just the rows whose limits are no longer 50 and 10, so an unwanted write to any of the
    // twenty shows up in the comparison.
    const auto limitsOf = [&] {
        Query q(server(), QStringLiteral("select spbh, sx, xx from dd_kcb where spbh like 'G%' order by spbh"));
        q.exec();
        QStringList set;
        while (q.next())
            if (q.real(1) != 50 || q.real(2) != 10) set << q.text(0) + u' ' + QString::number(q.real(1)) + u'/' + QString::number(q.real(2));
        return set;
    };
    setDialogRunner([](QDialog &d) {
        auto *t = qobject_cast<LimitsEntryDialog *>(&d);
        t->upper->setText("100");
        t->lower->setText("5");
        return int(QDialog::Accepted);
    });
    struct Case {
        const char *what;
        std::function<void(StockLimitsDialog &)> theirTicks;
    };
    const Case cases[] = {
        {"they tick two rows", [](StockLimitsDialog &b) {
             // Rows 10 and 11 are not among the three ticked by this workstation, so a mix-up
             // would add G11 and G12 to its batch.
             for (int r : {10, 11}) b.rows->setData(b.rows->index(r, 0), Qt::Checked, Qt::CheckStateRole);
         }},
        {"they tick every row", [](StockLimitsDialog &b) { b.allBox->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the limits back before each case, since the batch of the case before has changed
        // three rows.
        Query(server(), QStringLiteral("update dd_kcb set sx = 50, xx = 10")).exec();
        StockLimitsDialog a;
        a.goods->setText("G");
        a.query();
        ASSERT_EQ(a.rows->rowCount(), 20);
        for (int r : {0, 1, 2}) a.rows->setData(a.rows->index(r, 0), Qt::Checked, Qt::CheckStateRole);
        as(theirs, [&] {
            // The second dialog lives inside the step, so it is built, queried and destroyed under
            // the other id. Its query is the first check that clearing ticks spares those of the
            // first dialog.
            StockLimitsDialog b;
            b.goods->setText("G");
            b.query();
            c.theirTicks(b);
        });
        a.grid->setCurrentIndex(a.rows->index(0, 1));
        a.batchButton->click();
        EXPECT_EQ(limitsOf(), (QStringList{"G01 100/5", "G02 100/5", "G03 100/5"}));
        QList<int> ticked;
        for (int r = 0; r < a.rows->rowCount(); ++r)
            if (a.rows->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked) ticked << r;
        // The first dialog's grid shows the ticks again after its batch, and they are still just
        // its own three.
        EXPECT_EQ(ticked, (QList<int>{0, 1, 2}));
        // Their ticks stay theirs through this workstation's next query.
        a.query();
        as(theirs, [&] { EXPECT_TRUE(StockQueries::anyStockRowMarked(server())); });
        // The query has cleared this workstation's ticks, while those of the other one, checked
        // above, are still stored.
        as(mine, [&] { EXPECT_FALSE(StockQueries::anyStockRowMarked(server())); });
    }
}

// Rows another workstation adds while the list is shown, sorting before the
// rows not read yet, neither show twice nor push others off the list.
TEST_F(StockScreensTest, StockLimitsKeepTheRowsOfTheirOpening)
{
    PromptScope prompt;
    // Takes the database as a parameter, so the same rows can be added through the dialog's
    // connection or through the second one.
    const auto addRows = [&](db::Database &db, const char *prefix, int count) {
        Query(db, QStringLiteral("insert into dd_kcb(spbh, spmc, kcsl, sx, xx, kczt, sfkc, fdmc, sfxz) "
                                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < :many) "
                                 "select :p || substr(cast(10000 + i as text), 2), '品', 30, 50, 10, '正常', '是', '分店1', :f from n"))
            .bind("many", count)
            .bind("p", prefix)
            .bind("f", false)
            .exec();
    };
    // Leaves 250 rows unread after the first page. K0300 must be among them, because the test
    // expects a row deleted before it is read to be missing.
    const int many = StockLimitsModel::Page + 250;
    addRows(server(), "K", many);
    StockLimitsDialog limits;
    limits.goods->setText("K");
    limits.query();
    StockLimitsModel &rows = *limits.rows;
    ASSERT_EQ(rows.rowCount(), StockLimitsModel::Page);

    db::Database other(QStringLiteral("second-workstation"));
    other.open(server().params());
    // Codes such as K0000-0001 also begin with K, so they fit the search and would be listed if
    // the pages were read from the live table.
    addRows(other, "K0000-", 85);
    Query(other, QStringLiteral("delete from dd_kcb where spbh = 'K0300'")).exec();
    while (rows.canFetchMore({})) rows.fetchMore({});
    QStringList codes;
    for (int r = 0; r < rows.rowCount(); ++r) codes << rows.index(r, 1).data().toString();
    QStringList wanted;
    for (int i = 1; i <= many; ++i)
        if (i != 300) wanted << QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(codes, wanted);
}

TEST_F(StockScreensTest, ConsumptionQueryAndTheMenuItems)
{
    PromptScope prompt;
    GoodsConsumptionScreen s;
    EXPECT_EQ(s.rows->rowCount(), 0); // nothing until "查询"
    // An empty date is refused before the search, and the message differs from the one for a
    // search without result.
    s.from->setText("");
    s.findButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("日期不能为空！"));
    s.from->setDate(QDate::currentDate().addDays(-7));
    s.findButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有查询到您需要的数据！"));
    // A charge line dated today falls into the period that starts seven days ago. It has no
    // customer, so the query must not depend on one.
    Query(server(), QStringLiteral("insert into xhpzh(xhpzh, xmmc, dxhrq, xhzt, sfkc, sl, xhje, yhhje, fdmc) "
                                   "values('DZ1', '艾条', :d, '正常消费', '是', 2, 30, 27.5, '分店1')"))
        .bind("d", QDate::currentDate())
        .exec();
    s.findButton->click();
    ASSERT_EQ(s.rows->rowCount(), 1);
    EXPECT_EQ(s.net->text(), QStringLiteral("27.50"));

    // Emptied first, so the lookups below find only what registerAllScreens puts in.
    ScreenRegistry::clear();
    registerAllScreens();
    for (const char *item : {"s_cprk", "s_cpck", "s_kccx", "s_cprkcx", "s_cpckcx"}) {
        auto factory = ScreenRegistry::find(QLatin1String(item));
        ASSERT_TRUE(bool(factory)) << item;
        std::unique_ptr<WorkScreen> screen(factory());
        // A menu item can have a factory and still lead to a placeholder, so the type of the built
        // screen is checked as well.
        EXPECT_FALSE(qobject_cast<PlaceholderScreen *>(screen.get())) << item;
    }
}

TEST_F(StockScreensTest, FirstSupplierIsAddedThroughThePickerOfAnEmptyList)
{
    PromptScope prompt;
    StockDocEditor e(K::In);
    e.ini();
    int pickers = 0;
    // One runner serves two kinds of dialog. The picker's add button opens the supplier editor, so
    // the runner is called again from within its own call, and the type of the dialog decides
    // which part to play.
    setDialogRunner([&](QDialog &d) {
        if (auto *editor = qobject_cast<SupplierEditorDialog *>(&d)) {
            // Typed as a user would: Enter after the code goes on to the name,
            // past the button beside the code.
            editor->show();
            // The steps below follow the focus, which needs an active window.
            editor->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
            const auto typeText = [](const QString &text) {
                // Sends each character as a key event that carries its text, so Chinese can be
                // typed like Latin letters. It goes to whichever box has the focus, so text
                // landing in the wrong box shows in the checks below.
                for (const QChar ch : text) {
                    QKeyEvent k(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                    QApplication::sendEvent(QApplication::focusWidget(), &k);
                }
            };
            editor->code()->setFocus();
            typeText(QStringLiteral("G01"));
            QTest::keyClick(editor->code(), Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), editor->name());
            typeText(QStringLiteral("同仁药业"));
            // Enter in the name box moves on to the contact box, where the next character is
            // expected.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            typeText(QStringLiteral("王"));
            EXPECT_EQ(editor->code()->text(), QStringLiteral("G01"));
            EXPECT_EQ(editor->name()->text(), QStringLiteral("同仁药业"));
            EXPECT_EQ(editor->contact()->text(), QStringLiteral("王"));
            editor->saveButton()->click();
            return int(QDialog::Accepted);
        }
        auto *picker = qobject_cast<SupplierPickerDialog *>(&d);
        EXPECT_NE(picker, nullptr);
        // A failed expectation does not stop the function, and the asserting form cannot be used
        // in a lambda that returns a value. This return keeps the null pointer from being used.
        if (!picker) return int(QDialog::Rejected);
        ++pickers;
        EXPECT_TRUE(picker->addButton()->isVisibleTo(picker));
        EXPECT_TRUE(picker->editButton()->isVisibleTo(picker));
        EXPECT_EQ(picker->grid()->rowCount(), 0);
        // Returns after the editor has been run and has saved, so the rows can be counted right
        // away.
        picker->addButton()->click();
        // The new supplier is listed and can be chosen at once.
        EXPECT_EQ(picker->grid()->rowCount(), 1);
        picker->grid()->setCurrentCell(0, 0);
        return int(QDialog::Accepted);
    });
    e.addSupplierButton->click();
    // Just the picker is counted: after the add it stays open and is not opened a second time.
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(e.partnerCode->text(), QStringLiteral("G01"));
    EXPECT_EQ(e.partnerName->text(), QStringLiteral("同仁药业"));
    EXPECT_EQ(e.contact->text(), QStringLiteral("王"));
}

// Once the document has a line, Tab walks on through the lines grid to the
// buttons after it, and Shift+Tab walks back out of it; a cell being typed
// into is left by Tab too, what was typed kept.
TEST_F(StockScreensTest, TabWalksThroughTheLinesGridToTheSaveButton)
{
    PromptScope prompt;
    DataGrid::keepEveryGridSized(*qApp);
    StockDocEditor e(K::In);
    e.ini();
    e.resize(1024, 768);
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    fillHeader(e);
    typeOwnLine(e, "2", "1.25");
    ASSERT_EQ(e.grid->rowCount(), 1);

    // Presses the key until the target has the focus. The limit of 60 presses ends the walk if the
    // focus circles or sticks, and the result is then false.
    const auto walk = [](QWidget *from, QWidget *to, Qt::Key key) {
        from->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 60 && QApplication::focusWidget() != to; ++i)
            QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget() == to;
    };
    EXPECT_TRUE(walk(e.deleteLineButton, e.saveButton, Qt::Key_Tab));
    EXPECT_TRUE(walk(e.saveButton, e.deleteLineButton, Qt::Key_Backtab));
    // Out of the grid straight, both ways.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        e.grid->setFocus(Qt::TabFocusReason);
        // With a cell current, a grid that uses Tab to move between its cells would keep the focus
        // and fail the check.
        e.grid->setCurrentCell(0, 0);
        QTest::keyClick(e.grid, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        // isAncestorOf is false for the widget itself, so the grid is compared separately.
        EXPECT_FALSE(e.grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == e.grid) << key;
    }
    // From a cell open for typing.
    int qty = -1;
    // Finds the quantity column by its heading, so a changed column order does not break the test.
    // It stays at -1 if there is none.
    for (int c = 0; c < e.grid->columnCount(); ++c)
        if (e.grid->horizontalHeaderItem(c)->text() == QStringLiteral("数量")) qty = c;
    ASSERT_GE(qty, 0);
    e.grid->setFocus();
    e.grid->setCurrentCell(0, qty);
    // Opens the cell for typing. The editing widget is a child of the grid and takes the focus,
    // which the assertion makes sure of before the cast to a line edit.
    e.grid->editItem(e.grid->item(0, qty));
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(e.grid->isAncestorOf(editor));
    static_cast<QLineEdit *>(editor)->setText(QStringLiteral("3"));
    QTest::keyClick(editor, Qt::Key_Tab);
    // Lets the refresh queued by the edit run before focus and total are read.
    QApplication::processEvents();
    EXPECT_FALSE(e.grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == e.grid);
    // The typed 3 has replaced the 2, so leaving the cell by Tab stored it.
    EXPECT_EQ(e.totalQuantity->text(), QStringLiteral("3"));
}

// A refusal that names a box leaves the focus in that box.
TEST_F(StockScreensTest, ARefusalPutsTheFocusInTheBoxItNames)
{
    PromptScope prompt;
    Session::current().OperatorBranch = QStringLiteral("所有"); // any branch may be chosen
    StockDocEditor e(K::In);
    e.ini();
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    ASSERT_TRUE(e.branch->isEnabled());
    // 所有 can be chosen in the box but is no branch a document can belong to, so it serves as the
    // faulty value.
    e.branch->setCurrentText(QStringLiteral("所有"));
    fillHeader(e);
    e.goodsCode->setText("ZZ");
    e.goodsName->setText("自备");
    // The focus starts on the button, so finding it in the named box proves that the refusal moved
    // it.
    e.addLineButton->setFocus();
    e.addLineButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("分店名称不能为“所有”！"));
    EXPECT_EQ(QApplication::focusWidget(), e.branch);
    // The branch is still faulty here, yet the message names the partner: the name is checked
    // before the branch.
    e.partnerName->clear();
    e.addLineButton->setFocus();
    e.addLineButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("供货商名称不能为空！"));
    EXPECT_EQ(QApplication::focusWidget(), e.partnerName);
    // The save of a document with lines likewise.
    fillHeader(e);
    e.branch->setCurrentText(Branch1);
    // The goods boxes still hold the values typed before the refusals, so the line can be added
    // without typing it again.
    e.addLineButton->click();
    ASSERT_EQ(e.grid->rowCount(), 1);
    // Made faulty again after the line is in, so the save gets past a check for lines and has to
    // look at the branch itself.
    e.branch->setCurrentText(QStringLiteral("所有"));
    e.saveButton->setFocus();
    e.saveButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("分店名称不能为“所有”！"));
    EXPECT_EQ(QApplication::focusWidget(), e.branch);
}

// After 输入完一行确定 the focus is in the next line's first box, and after a
// save in the header of the next document, both pressed from the keyboard.
TEST_F(StockScreensTest, AnAddedLineOrASavedDocumentLeavesTheFocusWhereTheNextKeyBelongs)
{
    PromptScope prompt;
    Settings::instance().PrintOnSave = QStringLiteral("否");
    for (const K kind : {K::In, K::Out}) {
        SCOPED_TRACE(kind == K::In ? "stock-in" : "stock-out");
        StockDocEditor e(kind);
        e.ini();
        e.show();
        QApplication::setActiveWindow(&e);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
        // Fills the header by code and not by keys, since just the focus after the two buttons
        // matters here.
        fillHeader(e);
        e.goodsCode->setText("ZZ");
        e.goodsName->setText("自备");
        e.quantity->setText("2");
        e.addLineButton->setFocus();
        // No price was typed, and the line is still accepted.
        QTest::keyClick(e.addLineButton, Qt::Key_Return);
        ASSERT_EQ(e.grid->rowCount(), 1);
        EXPECT_EQ(QApplication::focusWidget(), e.goodsCode);
        e.saveButton->setFocus();
        QTest::keyClick(e.saveButton, Qt::Key_Return);
        // The emptied grid shows that the save went through. A refused save would also move the
        // focus, so this must hold before the focus is checked.
        ASSERT_EQ(e.grid->rowCount(), 0);
        EXPECT_EQ(QApplication::focusWidget(), e.partnerCode);
    }
}
