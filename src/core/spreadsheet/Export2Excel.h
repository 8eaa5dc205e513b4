#pragma once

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
    // The last SaveRows replaced characters GBK lacks (see SheetText::encode).
    bool replacedCharacters() const { return replaced_; }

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
    bool replaced_ = false;
};

// Writes `rows` to `fileName` as given (no extension added, nothing shown);
// errors pass to the caller. True when characters GBK lacks were replaced.
bool ExportRowsToXls(const TRowDatas &rows, const QString &fileName);
