#pragma once

#include <QByteArray>
#include <optional>

// The compound-file ("OLE") container of BIFF5/8 workbooks.
namespace XlsContainer {
bool isContainer(const QByteArray &file);
// The "Workbook" (or "Book") stream; nullopt when the container is damaged in any
// way a reader could trip over (chains, sizes, directory names).
std::optional<QByteArray> workbookStream(const QByteArray &file);
// A container holding `workbook` as its one stream; nullopt when the stream is
// beyond what a header's FAT sectors reach (about 7 MB).
std::optional<QByteArray> wrap(const QByteArray &workbook);
}
