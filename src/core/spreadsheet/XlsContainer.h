#pragma once

#include <QByteArray>
#include <optional>

// The compound-file ("OLE") container of BIFF5/8 workbooks.
namespace XlsContainer {
bool isContainer(const QByteArray &file);
// The "Workbook" (or "Book") stream; nullopt when the container is damaged in any
// way a reader could trip over (chains, sizes, directory names).
std::optional<QByteArray> workbookStream(const QByteArray &file);
// A sound container without a workbook: another program's file (Word's).
bool holdsNoWorkbook(const QByteArray &file);
// A container holding `workbook` as its one stream; nullopt only for a stream
// beyond a container's 4 GB.
std::optional<QByteArray> wrap(const QByteArray &workbook);
}
