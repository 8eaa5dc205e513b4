/*
 * Copies this workstation's databases into a folder and brings them back from there, while the
 * program keeps them open. includesServer decides whether one file or two take part, and the
 * screen's texts follow the same test. A restore goes through fixed steps: check the files,
 * remember the workstation id, copy the present state aside, overwrite, migrate, and write the id
 * back. If a step from the overwriting on fails, the copies set aside are restored.
 */
#include "admin/LocalBackup.h"

#include "core/DataModule.h"
#include "core/ProgramFolder.h"
#include "core/Workstation.h"
#include "core/db/DbError.h"
#include "core/db/OnlineBackup.h"
#include "core/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <exception>

namespace {

// Makes two spellings of one place compare equal, such as "dat" and "dat/../dat", or a link and
// its target. canonicalFilePath is empty for a path that does not exist, so the cleaned absolute
// path stands in.
QString canonical(const QString &path)
{
    const QFileInfo fi(path.trimmed());
    const QString c = fi.canonicalFilePath();
    return QDir::cleanPath(c.isEmpty() ? fi.absoluteFilePath() : c);
}

// One database of a restore: the backup file to read, the open database it overwrites, and the
// side that picks its check and its migrations. The database belongs to DataModule, not to this
// struct.
struct Part {
    QString file;
    db::Database *db;
    db::Side side;
};

} // namespace

QString LocalBackup::liveFile()
{
    return ProgramFolder::file(QStringLiteral("dat/pdxvo.db"));
}

QString LocalBackup::defaultFolder()
{
    return ProgramFolder::file(QStringLiteral("backup"));
}

QString LocalBackup::backupFileIn(const QString &folder)
{
    return QDir(folder.trimmed()).filePath(QStringLiteral("pdxvo.db"));
}

QString LocalBackup::serverBackupFileIn(const QString &folder)
{
    return QDir(folder.trimmed()).filePath(QStringLiteral("hqlndb.db"));
}

bool LocalBackup::includesServer()
{
    // Answers false while there is no DataModule, so the question can be asked before it exists.
    if (!DataModule::exists()) return false;
    const db::Database &s = DataModule::instance().server();
    // A PostgreSQL server has no file here to copy, and neither has an SQLite database without a
    // file name.
    return s.engine() == db::Engine::SQLite && !s.params().sqliteFile.isEmpty();
}

QString LocalBackup::sharedDatabaseNote()
{
    if (includesServer()) return QString();
    return QStringLiteral("注意：会员、充值和消费等共享数据存放在数据库服务器上，不在此备份之内，"
                          "请由服务器管理员用 pg_dump 另行备份。");
}

QString LocalBackup::restoreCaption()
{
    if (!includesServer()) return QStringLiteral("请选择要恢复的备份文件 pdxvo.db");
    return QStringLiteral("请选择要恢复的备份文件 pdxvo.db（同一文件夹中的会员数据 hqlndb.db 一并恢复）");
}

LocalBackup::Result LocalBackup::backup(const QString &folder)
{
    if (folder.trimmed().isEmpty() || !QFileInfo(folder.trimmed()).isDir())
        return {false, QStringLiteral("路径不存在，不能备份！")};
    // The dat folder holds the live files under the same names, so a backup there would aim at the
    // very database being copied.
    if (canonical(folder) == canonical(ProgramFolder::file(QStringLiteral("dat"))))
        return {false, QStringLiteral("备份路径不对，不能备份！")};
    DataModule &data = DataModule::instance();
    QList<std::pair<db::Database *, QString>> copies{{&data.local(), backupFileIn(folder)}};
    if (includesServer()) copies.append({&data.server(), serverBackupFileIn(folder)});
    try {
        // Both databases go in one call, which makes the two copies show the same moment; separate
        // calls could store a local row without its member data.
        db::OnlineBackup::copyTogether(copies);
    } catch (const std::exception &) {
        return {false, QStringLiteral("数据备份出错，请确定退出了所有应用程序！")};
    }
    return {true, QStringLiteral("数据备份完毕")};
}

// Nothing is overwritten until every file has passed its check and the present state is copied
// aside.
LocalBackup::Result LocalBackup::restore(const QString &sourceFile)
{
    const QString failed = QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!");
    const QString source = sourceFile.trimmed();
    if (!QFileInfo(source).isFile()) return {false, QStringLiteral("以前备份的路径或文件找不到,不能恢复！")};
    // Tests the file and its folder separately: a link placed elsewhere that leads to the live
    // file is caught by the first test, any other file inside dat by the second.
    if (canonical(source) == canonical(liveFile())
        || canonical(QFileInfo(source).absolutePath()) == canonical(ProgramFolder::file(QStringLiteral("dat"))))
        return {false, QStringLiteral("以前备份的路径或文件不对，不能备份！")};
    DataModule &data = DataModule::instance();
    QList<Part> parts{{source, &data.local(), db::Side::Local}};
    try {
        db::OnlineBackup::checkFile(source, db::Side::Local);
        if (includesServer()) {
            // The member file is looked for beside the chosen one: picking D:/b/pdxvo.db needs
            // D:/b/hqlndb.db. If it is missing the whole restore is refused, since restoring one
            // alone would pair data of two moments.
            const QString member = serverBackupFileIn(QFileInfo(source).absolutePath());
            if (!QFileInfo(member).isFile())
                return {false, QStringLiteral("备份文件夹中没有会员数据文件 %1，不能恢复！").arg(QDir::toNativeSeparators(member))};
            db::OnlineBackup::checkFile(member, db::Side::Server);
            parts.append({member, &data.server(), db::Side::Server});
        }
    } catch (const db::DbError &e) {
        return {false, e.message()};
    }

    // A backup made at another workstation carries that one's id; this one
    // keeps its own, or two workstations would share their work rows.
    QString ownId;
    // Has to be read now, because restoreInto replaces the local data that holds the id.
    try {
        ownId = Workstation::ensureId(data.local());
    } catch (const std::exception &) {
        return {false, failed};
    }

    // The present state is kept aside until the restore is through, so that a
    // failure half way puts back both files as they were. A copy of the member
    // data never outlives the restore.
    QList<std::pair<db::Database *, QString>> aside;
    // The copies are named after the live files, for example tmp/hqlndb.db.before-restore, so two
    // parts do not collide.
    for (const Part &p : parts)
        aside.append({p.db, ProgramFolder::file(QStringLiteral("tmp/%1.before-restore").arg(QFileInfo(p.db->params().sqliteFile).fileName()))});
    // Set up before the copying starts, so files are also removed when copyTogether fails half
    // way. It refers to aside, which is declared earlier and therefore outlives it.
    const auto removeAside = qScopeGuard([&] {
        for (const auto &a : aside) QFile::remove(a.second);
    });
    try {
        db::OnlineBackup::copyTogether(aside);
    } catch (const std::exception &) {
        return {false, failed};
    }
    try {
        // Every part is in place before the first one is migrated, so no migration runs beside the
        // other database's old state.
        for (const Part &p : parts) db::OnlineBackup::restoreInto(p.file, *p.db);
        // A backup from before an upgrade is brought up to date as at start.
        for (const Part &p : parts) db::migrate(*p.db, db::registeredMigrations(p.side), defaultFolder());
        // Comes after the restore and the migrations, so it replaces the id that arrived with the
        // backup.
        Workstation::storeId(data.local(), ownId);
    } catch (const std::exception &) {
        // Each copy is put back in its own try, so a failure with one database does not keep the
        // other from being put back.
        for (const auto &[db, file] : aside) {
            try {
                db::OnlineBackup::restoreInto(file, *db);
            } catch (const std::exception &) {
            }
        }
        return {false, failed};
    }
    return {true, QStringLiteral("数据已经恢复!")};
}
