#pragma once

#include "core/spreadsheet/SheetText.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// Rows of texts, one list per sheet row; rows may differ in length.
using TColDatas = QStringList;
using TRowDatas = QList<TColDatas>;

// Writes a table of texts as a minimal worksheet of text and blank cells.
class TExport2Excel {
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 65536;
    static constexpr int MaxText = 255;

    // Replaces `fileName` with the rows; throws SpreadsheetError when the file
    // cannot be written or the rows do not fit a sheet (no partial file is left).
    void SaveRows(const TRowDatas &rows, const QString &fileName);
    // What the last SaveRows changed in its texts (see SheetText::encode).
    const SheetText::Changes &changes() const { return changes_; }

private:
    void WriteRows();
    void WriteBofRecord();
    void WriteCodePageRecord();
    void WriteLabelCell(const QString &text);
    void WriteBlankCell();
    void WriteEofRecord();
    void put(const QByteArray &bytes);

    quint16 col_ = 0;
    quint16 row_ = 0;
    QFile *stream_ = nullptr;
    TRowDatas rows_;
    SheetText::Changes changes_;
};

// Writes `rows` to `fileName` as given (no extension added, nothing shown);
// errors pass to the caller. Returns what it changed in the texts.
SheetText::Changes ExportRowsToXls(const TRowDatas &rows, const QString &fileName);
