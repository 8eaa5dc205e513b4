#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace db {
class Database;
class DbError;
}

// Sheet rows named in an import's closing note, counted from 1 as the
// spreadsheet program shows them.
namespace SheetRows {

// A row whose write the database refused, and its reason.
struct Refused {
    int row;
    QString why;
};

// The rows left out and why, "跳过3行：第2行没有编号，第4、5行没有名称。", from
// each list of rows with the words after it, and the rows the database
// refused with the first one's reason; empty when no row was left out.
QString skipped(const QList<std::pair<QList<int>, QString>> &reasons, const QList<Refused> &refused = {});

// What an import that stored no row says: that nothing was imported, and
// `note`, why rows or sheets were left out, when it has one.
QString nothingImported(const QString &note);

// What importing the same file again does with the rows stored before.
enum class Again {
    Keeps, // finds them stored by their codes and stores none twice
    Adds,  // adds them a second time (a document's lines)
};

// What the user can do after an import into a document stopped before sheet
// row `next`: importing the file again adds the rows before it once more.
QString goOn(int next);

// An import's rows written as db::writeRows writes them, row i of the data
// being sheet row i + 2 (under the header). A failure that takes the
// transaction along is thrown as a db::DbError of its kind whose message says
// how many rows were stored and up to which sheet row, and what importing the
// file again does.
int write(db::Database &db, int count, const std::function<bool(int)> &write,
          const std::function<void(int, const db::DbError &)> &refused,
          const std::function<void(int, int)> &progress = {}, Again again = Again::Keeps);

}
