#include "core/ProcessSetup.h"

#include <cstdlib>
#include <malloc.h>

namespace ProcessSetup {

void apply()
{
    // With no zone named, the C library looks at the zone file on disk again
    // at every local-time conversion, and Qt converts each time a list reads:
    // a month of charge lines cost a system call a row. Naming the same file
    // has it read once.
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
    // A month list holds tens of megabytes. Handed back to the system when the
    // list goes and faulted in again by the next 查询, they cost a third of
    // the read; kept, the next list reuses them.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

} // namespace ProcessSetup
