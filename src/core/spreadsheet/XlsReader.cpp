#include "core/spreadsheet/XlsReader.h"

#include "core/spreadsheet/SpreadsheetError.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <freexl.h>

XlsReader::~XlsReader()
{
    close();
}

void XlsReader::close()
{
    if (handle_) freexl_close(handle_);
    handle_ = nullptr;
    rows_ = columns_ = 0;
    formulas_.clear();
}

void XlsReader::open(const QString &fileName)
{
    close();
    const QFileInfo info(fileName);
    if (!info.exists()) throw SpreadsheetError(QStringLiteral("文件不存在：%1").arg(fileName));
    if (!info.isFile()) throw SpreadsheetError(QStringLiteral("不是一个文件：%1").arg(fileName));
    {
        QFile probe(fileName);
        if (!probe.open(QIODevice::ReadOnly))
            throw SpreadsheetError(QStringLiteral("无法打开文件 %1：%2").arg(fileName, probe.errorString()));
    }

    const QByteArray path = QFile::encodeName(fileName);
    const void *h = nullptr;
    const int rc = freexl_open(path.constData(), &h);
    auto fail = [&](const QString &text) {
        if (h) freexl_close(h);
        throw SpreadsheetError(text);
    };
    const QString notSheet = QStringLiteral("不是有效的Excel文件（.xls），或文件已损坏：%1").arg(fileName);
    if (rc != FREEXL_OK) {
        if (rc == FREEXL_FILE_NOT_FOUND) fail(QStringLiteral("无法打开文件：%1").arg(fileName));
        if (rc == FREEXL_INSUFFICIENT_MEMORY) fail(QStringLiteral("内存不足，无法读取文件：%1").arg(fileName));
        fail(notSheet);
    }
    unsigned int value = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK && value == FREEXL_BIFF_OBFUSCATED)
        fail(QStringLiteral("文件设有密码保护，无法读取：%1").arg(fileName));
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &value) != FREEXL_OK || value == 0) fail(notSheet);
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK) fail(notSheet);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(h, &rows, &columns) != FREEXL_OK) fail(notSheet);
    handle_ = h;
    rows_ = int(std::min<unsigned int>(rows, 1u << 30));
    columns_ = columns;
    QFile whole(fileName);
    if (whole.open(QIODevice::ReadOnly)) formulas_ = FormulaResults::read(whole.readAll());
}

QString XlsReader::numberText(double value)
{
    if (!std::isfinite(value)) return QString();
    // Codes and phone numbers are stored as numbers; they must come back digit for digit.
    if (value == std::floor(value) && std::fabs(value) < 1e18) return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString XlsReader::cell(int column, int row) const
{
    if (!handle_ || row < 0 || column < 0 || row >= rows_ || column >= columns_) return QString();
    FreeXL_CellValue v;
    if (freexl_get_cell_value(handle_, unsigned(row), unsigned(column), &v) != FREEXL_OK) v.type = FREEXL_CELL_NULL;
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return numberText(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(v.value.text_value);
    default:
        // FreeXL keeps no formula results; the stored result is read separately.
        return formulas_.value(FormulaResults::key(row, column));
    }
}
