#include "admin/LocalBackup.h"

#include "core/DataModule.h"
#include "core/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>

namespace {

QString canonical(const QString &path)
{
    const QFileInfo fi(path.trimmed());
    const QString c = fi.canonicalFilePath();
    return QDir::cleanPath(c.isEmpty() ? fi.absoluteFilePath() : c);
}

QByteArray digestOf(const QString &file, bool *ok)
{
    QFile f(file);
    *ok = f.open(QIODevice::ReadOnly);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (*ok) *ok = h.addData(&f);
    return h.result();
}

// Runs the copy with the local connection closed, then opens it again.
bool withLocalClosed(const QString &source, const QString &target, QString *error)
{
    const bool hadModule = DataModule::exists();
    if (hadModule) DataModule::instance().local().close();
    const bool copied = LocalBackup::copyReplacing(source, target, error);
    if (hadModule) {
        try {
            DataModule::instance().openLocal();
        } catch (const std::exception &e) {
            if (error) *error = QString::fromUtf8(e.what());
            return false;
        }
    }
    return copied;
}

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

bool LocalBackup::copyReplacing(const QString &source, const QString &target, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return fail(in.errorString());
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return fail(out.errorString());
    QCryptographicHash written(QCryptographicHash::Sha256);
    qint64 total = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFile::NoError) return fail(in.errorString());
        written.addData(chunk);
        if (out.write(chunk) != chunk.size()) return fail(out.errorString());
        total += chunk.size();
    }
    if (total != in.size()) return fail(QStringLiteral("读取不完整"));
    if (!out.commit()) return fail(out.errorString());
    bool ok = false;
    const QByteArray check = digestOf(target, &ok);
    if (!ok || check != written.result() || QFileInfo(target).size() != total)
        return fail(QStringLiteral("复制的文件与原文件不一致"));
    return true;
}

LocalBackup::Result LocalBackup::backup(const QString &folder)
{
    if (folder.trimmed().isEmpty() || !QFileInfo(folder.trimmed()).isDir())
        return {false, QStringLiteral("路径不存在，不能备份！")};
    if (canonical(folder) == canonical(ProgramFolder::file(QStringLiteral("dat"))))
        return {false, QStringLiteral("备份路径不对，不能备份！")};
    QString error;
    if (!withLocalClosed(liveFile(), backupFileIn(folder), &error))
        return {false, QStringLiteral("数据备份出错，请确定退出了所有应用程序！")};
    return {true, QStringLiteral("数据备份完毕")};
}

LocalBackup::Result LocalBackup::restore(const QString &sourceFile)
{
    const QString failed = QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!");
    if (!QFileInfo(sourceFile.trimmed()).isFile())
        return {false, QStringLiteral("以前备份的路径或文件找不到,不能恢复！")};
    if (canonical(sourceFile) == canonical(liveFile()))
        return {false, QStringLiteral("以前备份的路径或文件不对，不能备份！")};
    // Only a database file may replace the live one.
    QFile probe(sourceFile.trimmed());
    if (!probe.open(QIODevice::ReadOnly) || probe.read(16) != QByteArray("SQLite format 3", 16)) return {false, failed};
    probe.close();
    // The current file is kept aside until the restored one opens, so a copy
    // this program cannot use never replaces a working database.
    const QString aside = liveFile() + QStringLiteral(".old");
    QString error;
    const bool hadModule = DataModule::exists();
    if (hadModule) DataModule::instance().local().close();
    const bool setAside = copyReplacing(liveFile(), aside, &error);
    bool ok = setAside && copyReplacing(sourceFile.trimmed(), liveFile(), &error);
    bool keepAside = false;
    if (hadModule) {
        try {
            DataModule::instance().openLocal();
        } catch (const std::exception &) {
            ok = false;
            DataModule::instance().local().close();
            keepAside = !copyReplacing(aside, liveFile());
            try {
                DataModule::instance().openLocal();
            } catch (const std::exception &) {
            }
        }
    }
    if (setAside && !keepAside) QFile::remove(aside);
    if (!ok) return {false, failed};
    return {true, QStringLiteral("数据已经恢复!")};
}
