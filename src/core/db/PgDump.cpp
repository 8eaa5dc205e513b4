/*
 * Finds a pg_dump executable and runs it as a child process to write one database into a file.
 * Connection settings become arguments and environment variables, and the call blocks until the
 * child ends. Success needs a normal exit, code 0 and an existing file; otherwise the file is
 * removed and the child's output goes into the DbError.
 */
#include "core/db/PgDump.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/OwnerOnly.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace db::PgDump {

QString program()
{
    // The newest of the installed versions: pg_dump refuses a server newer than itself.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    // Digits compare as numbers, so 16 sorts ahead of 9.6, which plain text order would put first.
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), [&](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    for (const QString &v : versions) {
        const QString p = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(v);
        if (QFileInfo(p).isExecutable()) return p;
    }
    return QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
}

void dump(const ConnectParams &params, const QString &file)
{
    const QString exe = program();
    if (exe.isEmpty()) throw DbError(DbError::Kind::Failed, QStringLiteral("pg_dump is not installed"));
    // With --no-password a missing password makes pg_dump fail rather than wait at a prompt.
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--file=") + file, QStringLiteral("--port=") + QString::number(params.port),
                     QStringLiteral("--dbname=") + params.name};
    if (!params.host.isEmpty()) args << QStringLiteral("--host=") + params.host;
    if (!params.user.isEmpty()) args << QStringLiteral("--username=") + params.user;
    if (!params.schema.isEmpty()) args << QStringLiteral("--schema=") + params.schema;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!params.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), params.password);
    // libpq takes 0 as waiting without limit, so 0 or less becomes 1 second.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(qMax(1, params.connectTimeoutSec)));
    // pg_dump keeps the mode of a file it writes into.
    OwnerOnly::createFile(file);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    // -1 lifts QProcess's default 30-second limit, which a large dump could exceed.
    const bool ended = p.waitForStarted() && p.waitForFinished(-1);
    const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo(file).isFile()) {
        QFile::remove(file);
        throw DbError(DbError::Kind::Failed, QStringLiteral("pg_dump to %1 failed: %2").arg(file, said));
    }
}

}
