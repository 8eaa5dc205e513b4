// velmora-move [--host HOST] PROGRAM_FOLDER: carries the clinic's shared
// database from the folder's SQLite file dat/hqlndb.db to the new, empty
// PostgreSQL database its velmora.ini names, and switches that velmora.ini to
// it once both sides' figures agree. scripts/move-to-postgresql runs it.
#include "app/AllMigrations.h"
#include "app/MoveToPostgres.h"
#include "core/IniFile.h"
#include "core/ProcessSetup.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/db/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

void say(const QString &line, FILE *to = stdout)
{
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

int usage()
{
    say(QStringLiteral("usage: velmora-move [--host HOST] PROGRAM_FOLDER"), stderr);
    return 2;
}

}

int main(int argc, char *argv[])
{
    ProcessSetup::apply();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString host;
    if (args.size() >= 2 && args[0] == u"--host") {
        host = args[1];
        args = args.mid(2);
    }
    if (args.size() != 1 || args[0].startsWith(u'-')) return usage();
    const QString folder = QDir(args[0]).absolutePath();
    if (!QDir(folder).exists()) {
        say(QStringLiteral("There is no program folder %1.").arg(folder), stderr);
        return 2;
    }
    ProgramFolder::setPath(folder, QStringLiteral("velmora"));
    // The workstation of this folder stays out until its settings are switched.
    const std::unique_ptr<QLockFile> running = ProgramFolder::lockRun();
    if (!running) {
        say(QStringLiteral("The program is running from %1: quit it first, then move.").arg(folder), stderr);
        return 1;
    }

    // The migrations read the workstation's settings (the first passwords).
    Settings settings;
    Settings::setInstance(&settings);
    const QString iniFile = settings.IniFileName;
    const QString engine = settings.database.engine;
    settings.database.engine = QStringLiteral("postgresql"); // only its port is checked here
    const QString problem = settings.databaseProblem();
    settings.database.engine = engine;
    if (!problem.isEmpty()) {
        say(problem, stderr);
        return 1;
    }
    db::ConnectParams target;
    target.engine = db::Engine::PostgreSQL;
    target.host = host.isEmpty() ? settings.ServerName.trimmed() : host;
    target.port = settings.database.port;
    target.name = settings.database.name;
    target.user = settings.database.user;
    target.password = settings.database.password;
    const QString file = ProgramFolder::file(QStringLiteral("dat/hqlndb.db"));
    say(QStringLiteral("Moving %1 into the database %2 on %3:%4 as %5.")
            .arg(QDir::toNativeSeparators(file), target.name, target.host)
            .arg(target.port)
            .arg(target.user));

    registerAllMigrations();
    try {
        MoveToPostgres::move(file, target, [](const QString &line) { say(line); });
    } catch (const MoveToPostgres::Refused &e) {
        say(QString::fromStdString(e.what()), stderr);
        return 1;
    } catch (const db::DbError &e) {
        say(e.message(), stderr);
        if (!e.detail().isEmpty()) say(e.detail(), stderr);
        say(QStringLiteral("Nothing was moved: the database on the server is as empty as before. %1 still uses its SQLite file.")
                .arg(iniFile),
            stderr);
        return 1;
    }

    // The login's server box proposes the server; written with the settings at the end.
    settings.ServerName = target.host;
    try {
        IniFile ini;
        ini.load(iniFile);
        ini.setValue(QStringLiteral("database"), QStringLiteral("engine"), QStringLiteral("postgresql"));
        ini.save(iniFile);
    } catch (const std::exception &e) {
        say(QString::fromStdString(e.what()), stderr);
        say(QStringLiteral("The clinic is on the server, but %1 could not be switched: set [database] engine=postgresql there.")
                .arg(iniFile),
            stderr);
        return 1;
    }
    say(QStringLiteral("%1 now says engine=postgresql. On every other workstation put the same [database] lines into its "
                       "velmora.ini and type %2 in the login's server box. %3 stays as it was.")
            .arg(iniFile, target.host, QDir::toNativeSeparators(file)));
    return 0;
}
