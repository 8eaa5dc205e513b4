#include "core/spreadsheet/XlsReader.h"

#include "core/spreadsheet/ByteReader.h"
#include "core/spreadsheet/SharedStrings.h"
#include "core/spreadsheet/SpreadsheetError.h"
#include "core/spreadsheet/XlsContainer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// FreeXL crashes on some damaged files, so it runs in a child process that hands
// back the sheet's texts through a pipe; a crash there is only a damaged file here.

namespace {
enum Status : qint32 { Ok = 0, NotSheet = 1, Protected = 2, NoMemory = 3, CannotOpen = 4 };

constexpr int ChildTimeoutMs = 60000;

void putU32(QByteArray &b, quint32 v)
{
    b.append(reinterpret_cast<const char *>(&v), 4);
}

// Whether the selected sheet has a cell with a value in it.
bool holdsData(const void *h)
{
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(h, &rows, &columns) != FREEXL_OK) return false;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned int c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL) return true;
        }
    return false;
}

// The names of the sheets after the first that hold data.
QList<QByteArray> otherSheetsWithData(const void *h, unsigned int sheets)
{
    QList<QByteArray> names;
    for (unsigned short i = 1; i < sheets; ++i) {
        const char *name = nullptr;
        if (freexl_select_active_worksheet(h, i) != FREEXL_OK || !holdsData(h)) continue;
        names << (freexl_get_worksheet_name(h, i, &name) == FREEXL_OK && name ? QByteArray(name) : QByteArray::number(i + 1));
    }
    return names;
}

// Child side: sheet 0 as status, rows, columns, the other sheets holding data
// (a count, then length and name each), then (row, column, text) per filled cell.
QByteArray readSheet(const char *path)
{
    QByteArray out;
    const void *h = nullptr;
    qint32 status = Ok;
    unsigned int rows = 0;
    unsigned short columns = 0;
    unsigned int info = 0;
    const int rc = freexl_open(path, &h);
    if (rc != FREEXL_OK)
        status = rc == FREEXL_INSUFFICIENT_MEMORY ? NoMemory : rc == FREEXL_FILE_NOT_FOUND ? CannotOpen : NotSheet;
    else if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        status = Protected;
    else if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0
             || freexl_select_active_worksheet(h, 0) != FREEXL_OK
             || freexl_worksheet_dimensions(h, &rows, &columns) != FREEXL_OK)
        status = NotSheet;
    putU32(out, quint32(status));
    putU32(out, status == Ok ? rows : 0);
    putU32(out, status == Ok ? columns : 0);
    QByteArray cells;
    for (unsigned int r = 0; status == Ok && r < rows; ++r) {
        for (unsigned int c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
            QByteArray text;
            switch (v.type) {
            case FREEXL_CELL_INT: text = QByteArray::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = XlsReader::numberText(v.value.double_value).toUtf8(); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (v.value.text_value) text = QByteArray(v.value.text_value);
                break;
            default: continue;
            }
            putU32(cells, r);
            putU32(cells, c);
            putU32(cells, quint32(text.size()));
            cells += text;
        }
    }
    const QList<QByteArray> others = status == Ok ? otherSheetsWithData(h, info) : QList<QByteArray>();
    putU32(out, quint32(others.size()));
    for (const QByteArray &name : others) {
        putU32(out, quint32(name.size()));
        out += name;
    }
    out += cells;
    if (h) freexl_close(h);
    return out;
}

[[noreturn]] void childMain(int fd, const char *path)
{
    // The child is a copy of the program's memory (settings, passwords); a crash on a
    // damaged file must not leave it behind as a core dump.
    ::prctl(PR_SET_DUMPABLE, 0);
    const QByteArray out = readSheet(path);
    for (qsizetype at = 0; at < out.size();) {
        const ssize_t n = ::write(fd, out.constData() + at, size_t(out.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(2);
        at += n;
    }
    _exit(0);
}

enum class ChildEnd { Read, Crashed, TimedOut };

// Parent side: runs the child and collects what it wrote; nullopt when it
// failed, `end` telling how.
std::optional<QByteArray> runChild(const QByteArray &path, ChildEnd &end)
{
    end = ChildEnd::Crashed;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(fds[1], path.constData());
    }
    ::close(fds[1]);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    char buffer[65536];
    for (;;) {
        const qint64 left = ChildTimeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, n);
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) end = ChildEnd::TimedOut;
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    end = ChildEnd::Read;
    return out;
}

// FreeXL reads bare worksheet streams of BIFF2 to BIFF4, but a BIFF5 one only
// inside a compound file. Small writers (the program's string-rows export among
// them) write a bare worksheet with a BIFF5 start and records BIFF4 shares, so
// with a BIFF4 start it reads the same cells. BIFF8 stores texts differently
// and is left alone.
std::optional<QByteArray> bareBiff5AsBiff4(const QByteArray &bytes)
{
    const ByteReader in{bytes};
    const auto id = in.u16(0), length = in.u16(2), version = in.u16(4), type = in.u16(6);
    if (!id || *id != 0x0809 || !length || *length < 4 || !version || *version == 0x0600 || !type || *type != 0x0010)
        return std::nullopt;
    const char start[10] = {0x09, 0x04, 6, 0, 0, 0, 0x10, 0, 0, 0};
    return QByteArray(start, sizeof start) + bytes.mid(4 + *length);
}

// Why a file FreeXL found no sheet in cannot be read, as far as its first
// bytes tell.
QString notReadable(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.startsWith("PK\x03\x04"))
        return QStringLiteral("文件是Excel 2007以后的格式（.xlsx），不能直接导入：请在Excel或WPS中另存为"
                              "“Excel 97-2003 工作簿（.xls）”后再导入：%1").arg(fileName);
    if (XlsContainer::isContainer(bytes)) {
        if (!XlsContainer::workbookStream(bytes)) {
            if (XlsContainer::holdsNoWorkbook(bytes))
                return QStringLiteral("文件中没有Excel工作簿（可能是Word等其他程序的文件），无法导入：%1").arg(fileName);
            return QStringLiteral("文件已损坏（文件结构无法读取），无法导入：%1").arg(fileName);
        }
        return QStringLiteral("Excel文件中没有可以读取的工作表，或工作表已损坏：%1").arg(fileName);
    }
    const ByteReader in{bytes};
    const auto id = in.u16(0);
    if (!id || (*id != 0x0809 && *id != 0x0409 && *id != 0x0209 && *id != 0x0009))
        return QStringLiteral("不是Excel文件（.xls）：%1").arg(fileName);
    return QStringLiteral("Excel文件中没有可以读取的工作表，或工作表已损坏：%1").arg(fileName);
}

std::optional<quint32> u32At(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size()) return std::nullopt;
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
} // namespace

XlsReader::~XlsReader() = default;

void XlsReader::close()
{
    open_ = false;
    rows_ = columns_ = 0;
    cells_.clear();
    formulas_.clear();
    otherSheets_.clear();
}

void XlsReader::open(const QString &fileName)
{
    close();
    const QFileInfo info(fileName);
    if (!info.exists()) throw SpreadsheetError(QStringLiteral("文件不存在：%1").arg(fileName));
    if (!info.isFile()) throw SpreadsheetError(QStringLiteral("不是一个文件：%1").arg(fileName));

    QByteArray bytes;
    {
        QFile whole(fileName);
        if (!whole.open(QIODevice::ReadOnly))
            throw SpreadsheetError(QStringLiteral("无法打开文件 %1：%2").arg(fileName, whole.errorString()));
        bytes = whole.readAll();
    }
    const bool container = XlsContainer::isContainer(bytes);
    const std::optional<QByteArray> workbook = container ? XlsContainer::workbookStream(bytes) : std::nullopt;
    if (container && !workbook) throw SpreadsheetError(notReadable(bytes, fileName));

    // FreeXL reads some files only as a copy made readable to it.
    std::optional<QByteArray> copy;
    QHash<QString, QString> replaced; // what stands in the copy for a text FreeXL cannot read
    if (!container) {
        copy = bareBiff5AsBiff4(bytes);
    } else if (auto filled = SharedStrings::readable(*workbook)) {
        copy = XlsContainer::wrap(filled->workbook);
        if (copy) replaced = std::move(filled->placeholders);
    }
    QTemporaryFile readable;
    QString readFrom = fileName;
    if (copy) {
        if (!readable.open() || readable.write(*copy) != copy->size() || !readable.flush())
            throw SpreadsheetError(QStringLiteral("无法读取文件 %1：临时文件无法写入").arg(fileName));
        readFrom = readable.fileName();
    }
    ChildEnd end = ChildEnd::Crashed;
    const std::optional<QByteArray> sheet = runChild(QFile::encodeName(readFrom), end);
    if (!sheet && end == ChildEnd::TimedOut)
        throw SpreadsheetError(QStringLiteral("文件太大，%1秒内没有读完，无法导入：%2").arg(ChildTimeoutMs / 1000).arg(fileName));
    const QString damaged = QStringLiteral("文件已损坏，读取时出错：%1").arg(fileName);
    if (!sheet) throw SpreadsheetError(damaged);
    const auto status = u32At(*sheet, 0), rows = u32At(*sheet, 4), columns = u32At(*sheet, 8);
    if (!status || !rows || !columns) throw SpreadsheetError(damaged);
    switch (qint32(*status)) {
    case Ok: break;
    case Protected: throw SpreadsheetError(QStringLiteral("文件设有密码保护，无法读取：%1").arg(fileName));
    case NoMemory: throw SpreadsheetError(QStringLiteral("内存不足，无法读取文件：%1").arg(fileName));
    case CannotOpen: throw SpreadsheetError(QStringLiteral("无法打开文件：%1").arg(fileName));
    default: throw SpreadsheetError(notReadable(bytes, fileName));
    }
    qsizetype at = 12;
    const auto others = u32At(*sheet, at);
    if (!others) throw SpreadsheetError(damaged);
    at += 4;
    for (quint32 i = 0; i < *others; ++i) {
        const auto n = u32At(*sheet, at);
        if (!n || at + 4 + qsizetype(*n) > sheet->size()) throw SpreadsheetError(damaged);
        otherSheets_ << QString::fromUtf8(sheet->constData() + at + 4, *n);
        at += 4 + qsizetype(*n);
    }
    while (at < sheet->size()) {
        const auto r = u32At(*sheet, at), c = u32At(*sheet, at + 4), n = u32At(*sheet, at + 8);
        if (!r || !c || !n || at + 12 + qsizetype(*n) > sheet->size()) throw SpreadsheetError(damaged);
        QString text = QString::fromUtf8(sheet->constData() + at + 12, *n);
        at += 12 + qsizetype(*n);
        if (const auto was = replaced.constFind(text); was != replaced.constEnd()) text = *was;
        if (text.isEmpty()) continue;
        cells_.insert(FormulaResults::key(int(*r), int(*c)), text);
    }
    rows_ = int(std::min<quint32>(*rows, 1u << 30));
    columns_ = int(std::min<quint32>(*columns, 0xFFFF));
    formulas_ = FormulaResults::read(bytes);
    open_ = true;
}

QString XlsReader::numberText(double value)
{
    if (!std::isfinite(value)) return QString();
    // Codes and phone numbers are stored as numbers; they must come back digit for digit.
    if (value == std::floor(value) && std::fabs(value) < 1e18) return QString::number(qint64(value));
    // Fifteen digits, as the spreadsheet program keeps, written out as a
    // decimal: a price of 0.00001 is quoted as the cell shows it, not "1e-05".
    const QString digits = QString::number(value, 'g', 15);
    if (!digits.contains(u'e')) return digits;
    return QString::number(digits.toDouble(), 'f', QLocale::FloatingPointShortest);
}

QString XlsReader::cell(int column, int row) const
{
    if (!open_ || row < 0 || column < 0 || row >= rows_ || column >= columns_) return QString();
    const quint32 key = FormulaResults::key(row, column);
    const auto found = cells_.constFind(key);
    if (found != cells_.constEnd()) return *found;
    // FreeXL keeps no formula results; the stored result is read separately.
    return formulas_.value(key).text;
}

QString XlsReader::text(int column, int row) const
{
    if (open_ && !cells_.contains(FormulaResults::key(row, column))) {
        const auto f = formulas_.constFind(FormulaResults::key(row, column));
        if (f != formulas_.constEnd() && f->kind == FormulaResults::Result::Error)
            throw SpreadsheetError(QStringLiteral("表格%1的公式结果是错误值%2，请改正表格后重新导入（本次没有导入任何行）。")
                                       .arg(place(column, row), f->text));
        if (f != formulas_.constEnd() && f->kind == FormulaResults::Result::Number && f->text == u"0")
            throw SpreadsheetError(QStringLiteral("表格%1是公式，文件中存的结果是0而不是文字（表格保存前可能没有计算公式）。"
                                                  "请在Excel或WPS中打开表格，重新计算后保存，或把公式粘贴为数值后保存，"
                                                  "再重新导入（本次没有导入任何行）。")
                                       .arg(place(column, row)));
    }
    return cell(column, row);
}

QString XlsReader::place(int column, int row) const
{
    const QString at = QStringLiteral("第%1行第%2列").arg(row + 1).arg(column + 1);
    const QString title = cells_.value(FormulaResults::key(0, column)).trimmed();
    return title.isEmpty() ? at : at + QStringLiteral("（%1）").arg(title);
}

QString XlsReader::otherSheetsNote() const
{
    if (otherSheets_.isEmpty()) return QString();
    QStringList named;
    for (const QString &name : otherSheets_) named << QStringLiteral("“%1”").arg(name);
    return QStringLiteral("只读取了第一个工作表：工作表%1中的数据没有导入。要导入它们，请把它们移到第一个工作表中。")
        .arg(named.join(u'、'));
}
