#include "support/LibreOfficePeer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QHash>
#include <QUrl>
#include <memory>

QString LibreOfficePeer::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

namespace {
// A private profile per test process: parallel runs must not share one. A
// conversion that leaves no file gets one more try with a new profile, since a
// half-made profile fails every conversion after it.
std::unique_ptr<QTemporaryDir> &profile()
{
    static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    return dir;
}

// Several LibreOffice processes starting at once (the parallel tests of one run)
// now and then end at once without a file, so the tests of one build folder
// convert one at a time. Runs of other build folders on the same machine keep
// their own turn: a machine-wide queue of conversions that take seconds each
// would outlast the tests' time limit on a busy machine.
class OneAtATime {
public:
    OneAtATime()
        : lock_(QDir(QDir::tempPath())
                    .filePath(QStringLiteral("velmora-soffice-%1.lock")
                                  .arg(qHash(QCoreApplication::applicationDirPath()), 0, 16)))
    {
        lock_.setStaleLockTime(0); // only a dead holder's lock is stale, however long a conversion takes
        // Within the tests' time limit (600 s): on a busy machine a conversion
        // takes half a minute, and a run has about ten of them.
        held_ = lock_.tryLock(540000);
    }
    bool held() const { return held_; }

private:
    QLockFile lock_;
    bool held_ = false;
};

// LibreOffice takes seconds of CPU to start, and a run of scripts/test runs the
// suite four times over the same files. With VELMORA_PEER_CACHE naming a folder,
// a conversion of the very same bytes by the very same LibreOffice is answered
// from there; any change to the file we wrote still goes to LibreOffice.
QString cachedConversion(const QString &file, const QStringList &options, const QString &extension)
{
    const QString dir = qEnvironmentVariable("VELMORA_PEER_CACHE");
    QFile in(file);
    if (dir.isEmpty() || !in.open(QIODevice::ReadOnly)) return QString();
    const QFileInfo soffice(QFileInfo(LibreOfficePeer::program()).canonicalFilePath());
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(soffice.filePath().toUtf8() + ' ' + QByteArray::number(soffice.lastModified().toMSecsSinceEpoch()));
    for (const QString &o : options) h.addData(o.toUtf8() + '\n');
    h.addData(QFileInfo(file).fileName().toUtf8() + '\n');
    h.addData(in.readAll());
    return QDir(dir).filePath(QString::fromLatin1(h.result().toHex()) + u'.' + extension);
}

bool fromCache(const QString &cached, const QString &out)
{
    if (cached.isEmpty() || !QFileInfo::exists(cached)) return false;
    QFile::remove(out);
    return QFile::copy(cached, out);
}

void toCache(const QString &out, const QString &cached)
{
    if (cached.isEmpty()) return;
    QDir().mkpath(QFileInfo(cached).absolutePath());
    const QString part = cached + QStringLiteral(".part");
    QFile::remove(part);
    if (QFile::copy(out, part) && !QFile::rename(part, cached)) QFile::remove(part);
}

bool runOnce(const QStringList &args)
{
    QProcess p;
    p.start(LibreOfficePeer::program(), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return true;
}
} // namespace

QString LibreOfficePeer::convert(const QString &file, const QString &to, const QString &extension, const QString &outDir,
                                 const QString &inFilter)
{
    const QString out = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + u'.' + extension);
    const QString cached = cachedConversion(file, {to, extension, inFilter}, extension);
    if (QFileInfo(out) != QFileInfo(file) && fromCache(cached, out)) return out;
    OneAtATime lock;
    if (!lock.held()) return QString();
    // A file left from an earlier run must not pass for this conversion's.
    if (QFileInfo(out) != QFileInfo(file)) QFile::remove(out);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) profile() = std::make_unique<QTemporaryDir>();
        QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile()->path()).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--norestore")};
        if (!inFilter.isEmpty()) args << QStringLiteral("--infilter=") + inFilter;
        args << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir") << outDir << file;
        if (runOnce(args) && QFileInfo::exists(out)) {
            toCache(out, cached);
            return out;
        }
    }
    return QString();
}

QStringList LibreOfficePeer::csvLines(const QString &file, const QString &outDir)
{
    const QString csv = convert(file, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"),
                                outDir);
    QFile f(csv);
    if (csv.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString &l : lines) l.remove(u'\r');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString LibreOfficePeer::xlsOfTables(const QString &outDir, const QString &name, const QStringList &tables)
{
    QString body;
    for (qsizetype i = 0; i < tables.size(); ++i)
        body += QStringLiteral("<table:table table:name=\"%1\">%2</table:table>").arg(i == 0 ? QStringLiteral("s") : QStringLiteral("s%1").arg(i + 1), tables[i]);
    QFile fods(QDir(outDir).filePath(name + QStringLiteral(".fods")));
    if (!fods.open(QIODevice::WriteOnly)) return QString();
    fods.write(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" office:version=\"1.3\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:automatic-styles>"
        "<number:date-style style:name=\"N1\"><number:year number:style=\"long\"/><number:text>-</number:text>"
        "<number:month number:style=\"long\"/><number:text>-</number:text><number:day number:style=\"long\"/>"
        "</number:date-style><style:style style:name=\"date\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>"
        "</office:automatic-styles><office:body><office:spreadsheet>"
        "%1</office:spreadsheet></office:body></office:document>").arg(body).toUtf8());
    fods.close();
    return convert(fods.fileName(), QStringLiteral("xls:MS Excel 97"), QStringLiteral("xls"), outDir);
}

QString LibreOfficePeer::row(const QStringList &cells)
{
    return QStringLiteral("<table:table-row>") + cells.join(QString()) + QStringLiteral("</table:table-row>");
}

QString LibreOfficePeer::cell(const QString &t)
{
    if (t.isNull()) return QStringLiteral("<table:table-cell/>");
    if (t.isEmpty()) return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p/></table:table-cell>");
    bool number = false;
    t.toDouble(&number);
    if (number)
        return QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\"><text:p>%1</text:p></table:table-cell>").arg(t);
    return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>").arg(t.toHtmlEscaped());
}

QString LibreOfficePeer::dateCell(const QString &day)
{
    return QStringLiteral("<table:table-cell table:style-name=\"date\" office:value-type=\"date\" office:date-value=\"%1\"/>").arg(day);
}

QString LibreOfficePeer::formulaCell(const QString &formula, const QString &stored)
{
    const QString f = QStringLiteral("of:") + formula.toHtmlEscaped();
    if (stored.isNull()) return QStringLiteral("<table:table-cell table:formula=\"%1\"/>").arg(f);
    return QStringLiteral("<table:table-cell table:formula=\"%1\" office:value-type=\"string\" office:string-value=\"%2\"/>")
        .arg(f, stored.toHtmlEscaped());
}

QString LibreOfficePeer::textFormula(const char *formula, const char *result, bool calculated)
{
    return formulaCell(QString::fromUtf8(formula), calculated ? QString() : QString::fromUtf8(result));
}
