#include "app/EveryRight.h"
#include "app/ui/AllScreens.h"
#include "app/ui/MainWindow.h"
#include "core/ui/Help.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/WorkScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMdiArea>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>

namespace {

class HelpButtonsTest : public DbTest {
protected:
    void TearDown() override
    {
        ScreenRegistry::clear();
        DbTest::TearDown();
    }
};

bool looksLikeHelp(const QPushButton *b)
{
    QString t = b->text();
    t.remove(u'&');
    return t.startsWith(QStringLiteral("帮助"));
}

} // namespace

// Every help button of every screen carries a topic that has a page, and
// pressing it shows that page.
TEST_F(HelpButtonsTest, EveryScreenHelpButtonShowsAPage)
{
    PromptScope prompt;
    setDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
    registerAllScreens();
    MainWindow w;
    grantEveryItem(w);
    QSet<int> seen;
    for (const QString &key : ScreenRegistry::names()) {
        SCOPED_TRACE(key.toStdString());
        w.openScreen(key, key, ScreenHost::CloseKind::All);
        WorkScreen *screen = w.host()->find(key);
        if (!screen) continue; // a screen that refuses to open, e.g. without rights
        for (QPushButton *b : screen->findChildren<QPushButton *>()) {
            if (!looksLikeHelp(b) && !b->property("helpTopic").isValid()) continue;
            const int topic = b->property("helpTopic").toInt();
            EXPECT_TRUE(Help::hasTopic(topic)) << qPrintable(key) << " topic " << topic;
            b->click();
            ASSERT_TRUE(Help::browser());
            EXPECT_TRUE(Help::browser()->toPlainText().contains(Help::title(topic))) << topic;
            seen << topic;
        }
        w.host()->closeOthers(ScreenHost::CloseKind::All);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    setDialogRunner(nullptr);
    if (Help::browser()) Help::browser()->window()->close();
    // The card and front-desk screens are among them.
    EXPECT_TRUE(seen.contains(28) && seen.contains(29) && seen.contains(2) && seen.contains(12));
}

// Topics written as numbers in help buttons anywhere in the program (dialogs
// included) have pages.
TEST(HelpTopicsInCode, EveryNumberedTopicHasAPage)
{
    const QString src = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src");
    static const QRegularExpression call(QStringLiteral("Help::(?:button|showTopic)\\("));
    static const QRegularExpression number(QStringLiteral("(?<![\\w.])(\\d+)(?![\\w.])"));
    QSet<int> topics;
    for (QDirIterator it(src, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto c = call.globalMatch(text); c.hasNext();) {
            // The call's arguments up to its closing parenthesis; numbers
            // after the parent argument are topics.
            const auto m = c.next();
            int depth = 1;
            qsizetype end = m.capturedEnd();
            for (; end < text.size() && depth > 0; ++end) {
                if (text[end] == u'(') ++depth;
                if (text[end] == u')') --depth;
            }
            const QString args = text.mid(m.capturedEnd(), end - m.capturedEnd() - 1);
            const QString rest = args.mid(args.indexOf(u',') + 1);
            for (auto n = number.globalMatch(rest); n.hasNext();) topics << n.next().captured(1).toInt();
        }
    }
    topics.remove(0); // the contents page
    EXPECT_TRUE(topics.contains(13)); // the checkout dialog
    for (int t : topics) EXPECT_TRUE(Help::hasTopic(t)) << t;
}

// The manual is made from every page by the build and its links stay inside it.
TEST(Manual, IsBuiltFromEveryPage)
{
    QFile f(QStringLiteral(VELMORA_MANUAL_FILE));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << VELMORA_MANUAL_FILE;
    const QString manual = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(manual.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    for (int t : Help::topics()) {
        EXPECT_TRUE(manual.contains(QStringLiteral("id=\"topic-%1\"").arg(t))) << t;
        EXPECT_TRUE(manual.contains(Help::title(t))) << t;
    }
    static const QRegularExpression pageLink(QStringLiteral("href=\"\\d+\\.html\""));
    EXPECT_FALSE(manual.contains(pageLink));
    static const QRegularExpression inner(QStringLiteral("href=\"#topic-(\\d+)\""));
    for (auto it = inner.globalMatch(manual); it.hasNext();) {
        const QString id = it.next().captured(1);
        EXPECT_TRUE(manual.contains(QStringLiteral("id=\"topic-%1\"").arg(id))) << qPrintable(id);
    }
}
