/*
 * Takes a non-blocking flock on a file beside the database and keeps the descriptor in the
 * returned object, whose destructor closes it and so ends the lock. The lock file is created when
 * absent and is not removed afterwards.
 */
#include "core/db/SqliteInUse.h"

#include "core/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace db {

QString SqliteInUse::lockFileOf(const QString &databaseFile)
{
    // Empty for a file that does not exist, so the path then serves as given.
    const QString real = QFileInfo(databaseFile).canonicalFilePath();
    return (real.isEmpty() ? databaseFile : real) + QStringLiteral("-inuse");
}

std::unique_ptr<SqliteInUse> SqliteInUse::take(const QString &databaseFile, Mode mode)
{
    const QString name = lockFileOf(databaseFile);
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (mode == Mode::Shared) return std::unique_ptr<SqliteInUse>(new SqliteInUse(-1));
        const int error = errno;
        throw DbError(DbError::Kind::Unusable,
                      QStringLiteral("cannot open %1: %2").arg(name, QString::fromLocal8Bit(strerror(error))),
                      QStringLiteral("不能使用数据库的锁文件 %1，请检查它所在文件夹的权限后重试。")
                          .arg(QDir::toNativeSeparators(name)));
    }
    int rc;
    // LOCK_NB turns a conflicting lock into an immediate failure; only a call interrupted by a
    // signal is repeated.
    do rc = ::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SqliteInUse>(new SqliteInUse(fd));
}

SqliteInUse::~SqliteInUse()
{
    if (fd_ >= 0) ::close(fd_);
}

}
