/*
 * Starts a throwaway PostgreSQL server by running a bash script on top of the helpers in pg.sh,
 * and stops it on destruction. The constructor hands role, password and database over in the
 * environment and reads the chosen port back from the script's output. A failed start does not
 * throw: the port stays 0 and the reason is kept as text, so a test asks running() before it
 * connects.
 */
#include "support/PrivatePgServer.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

const char *const kHelpers = QT_TESTCASE_SOURCEDIR "/../scripts/lib/pg.sh";

// Runs `script` under bash with the server helpers loaded and PG_DIR set;
// the secrets go through the environment, never on a command line.
bool runScript(const QString &script, QProcessEnvironment env, const QString &dataDir, QString *output = nullptr)
{
    env.insert(QStringLiteral("PG_HELPERS"), QString::fromUtf8(kHelpers));
    env.insert(QStringLiteral("PG_DIR"), dataDir);
    QProcess p;
    p.setProcessEnvironment(env);
    // Error text has to land in the same output, because the constructor turns that output into
    // why().
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$PG_HELPERS\"\n") + script});
    const bool done = p.waitForFinished(300000);
    if (output) *output = QString::fromUtf8(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

PrivatePgServer::PrivatePgServer(const QString &role, const QString &password, const QString &database)
{
    if (!dir_.isValid()) {
        why_ = QStringLiteral("no temporary folder");
        return;
    }
    // As root the server runs as "postgres", which must reach its folder.
    QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFile::ExeOther | QFile::ReadOther);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PG_ROLE"), role);
    env.insert(QStringLiteral("PG_PASS"), password);
    env.insert(QStringLiteral("PG_DB"), database);
    QString out;
    const bool ok = runScript(QStringLiteral(R"sh(set -e
[ -n "$(pg_bindir)" ] || { echo "PostgreSQL is not installed"; exit 77; }
port=$(free_port)
pg_init "$PG_DIR" --auth-local=trust --auth-host=scram-sha-256 -U postgres
pg_start "$PG_DIR" "$port" 127.0.0.1
printf "create role \"%s\" login password '%s';\n" "${PG_ROLE//\"/\"\"}" "${PG_PASS//\'/\'\'}" |
  pg_psql_stdin "$PG_DIR" "$port" postgres >/dev/null
pg_psql "$PG_DIR" "$port" postgres "create database \"$PG_DB\" owner \"$PG_ROLE\"" >/dev/null
pg_psql "$PG_DIR" "$port" "$PG_DB" "create extension if not exists citext" >/dev/null
echo "port=$port"
)sh"),
                              env, dataDir(), &out);
    // The script echoes the port last, so the last match passes over earlier helper output:
    // "port=54321" is cut after its five leading characters and gives 54321.
    const int at = out.lastIndexOf(QStringLiteral("port="));
    if (ok && at >= 0) port_ = out.mid(at + 5).trimmed().toInt();
    else why_ = out.trimmed().isEmpty() ? QStringLiteral("the server did not start") : out.trimmed();
}

PrivatePgServer::~PrivatePgServer()
{
    // The version file also exists when a step after pg_init failed, so a half set up server is
    // stopped too. This runs before dir_ is destroyed and removes the folder.
    if (dir_.isValid() && QFile::exists(dir_.filePath(QStringLiteral("data/PG_VERSION"))))
        runScript(QStringLiteral("pg_stop \"$PG_DIR\""), QProcessEnvironment::systemEnvironment(), dataDir());
}

QString PrivatePgServer::dataDir() const
{
    return dir_.filePath(QStringLiteral("data"));
}
