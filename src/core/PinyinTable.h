#pragma once

#include <QtGlobal>

// The fixed tables behind the pinyin codes (generated, see tools/pinyin).
namespace PinyinTable {

constexpr int SyllableCount = 526;
// Syllables[1..526] in alphabetical order; Syllables[0] is empty.
extern const char *const Syllables[SyllableCount + 1];

// The syllable number of every GBK code with lead byte 0x81..0xFE and trail
// byte 0x40..0xFE, at (lead - 0x81) * 191 + (trail - 0x40); 0 = no reading.
constexpr int Rows = 126;
constexpr int Columns = 191;
extern const quint16 Index[Rows * Columns];

} // namespace PinyinTable
