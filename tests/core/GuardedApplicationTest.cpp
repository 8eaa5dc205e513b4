#include "core/db/DbError.h"
#include "core/ui/GuardedApplication.h"
#include "support/Sanitized.h"
#include "support/ScriptedPrompt.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#if defined(VELMORA_ASAN) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define VELMORA_LSAN_SCOPE 1
#endif

namespace {

using db::DbError;

// A database error thrown from a slot, however the slot was reached, is told
// with the layer's message; the next event is handled as usual.
TEST(GuardedApplication, AnErrorEscapingASlotIsToldAndTheProgramRunsOn)
{
#ifdef VELMORA_LSAN_SCOPE
    // An error that crosses Qt's event delivery skips the clean-up of Qt's own
    // frames (built without it): what they held for that one event, and the
    // guards they kept on the widgets, are lost with them. The guard is the
    // last resort that keeps the program running; that small loss is its
    // price, not a leak of ours.
    __lsan::ScopedDisabler qtFrames;
#endif
    ASSERT_TRUE(qobject_cast<GuardedApplication *>(QCoreApplication::instance()));
    QPushButton button(QStringLiteral("确定"));
    QLineEdit box;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(0);
    int calls = 0;
    const auto failFirst = [&calls] {
        if (++calls == 1) throw DbError(DbError::Kind::ConnectionLost, QStringLiteral("server closed the connection"));
    };
    QObject::connect(&button, &QPushButton::clicked, failFirst);
    QObject::connect(&box, &QLineEdit::returnPressed, failFirst);
    QObject::connect(&timer, &QTimer::timeout, failFirst);

    const struct {
        const char *how;
        std::function<void()> reach;
    } ways[] = {
        {"mouse", [&] { QTest::mouseClick(&button, Qt::LeftButton); }},
        {"key", [&] { QTest::keyClick(&box, Qt::Key_Return); }},
        {"timer",
         [&] {
             timer.start();
             QCoreApplication::processEvents();
         }},
    };
    for (const auto &w : ways) {
        PromptScope prompt;
        calls = 0;
        w.reach();
        w.reach();
        EXPECT_EQ(calls, 2) << w.how;
        ASSERT_EQ(prompt->shown.size(), 1) << w.how;
        EXPECT_EQ(prompt->shown[0].title, QStringLiteral("错误")) << w.how;
        EXPECT_EQ(prompt->shown[0].text, DbError::messageFor(DbError::Kind::ConnectionLost)) << w.how;
    }
}

} // namespace
