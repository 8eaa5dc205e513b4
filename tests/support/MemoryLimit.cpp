/*
 * Runs a check in a forked child whose address space is capped at its present size plus an
 * allowance, and turns the child's end into one number for the parent.
 */
#include "support/MemoryLimit.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// VmSize of /proc/self/status, in bytes.
qint64 addressSpace()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}
} // namespace

// Besides the ends named in the header, 2 and 3 mean that the limit could not be worked out or
// set, and -1 that fork() failed.
int underMemoryLimit(qint64 megabytes, const std::function<bool()> &body)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // A crash may be the expected result, so it leaves no core file.
        const rlimit noDump{0, 0};
        ::setrlimit(RLIMIT_CORE, &noDump);
        const qint64 now = addressSpace();
        if (now < 0) _exit(2);
        const rlimit room{rlim_t(now + megabytes * 1024 * 1024), rlim_t(now + megabytes * 1024 * 1024)};
        if (::setrlimit(RLIMIT_AS, &room) != 0) _exit(3);
        // _exit() skips the exit handlers and buffered output the child copied from the parent.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    // A signal may interrupt the wait; the child still has to be collected.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
