#include "core/ui/Help.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QString shownText()
{
    QTextBrowser *b = Help::browser();
    return b ? b->toPlainText() : QString();
}

} // namespace

// Each page has a title and says more than its title; every link between
// pages lands on a page that exists.
TEST(HelpPages, EveryPageHasATitleABodyAndLinksThatLand)
{
    const QList<int> topics = Help::topics();
    ASSERT_FALSE(topics.isEmpty());
    static const QRegularExpression link(QStringLiteral("href=\"([^\"]*)\""));
    for (int t : topics) {
        SCOPED_TRACE(t);
        const QString page = Help::page(t);
        EXPECT_FALSE(Help::title(t).isEmpty());
        EXPECT_GT(page.size(), Help::title(t).size() + 200);
        for (auto it = link.globalMatch(page); it.hasNext();) {
            const QString target = it.next().captured(1);
            static const QRegularExpression topicPage(QStringLiteral("^(\\d+)\\.html$"));
            const auto m = topicPage.match(target);
            EXPECT_TRUE(m.hasMatch() && Help::hasTopic(m.captured(1).toInt())) << qPrintable(target);
        }
    }
    EXPECT_FALSE(Help::hasTopic(0));
    EXPECT_TRUE(Help::page(9999).isEmpty());
}

// A help button shows its topic in one help window; links and the contents
// page move within that window.
TEST(HelpWindow, ButtonShowsItsTopicAndLinksMoveWithinTheWindow)
{
    QWidget screen;
    QPushButton *b = Help::button(&screen, 29, QStringLiteral("帮助&H"));
    EXPECT_EQ(b->property("helpTopic").toInt(), 29);
    EXPECT_FALSE(b->autoDefault());
    b->click();
    QTextBrowser *browser = Help::browser();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->window()->isVisible());
    EXPECT_TRUE(shownText().contains(Help::title(29)));
    EXPECT_TRUE(shownText().contains(QStringLiteral("你已经挂失了此卡！")));

    // A link of the page opens the linked topic in the same window.
    browser->setSource(QUrl(QStringLiteral("30.html")));
    EXPECT_TRUE(shownText().contains(Help::title(30)));
    EXPECT_EQ(Help::browser(), browser);

    Help::showTopic(&screen, 0);
    EXPECT_EQ(Help::browser(), browser);
    for (int t : Help::topics()) EXPECT_TRUE(shownText().contains(Help::title(t))) << t;

    // A topic without a page says so instead of showing nothing.
    Help::showTopic(&screen, 9999);
    EXPECT_TRUE(shownText().contains(QStringLiteral("没有这个帮助页")));
    browser->window()->close();
}

// Help asked from a dialog belongs to that dialog, so that a modal dialog does
// not block its own help page.
TEST(HelpWindow, BelongsToTheWindowThatAsks)
{
    QWidget main;
    Help::showTopic(&main, 12);
    ASSERT_TRUE(Help::browser());
    EXPECT_EQ(Help::browser()->window()->parentWidget(), &main);
    QDialog checkout(&main);
    Help::showTopic(&checkout, 13);
    EXPECT_EQ(Help::browser()->window()->parentWidget(), &checkout);
    EXPECT_TRUE(Help::browser()->window()->isVisible());
    EXPECT_TRUE(Help::browser()->toPlainText().contains(Help::title(13)));
    Help::browser()->window()->close();
}

// F1 shows help wherever it is pressed: in a dialog at the dialog's topic, in
// a dialog without one at the topic of the window it was opened from, in a
// window without any at the contents.
TEST(HelpWindow, F1ShowsTheTopicOfTheWindowItWasPressedIn)
{
    Help::installF1Key();
    QWidget main;
    auto *screen = new QWidget(&main);
    QDialog checkout(&main);
    Help::button(&checkout, 13);
    auto *box = new QLineEdit(&checkout);
    QDialog opened(&checkout);
    auto *inOpened = new QLineEdit(&opened);
    QDialog alone;
    auto *inAlone = new QLineEdit(&alone);
    const struct {
        QWidget *at;
        int topic;
    } cases[] = {{box, 13}, {inOpened, 13}, {&checkout, 13}, {inAlone, 0},
                 // The dialog's help button is not the window's it was opened from.
                 {screen, 0}};
    for (const auto &c : cases) {
        if (Help::browser()) Help::browser()->window()->close();
        QTest::keyClick(c.at, Qt::Key_F1);
        ASSERT_TRUE(Help::browser());
        EXPECT_TRUE(Help::browser()->window()->isVisible());
        const QString shown = Help::browser()->toPlainText();
        if (c.topic) EXPECT_TRUE(shown.contains(Help::title(c.topic))) << c.topic;
        else EXPECT_TRUE(shown.contains(QStringLiteral("帮助目录")));
    }
    Help::browser()->window()->close();
}
