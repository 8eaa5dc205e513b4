#pragma once

#include <QString>

struct DatabaseSettings {
    QString engine = QStringLiteral("sqlite"); // "sqlite" or "postgresql"; anything else is refused
    int port = 10320;                          // 0 when the file's value is no port
    QString portText;                          // the file's value when it is no port
    QString name = QStringLiteral("hqlndb");
    QString user = QStringLiteral("sa");
    QString password = QStringLiteral("Wq4tLm8vZp2k");
    bool isPostgres() const { return engine.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0; }
    bool isSqlite() const { return engine.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0; }
};

// TGlobal: the workstation's settings, one instance for the run. Every value is
// text. The keys of "Judge" are written back where they stand; every other line
// of the file stays as the clinic wrote it.
class Settings {
public:
    // Reads the settings file of the program folder.
    Settings();
    // Writes every value back.
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    static Settings &instance();
    // The instance that `instance()` returns; the program entry and tests set it.
    static void setInstance(Settings *s);

    void LoadSettings();
    // Throws std::runtime_error when the file cannot be written.
    void SaveSettings();

    // The file name: program file name without its extension (if any) + ".ini".
    static QString settingsFileName(const QString &programFileName);
    static QString LocalIPAddress();

    QString IniFileName;
    QString LocalAddress;

    QString ServerName;
    QString BranchCode;
    QString TmdSetting;
    QString DiscountAmount;
    QString PrintLeftMargin;
    QString DoctorName;
    QString PharmacistName;
    QString DynamicDnsDomain;
    QString LastLoginCode;
    QString StockDocLinesPerPage;
    QString PaperChoice;
    QString PrintOnSave;
    QString CompanyName;
    QString CompanyAddress;
    QString CompanyPhone;
    QString PictureTableNumber;

    // Set at every start by the main window; not in the file.
    QString FullHourMinutes;
    QString HalfHourMinutes;
    // Never assigned; the picture editor reads it.
    QString PictureFileName;

    // Secrets and built-in values moved out of the code, section [secrets]
    // would expose them; they sit in [database] and [defaults] of the same file.
    DatabaseSettings database;
    QString DefaultAdminPassword;
    QString DefaultDiscountPassword;
    QString CardResetPassword;
    QString DefaultCardPassword;
    // Seen at a login or a password change on this workstation: the admin's
    // password is no longer DefaultAdminPassword, so the login stops naming it.
    bool AdminPasswordChanged = false;

    // [program] hidden_functions=shown: what is hidden by default (the
    // navigation bar, the hidden menu items and side buttons, the buttons
    // hidden on screens) is shown, still under the operator's rights.
    bool ShowHiddenFunctions = false;
    // ShowHiddenFunctions of the settings in use; false when none are loaded.
    static bool hiddenFunctionsShown();

    // What is wrong with [database] engine, or with its port on PostgreSQL,
    // naming the file, the setting and the values it takes; empty when nothing
    // is. A wrong one would open another database than the clinic's.
    QString databaseProblem() const;

    // Left margin for a print: an empty value first becomes "1" (in the field).
    int printLeftMarginForPrint();

private:
    struct Key;
    static const Key *keys(int &count);
};
