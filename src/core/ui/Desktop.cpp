/*
 * Passes each call to its hook in g_hooks if that one is set, otherwise to the real desktop; the
 * two are checked separately, so a fake may replace just one.
 */
#include "core/ui/Desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
Desktop::Hooks g_hooks;

bool realOpen(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool realHasProgramFor(const QString &mimeType)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return false;
    QProcess p;
    p.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // A tool that fails to start or runs past 5 seconds counts as no program; the second wait lets
    // the killed process end before p is destroyed.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
           && !p.readAllStandardOutput().trimmed().isEmpty();
}
} // namespace

bool Desktop::open(const QString &path)
{
    return g_hooks.open ? g_hooks.open(path) : realOpen(path);
}

bool Desktop::hasProgramFor(const QString &mimeType)
{
    return g_hooks.hasProgramFor ? g_hooks.hasProgramFor(mimeType) : realHasProgramFor(mimeType);
}

void Desktop::install(Hooks hooks)
{
    g_hooks = std::move(hooks);
}
