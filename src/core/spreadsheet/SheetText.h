#pragma once

#include <QByteArray>
#include <QString>

// Cell texts are stored as GBK bytes, the code page the files declare (936).
namespace SheetText {
constexpr int CodePage = 936;
// The GBK bytes of `text`, cut at `maxBytes` on a character boundary so that a long
// text never splits a character or overflows its length field.
QByteArray encode(const QString &text, int maxBytes);
}
