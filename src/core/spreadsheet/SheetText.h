#pragma once

#include <QByteArray>
#include <QString>

// Cell texts are stored as GBK bytes, the code page the files declare (936).
namespace SheetText {
constexpr int CodePage = 936;
// The GBK bytes of `text`, cut at `maxBytes` on a character boundary so that a long
// text never splits a character or overflows its length field. A character GBK
// lacks becomes its nearest GBK form (a compatibility form, or the letter without
// its accent) or a full-width "？"; `replaced` is then set to true.
QByteArray encode(const QString &text, int maxBytes, bool *replaced = nullptr);
// Said once after an export in which a character was replaced.
QString replacedNote();
// An export's closing message, with that note below it when `replaced`.
QString withReplacedNote(const QString &message, bool replaced);
}
