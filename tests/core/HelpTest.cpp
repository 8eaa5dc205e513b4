#include "core/ui/Help.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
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
