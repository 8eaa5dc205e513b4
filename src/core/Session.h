#pragma once

#include <QDate>
#include <QString>

// The login state and the values of the run: process-wide, read everywhere.
struct Session {
    QString OperatorName = QStringLiteral("kvq");
    QString OperatorNameForRecords;
    QString OperatorCode;
    QString OperatorId = QStringLiteral("001");
    QString OperatorBranch = QStringLiteral("所有");
    QDate BusinessDate;
    QString DeductStockAtCheckout = QStringLiteral("是");
    int ChildFormTop = 0;
    int ChildFormLeft = 0;
    // This workstation's key on shared work rows; read through Workstation::id().
    QString WorkstationId;

    bool LoginSucceeded = false;
    bool DatabaseConnected = false;
    int FailedLoginCount = 0;
    bool LoggedIn = false;
    bool OperatorRowFound = false;

    bool isAdmin() const { return OperatorCode.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0; }

    static Session &current();
    // Back to the values before any login (tests).
    static void reset();
};
