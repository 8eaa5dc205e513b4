#include "frontdesk/BoardRefresh.h"

namespace BoardRefresh {

namespace {
std::function<void()> &current()
{
    static std::function<void()> f;
    return f;
}
}

void set(std::function<void()> refresh)
{
    current() = std::move(refresh);
}

void run()
{
    // A copy: the refresh may close or reopen the board and replace it.
    if (const std::function<void()> f = current()) f();
}

}
