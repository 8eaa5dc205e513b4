#include "support/ScriptedPrompt.h"

#include "core/PasswordHash.h"
#include "core/ProcessSetup.h"
#include "core/ui/GuardedApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Qt's own thread pools (the painting's, the host lookups') are joined as the
// application object goes, but a joined thread is detached and frees its
// thread data on its own way out. A pool thread still ending at the leak check
// after main had that data (152 bytes from inside Qt Core) reported now and then.
void awaitEndingPoolThreads()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        bool pooled = false;
        std::error_code ec;
        for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            if (std::getline(comm, name) && name == "Thread (pooled)") pooled = true;
        }
        if (!pooled || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    // A test's passwords guard nothing; at the interactive cost they were
    // about a quarter of the suite's CPU.
    PasswordHash::useLeastCostForTests();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    int result = 0;
    {
        // The program's own application object: its guard is under test too.
        GuardedApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    awaitEndingPoolThreads();
    return result;
}
