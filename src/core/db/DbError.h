#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// A failed statement or connection; what() is the text shown to the user.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

}
