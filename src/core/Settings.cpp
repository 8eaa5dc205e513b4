/*
 * Loads the settings from an INI file into the fields of a Settings object and writes part of them
 * back when it is destroyed. One key table ties the [Judge] keys to fields and defaults, and
 * loading and saving both walk it. The [database], [defaults] and [program] values are read one by
 * one, and of these only admin_password_changed is written back. Code elsewhere reaches the object
 * through instance(), once setInstance has registered it.
 */
#include "core/Settings.h"

#include "core/IniFile.h"
#include "core/ProgramFolder.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>

namespace {
Settings *g_settings = nullptr;
const QString kSection = QStringLiteral("Judge");
const QString kDatabase = QStringLiteral("database");
const QString kDefaults = QStringLiteral("defaults");
const QString kProgram = QStringLiteral("program");
const QString kAdminPasswordChanged = QStringLiteral("admin_password_changed");
}

// The member pointer lets one loop read or write the fields; a new [Judge] setting needs just a
// row in the table. Names are read as Latin-1, defaults as UTF-8 because some are Chinese.
struct Settings::Key {
    const char *name;
    QString Settings::*field;
    const char *def;
};

const Settings::Key *Settings::keys(int &count)
{
    static const Key table[] = {
        {"server_name", &Settings::ServerName, "127.0.0.1"},
        {"strfd", &Settings::BranchCode, "01"},
        {"strtmd", &Settings::TmdSetting, "255"},
        {"stryfje", &Settings::DiscountAmount, "0"},
        {"strleft", &Settings::PrintLeftMargin, "20"},
        {"strysxm", &Settings::DoctorName, ""},
        {"strpysxm", &Settings::PharmacistName, ""},
        {"strfsk", &Settings::DynamicDnsDomain, ""},
        {"strjczy", &Settings::LastLoginCode, "admin"},
        {"strdyhs", &Settings::StockDocLinesPerPage, "10"},
        {"strdyxz", &Settings::PaperChoice, "2"},
        {"str_savedy", &Settings::PrintOnSave, "是"},
        {"s_gsmc", &Settings::CompanyName, "请填写公司名称"},
        {"s_gsdz", &Settings::CompanyAddress, ""},
        {"s_gsdh", &Settings::CompanyPhone, ""},
        {"ss_sjkbh", &Settings::PictureTableNumber, "1"},
    };
    count = int(std::size(table));
    return table;
}

Settings::Settings()
{
    // The file name must stand before LoadSettings uses it, and ProgramFolder::setPath must have
    // run earlier to have an effect here.
    IniFileName = ProgramFolder::file(settingsFileName(ProgramFolder::programFileName()));
    LocalAddress = LocalIPAddress();
    LoadSettings();
}

// An exception leaving a destructor would end the process, so a failed save is dropped. The global
// pointer is cleared only if it still points here, so destroying a second object does not
// unregister the current one.
Settings::~Settings()
{
    try {
        SaveSettings();
    } catch (...) {
        // Nothing left to tell at the very end of the run.
    }
    if (g_settings == this) g_settings = nullptr;
}

// Can be asked before any object is registered and then answers false, whereas instance() requires
// one.
bool Settings::hiddenFunctionsShown()
{
    return g_settings && g_settings->ShowHiddenFunctions;
}

Settings &Settings::instance()
{
    Q_ASSERT(g_settings);
    return *g_settings;
}

// The pointer is not owned: nothing here deletes the object, which unregisters itself when
// destroyed.
void Settings::setInstance(Settings *s)
{
    g_settings = s;
}

QString Settings::settingsFileName(const QString &programFileName)
{
    const QFileInfo fi(programFileName);
    const QString name = fi.fileName();
    // A dot in first place does not count as the start of an extension: "velmora.exe" and
    // "velmora" both give "velmora.ini", but ".app" gives ".app.ini".
    const int dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

void Settings::LoadSettings()
{
    IniFile ini;
    ini.load(IniFileName);
    int n = 0;
    const Key *k = keys(n);
    for (int i = 0; i < n; ++i)
        this->*k[i].field = ini.value(kSection, QString::fromLatin1(k[i].name), QString::fromUtf8(k[i].def));

    DatabaseSettings d;
    database.engine = ini.value(kDatabase, QStringLiteral("engine"), d.engine).trimmed();
    // Only plain digits: what a typist meant by anything else is no guess to make.
    const QString port = ini.value(kDatabase, QStringLiteral("port"), QString::number(d.port)).trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // Five digits at most keep toInt within range. A port that cannot be used becomes 0 and its
    // text is kept for the message: "5432" gives 5432, while "54a" and "70000" give 0 with
    // portText "54a" and "70000".
    database.port = digits.match(port).hasMatch() ? port.toInt() : 0;
    if (database.port > 65535) database.port = 0;
    database.portText = database.port ? QString() : port;
    database.name = ini.value(kDatabase, QStringLiteral("name"), d.name);
    database.user = ini.value(kDatabase, QStringLiteral("user"), d.user);
    database.password = ini.value(kDatabase, QStringLiteral("password"), d.password);

    DefaultAdminPassword = ini.value(kDefaults, QStringLiteral("admin_password"), QStringLiteral("1"));
    DefaultDiscountPassword = ini.value(kDefaults, QStringLiteral("discount_password"), QStringLiteral("123"));
    CardResetPassword = ini.value(kDefaults, QStringLiteral("card_reset_password"), QStringLiteral("418052"));
    DefaultCardPassword = ini.value(kDefaults, QStringLiteral("card_password"), QStringLiteral(""));

    // Only the word "shown", in any case, turns them on; a missing key leaves them hidden.
    ShowHiddenFunctions = ini.value(kProgram, QStringLiteral("hidden_functions"), QString())
                              .trimmed()
                              .compare(QLatin1String("shown"), Qt::CaseInsensitive) == 0;
    AdminPasswordChanged = ini.value(kDefaults, kAdminPasswordChanged, QStringLiteral("0")).trimmed() == u'1';
}

// The file is read again first, so changes made to other keys during the run survive, while the
// [Judge] keys of the table are overwritten with the values in memory.
void Settings::SaveSettings()
{
    IniFile ini;
    ini.load(IniFileName); // every line but the keys below stays as it stands
    QList<QPair<QString, QString>> entries;
    int n = 0;
    const Key *k = keys(n);
    for (int i = 0; i < n; ++i) {
        QString v = this->*k[i].field;
        // A line break inside a value would split its entry in the file, so it becomes a blank.
        v.replace(u'\n', u' ').replace(u'\r', u' ');
        entries.append({QString::fromLatin1(k[i].name), v});
    }
    ini.writeSection(kSection, entries);
    // The flag is written if the file already has the key or the password was changed; otherwise
    // the file does not gain the key.
    bool known = false;
    ini.value(kDefaults, kAdminPasswordChanged, QString(), &known);
    if (known || AdminPasswordChanged)
        ini.setValue(kDefaults, kAdminPasswordChanged, AdminPasswordChanged ? QStringLiteral("1") : QStringLiteral("0"));
    ini.save(IniFileName);
}

// Returns the text to show the user, or an empty string when engine and port are usable. The port
// is checked for PostgreSQL only.
QString Settings::databaseProblem() const
{
    const QString where = QStringLiteral("设置文件 %1 的 [database] 中").arg(IniFileName);
    if (!database.isSqlite() && !database.isPostgres())
        return QStringLiteral("%1 engine=%2 不对：只能是 sqlite（一台电脑）或 postgresql（多台电脑共用）。")
            .arg(where, database.engine);
    if (database.isPostgres() && (database.port < 1 || database.port > 65535))
        return QStringLiteral("%1 port=%2 不是端口号：应为 1 到 65535 的整数。")
            .arg(where, database.port ? QString::number(database.port) : database.portText);
    return {};
}

// An empty setting is replaced by "1" in the field itself, so the next save stores it. Text that
// is no number also prints with 1 but stays as typed.
int Settings::printLeftMarginForPrint()
{
    if (PrintLeftMargin.isEmpty()) PrintLeftMargin = QStringLiteral("1");
    bool ok = false;
    const int v = PrintLeftMargin.trimmed().toInt(&ok);
    return ok ? v : 1;
}

// Returns the last IPv4 address listed for this computer's own name, or an empty string when the
// name or its lookup fails. The lookup blocks, and the constructor waits for it.
QString Settings::LocalIPAddress()
{
    const QString host = QHostInfo::localHostName().left(64);
    if (host.isEmpty()) return {};
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError) return {};
    QString last;
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) last = a.toString();
    return last;
}
