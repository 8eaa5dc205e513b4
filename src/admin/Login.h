#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Database;
}

// Tloginfm's steps: connect, check the operator and password, set the login
// state, save the typed server and code, hand the granted menu items to the
// main window, and write the operator log. The dialog only feeds it boxes.
class Login {
public:
    enum class Outcome {
        EmptyBoxes,    // not counted
        NotNumeric,    // not counted
        ConnectFailed, // the program ends
        UnknownCode,
        WrongPassword,
        Succeeded,
    };

    struct Result {
        Outcome outcome;
        bool closeDialog = false;
    };

    struct Hooks {
        std::function<void(const QString &text)> tell;
        // yhqxb.funcename of the operator's rows, in row order.
        std::function<void(const QStringList &granted)> applyRights;
        // Status-bar panels 1 and 3.
        std::function<void(const QString &operatorName, const QString &date)> showOperator;
    };

    explicit Login(Hooks hooks);

    // When the dialog opens: a fresh count and nothing reached yet.
    void start();
    Result attempt(const QString &code, const QString &password, const QString &serverBox);

    // The password rule: a whole number that fits 32 bits, optionally signed.
    static bool isWholeNumber(const QString &text);
    // What the login says of a password it cannot take; empty when it takes it.
    // A password is only ever set when this is empty, or its operator is locked out.
    static QString passwordRefusal(const QString &password);
    // What is wrong with the settings' default admin password; empty when a
    // login takes it.
    static QString defaultPasswordProblem();
    static QStringList grantedFunctions(db::Database &db, const QString &operatorCode);
    // The server box before anything is typed: the saved server, else this
    // machine's name, else the loopback address.
    static QString initialServer();

    // The dialog's line about the built-in administrator: its password is named
    // only while this workstation has not seen it changed; a default no login
    // takes is told as the setting's fault.
    static QString adminHint();
    // Records whether `password`, just set or verified for the admin, is the default.
    static void noteAdminPassword(const QString &password);

    // How a login reaches the server database; tests point it at theirs.
    using Connector = std::function<void(const QString &serverBox)>;
    static void setConnector(Connector c);

private:
    void tell(const QString &text) const;
    Hooks hooks_;
};
