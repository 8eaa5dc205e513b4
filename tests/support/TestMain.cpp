#include "support/ScriptedPrompt.h"

#include "core/PasswordHash.h"
#include "core/ProcessSetup.h"
#include "core/ui/GuardedApplication.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    // A test's passwords guard nothing; at the interactive cost they were
    // about a quarter of the suite's CPU.
    PasswordHash::useLeastCostForTests();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The program's own application object: its guard is under test too.
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
