#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

// Cell texts are stored as GBK bytes, the code page the files declare (936).
namespace SheetText {
constexpr int CodePage = 936;
// The GBK bytes of `text`, cut at `maxBytes` on a character boundary so that a long
// text never splits a character or overflows its length field. A character GBK
// lacks becomes its nearest GBK form (a compatibility form, or the letter without
// its accent) or a full-width "？"; `replaced` is then set to true. `cut` is set
// to true when the text did not fit whole.
QByteArray encode(const QString &text, int maxBytes, bool *replaced = nullptr, bool *cut = nullptr);

// What an export changed in the texts it wrote, told to the user after it.
struct Changes {
    bool replaced = false; // a character GBK lacks was replaced
    QList<QPoint> cut;     // cells whose text was cut at the sheet's limit: x the column, y the row, from 0
    bool any() const { return replaced || !cut.isEmpty(); }
};
// What the user is told of the changes; empty when there are none.
QString notes(const Changes &changes);
// An export's closing message, with the notes below it.
QString withNotes(const QString &message, const Changes &changes);
}
