#include "support/LibreOfficePeer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

QString LibreOfficePeer::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString LibreOfficePeer::convert(const QString &file, const QString &to, const QString &extension, const QString &outDir,
                                 const QString &inFilter)
{
    // A private profile per test process: parallel runs must not share one.
    static QTemporaryDir profile;
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!inFilter.isEmpty()) args << QStringLiteral("--infilter=") + inFilter;
    args << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir") << outDir << file;
    QProcess p;
    p.start(program(), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    const QString out = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + u'.' + extension);
    return QFileInfo::exists(out) ? out : QString();
}

QStringList LibreOfficePeer::csvLines(const QString &file, const QString &outDir)
{
    const QString csv = convert(file, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"),
                                outDir);
    QFile f(csv);
    if (csv.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString &l : lines) l.remove(u'\r');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}
