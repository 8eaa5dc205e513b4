/*
 * Checks how Settings loads velmora.ini from the program folder and writes it back. The tests
 * share one path: a temporary program folder stands in for the real one, raw bytes are put into
 * the file, a Settings object reads them, and its destructor saves. The results are then read from
 * disk, as raw bytes or through IniFile. Order matters: the folder must exist before Settings is
 * built, and the file shows the saved state only after the inner scope has closed or SaveSettings
 * has run.
 */
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "support/DbFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Opened without the Text flag, so CRLF endings arrive unchanged. A file that cannot be opened
// gives an empty array, which the comparisons in the callers then report.
QByteArray fileBytes(const QString &f)
{
    QFile file(f);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Truncate drops what an earlier save left. The QFile closes on return, so the bytes are on disk
// before the caller builds a Settings.
void writeAll(const QString &f, const QByteArray &bytes)
{
    QFile file(f);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

} // namespace

TEST(Settings, FileNameDropsOnlyTheExtension)
{
    EXPECT_EQ(Settings::settingsFileName(QStringLiteral("clinic.exe")), QStringLiteral("clinic.ini"));
    EXPECT_EQ(Settings::settingsFileName(QStringLiteral("velmora")), QStringLiteral("velmora.ini"));
    // Only the part after the last dot goes: "my.clinic.bin" keeps "my.clinic".
    EXPECT_EQ(Settings::settingsFileName(QStringLiteral("my.clinic.bin")), QStringLiteral("my.clinic.ini"));
}

TEST(Settings, MissingFileGivesDefaultsAndSaveWritesAllKeysInOrder)
{
    TempProgramFolder folder;
    {
        Settings s;
        EXPECT_EQ(s.IniFileName, folder.file(QStringLiteral("velmora.ini")));
        EXPECT_EQ(s.ServerName, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(s.PrintLeftMargin, QStringLiteral("20"));
        EXPECT_EQ(s.StockDocLinesPerPage, QStringLiteral("10"));
        EXPECT_EQ(s.PrintOnSave, QStringLiteral("是"));
        EXPECT_EQ(s.CompanyName, QStringLiteral("请填写公司名称"));
        EXPECT_TRUE(s.DoctorName.isEmpty());
        // Differs from the default 10, so finding 200 in the file proves that the save takes the
        // field's current value.
        s.StockDocLinesPerPage = QStringLiteral("200");
    } // the destructor saves
    const QString text = QString::fromUtf8(fileBytes(folder.file(QStringLiteral("velmora.ini"))));
    const QStringList keys = {"server_name", "strfd", "strtmd", "stryfje", "strleft", "strysxm", "strpysxm", "strfsk",
                              "strjczy", "strdyhs", "strdyxz", "str_savedy", "s_gsmc", "s_gsdz", "s_gsdh", "ss_sjkbh"};
    // The newline after the header also lets the search below find the first key, since it looks
    // for a line break before each name.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Judge]\n")));
    // Starting at -1 makes a missing key fail even in first place: indexOf gives -1 for it, and -1
    // is not greater than -1.
    int last = -1;
    for (const QString &k : keys) {
        const int at = text.indexOf(u'\n' + k + u'=');
        EXPECT_GT(at, last) << k.toStdString();
        last = at;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("strdyhs=200\n")));
}

TEST(Settings, ReadsSectionCaseInsensitivelyKeepsEmptyValuesAndOtherSections)
{
    TempProgramFolder folder;
    const QString ini = folder.file(QStringLiteral("velmora.ini"));
    // The header is in capitals, strleft is present but empty, and strysxm appears twice; the
    // checks below expect the first copy to win.
    writeAll(ini, "[other]\nx=1\n\n[JUDGE]\nserver_name=db1\nstrleft=\nstrysxm=张医生\nstrysxm=second\n"
                  "[database]\nengine=postgresql\nport=5999\npassword=secret\n");
    {
        Settings s;
        EXPECT_EQ(s.ServerName, QStringLiteral("db1"));
        EXPECT_EQ(s.PrintLeftMargin, QString()); // an empty value stays empty
        // Asking for the margin turns the empty text into 1 and stores "1" back in the field, so
        // the check for an empty value has to come before this call.
        EXPECT_EQ(s.printLeftMarginForPrint(), 1);
        EXPECT_EQ(s.PrintLeftMargin, QStringLiteral("1"));
        EXPECT_EQ(s.DoctorName, QStringLiteral("张医生"));
        EXPECT_EQ(s.BranchCode, QStringLiteral("01"));
        EXPECT_TRUE(s.database.isPostgres());
        EXPECT_EQ(s.database.port, 5999);
        EXPECT_EQ(s.database.password, QStringLiteral("secret"));
        s.SaveSettings();
    }
    IniFile back;
    ASSERT_TRUE(back.load(ini));
    EXPECT_EQ(back.value(QStringLiteral("other"), QStringLiteral("x"), QString()), QStringLiteral("1"));
    EXPECT_EQ(back.value(QStringLiteral("database"), QStringLiteral("engine"), QString()), QStringLiteral("postgresql"));
    EXPECT_EQ(back.value(QStringLiteral("database"), QStringLiteral("password"), QString()), QStringLiteral("secret"));
    // The save rewrites the header in the program's own spelling, where loading accepted either
    // case.
    EXPECT_TRUE(QString::fromUtf8(fileBytes(ini)).contains(QStringLiteral("[Judge]")));
    EXPECT_FALSE(QString::fromUtf8(fileBytes(ini)).contains(QStringLiteral("[JUDGE]")));
}

// Written back, the file keeps what the clinic wrote: the lines before the
// first section, comments, blank lines and keys the program does not know
// stay where they stand, a second copy of a key too; the program's own keys
// change in place, and those it lacked follow the section's last key.
TEST(Settings, SavingKeepsEveryLineTheProgramDoesNotOwnInItsPlace)
{
    TempProgramFolder folder;
    const QString ini = folder.file(QStringLiteral("velmora.ini"));
    // The first line ends in CRLF and the others in LF. The saved text must begin with these same
    // bytes, so the save may not even out mixed endings.
    const QByteArray head = "; workstation 2 at the front desk\r\n"
                            "\n"
                            "[database]\n"
                            "; the server in the back office\n"
                            "engine = postgresql\n"
                            "port=10320\n"
                            "\n";
    writeAll(ini, head +
                      "[judge]\n"
                      "# printed on every receipt\n"
                      "s_gsmc = 康复推拿中心\n"
                      "front_printer=EPSON\n"
                      "server_name=db1\n"
                      "server_name=db2\n"
                      "not a key\n"
                      "; the last line\n");
    {
        Settings s;
        EXPECT_EQ(s.ServerName, QStringLiteral("db1"));
        EXPECT_EQ(s.CompanyName, QStringLiteral("康复推拿中心"));
        // Changes the first server_name only; the second copy, db2, must survive in the tail.
        s.ServerName = QStringLiteral("192.168.1.5");
    }
    const QString text = QString::fromUtf8(fileBytes(ini));
    // s_gsmc is left out because the file already has it, so it is not among the added keys.
    const QStringList judge = {"server_name", "strfd", "strtmd", "stryfje", "strleft", "strysxm", "strpysxm", "strfsk",
                               "strjczy", "strdyhs", "strdyxz", "str_savedy", "s_gsdz", "s_gsdh", "ss_sjkbh"};
    const QString expected = QString::fromUtf8(head) +
                             QStringLiteral("[Judge]\n"
                                            "# printed on every receipt\n"
                                            "s_gsmc = 康复推拿中心\n"
                                            "front_printer=EPSON\n"
                                            "server_name=192.168.1.5\n");
    EXPECT_TRUE(text.startsWith(expected)) << text.toStdString();
    // The keys it lacked follow, in the order of the table, then the rest as it was.
    const QString tail = QStringLiteral("server_name=db2\nnot a key\n; the last line\n");
    EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
    // What lies between the known start and the known tail is just the added lines. The slice
    // means something only if both checks above passed.
    const QString between = text.mid(expected.size(), text.size() - expected.size() - tail.size());
    QStringList keys;
    for (const QString &line : between.split(u'\n', Qt::SkipEmptyParts)) keys << line.section(u'=', 0, 0);
    // mid(1) skips server_name, which was changed in place, leaving the 14 keys that had to be
    // added.
    EXPECT_EQ(keys, judge.mid(1)) << between.toStdString();

    // Saved again, nothing moves.
    {
        // Loading and destroying without a change still runs the save.
        Settings s;
    }
    EXPECT_EQ(QString::fromUtf8(fileBytes(ini)), text);
}

// A file written by a Windows editor: CRLF endings, and comments and values in
// the local code page (GBK), not UTF-8. Every line the program does not
// change keeps its bytes; the lines it writes end as the file's lines do.
TEST(Settings, SavingKeepsTheBytesOfAFileInAnotherEncodingAndItsLineEnds)
{
    TempProgramFolder folder;
    const QString ini = folder.file(QStringLiteral("velmora.ini"));
    // The s_gsmc value is not valid UTF-8, so decoding and writing it again would change its
    // bytes. Its line can stay the same only if the save reuses the original bytes of an unchanged
    // value.
    const QByteArray head = "; \xc7\xb0\xcc\xa8\xb5\xe7\xc4\xd4\r\n" // "前台电脑" in GBK
                            "[Judge]\r\n"
                            "; \xb4\xf2\xd3\xa1\xbb\xfa \xbb\xb9\xd3\xc3\xbe\xc9\xb5\xc4\r\n"
                            "s_gsmc=\xbf\xb5\xb8\xb4\xcd\xc6\xc4\xc3\r\n"; // a value the program owns, kept unchanged
    // Another section follows directly, so the added keys must go in before its header.
    const QByteArray tail = "[database]\r\n"
                            "engine=sqlite\r\n"
                            "; \xca\xfd\xbe\xdd\xbf\xe2\r\n";
    writeAll(ini, head + "server_name=db1\r\n" + tail);
    {
        Settings s;
        EXPECT_EQ(s.ServerName, QStringLiteral("db1"));
        s.ServerName = QStringLiteral("192.168.1.5");
    }
    // Compared as bytes, because decoding to QString would replace the GBK sequences and hide a
    // difference.
    const QByteArray saved = fileBytes(ini);
    EXPECT_TRUE(saved.startsWith(head + "server_name=192.168.1.5\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(tail)) << saved.toStdString();
    // Equal counts mean that no line ends in a bare LF.
    EXPECT_EQ(saved.count("\r\n"), saved.count('\n')) << saved.toStdString();
    // strfd was not in the file, so this shows an added line with CRLF both before and after it.
    EXPECT_TRUE(saved.contains("\r\nstrfd=01\r\n")) << saved.toStdString();

    // Saved again, nothing moves.
    {
        Settings s;
    }
    EXPECT_EQ(fileBytes(ini), saved);
}

TEST(Settings, OddFilesLoadWithoutCrashing)
{
    TempProgramFolder folder;
    const QString ini = folder.file(QStringLiteral("velmora.ini"));
    // The literal is split after \x80 because the "b" of "bad" would otherwise be read as another
    // hex digit. The case with NUL bytes passes its length, 3 + 6 = 9, since a plain C string
    // would end at the first NUL.
    const QByteArray cases[] = {
        QByteArray("no section at all\nserver_name=x\n"),
        QByteArray("[judge]\nserver_name=\xff\xfe\x80" "bad\nstrfd\n=novalue\n"),
        QByteArray("[judge]\nstrtmd=") + QByteArray(1 << 20, 'a') + "\n",
        QByteArray("\0\0\0[judge", 9),
        QByteArray("[database]\nport=notanumber\n"),
    };
    for (const QByteArray &bytes : cases) {
        // Replaces what the previous round's Settings saved when it went out of scope.
        writeAll(ini, bytes);
        Settings s;
        EXPECT_FALSE(s.StockDocLinesPerPage.isEmpty());
        // A port that is not a number loads as 0, while a missing one gets the default 10320, so
        // the two stay distinguishable.
        EXPECT_EQ(s.database.port, bytes.contains("port=notanumber") ? 0 : 10320); // named at the start
        EXPECT_NO_THROW(s.SaveSettings());
    }
}

TEST(Settings, LocalAddressIsEmptyOrDotted)
{
    const QString a = Settings::LocalIPAddress();
    // An empty result is accepted, as a machine may have no network address. Otherwise only the
    // three dots of an IPv4 address are checked, not the numbers.
    EXPECT_TRUE(a.isEmpty() || a.count(u'.') == 3) << a.toStdString();
}
