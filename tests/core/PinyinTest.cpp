/*
 * Checks the conversion of Chinese text to pinyin from the bottom up. The first tests read the
 * tables directly: a two-byte GBK code picks a number in the character index, and that number
 * picks a syllable, with 0 for no reading. Later tests go through the public functions, which take
 * either Unicode text or raw GBK bytes and return the spelling or the initials. The last one
 * follows the speller object, which keeps its results until a new text is set.
 */
#include "core/Pinyin.h"
#include "core/PinyinTable.h"

#include <QStringDecoder>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Splits the code into its two bytes, high byte first as GBK stores them: 0xD6D0 becomes D6 D0.
QString readingOf(int code)
{
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    return PinyinOfChar(bytes, 2);
}

int numberOf(int code)
{
    // Rows start at lead byte 0x81 and columns at trail byte 0x40, so 0xB0A1 is row 47, column 97.
    // There is no range check: a lead below 0x81 or a trail below 0x40 would read the wrong cell
    // or leave the table.
    return PinyinTable::Index[((code >> 8) - 0x81) * PinyinTable::Columns + ((code & 0xFF) - 0x40)];
}

bool isHan(char32_t c)
{
    // Extension A, the unified ideographs and the compatibility ideographs, all within a single
    // UTF-16 unit.
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

} // namespace

TEST(Pinyin, SyllableTableIsTheFixedAlphabeticalList)
{
    EXPECT_STREQ(PinyinTable::Syllables[1], "a");
    EXPECT_STREQ(PinyinTable::Syllables[526], "zuo");
    for (int i = 1; i <= PinyinTable::SyllableCount; ++i) {
        const char *s = PinyinTable::Syllables[i];
        EXPECT_TRUE(std::strlen(s) >= 1 && std::strlen(s) <= 6) << s;
        for (const char *c = s; *c; ++c) EXPECT_TRUE(*c >= 'a' && *c <= 'z') << s;
        if (i > 1) {
            // Strictly ascending order also rules out duplicates. The index stores positions in
            // this list, so an inserted syllable would shift the number of those after it.
            EXPECT_LT(std::strcmp(PinyinTable::Syllables[i - 1], s), 0) << s;
        }
    }
}

TEST(Pinyin, TellingRowsOfTheCharacterIndex)
{
    struct Case { int code; const char *reading; };
    const Case cases[] = {
        {0xB0A1, "a"},      {0xD6D0, "zhong"}, {0xD0D0, "hang"}, {0xB3A4, "zhang"}, {0xC0D6, "le"},
        {0xC2CC, "lv"},     {0xC2D4, "lue"},   {0xAD99, "qianwa"}, {0xD7F9, "zuo"},  {0xD7FA, ""},
        {0xC5AE, "nv"},     {0xCDF5, "wang"},
    };
    for (const Case &c : cases) EXPECT_EQ(readingOf(c.code), QString::fromLatin1(c.reading)) << std::hex << c.code;
    EXPECT_EQ(numberOf(0xB0A1), 1);
    EXPECT_EQ(numberOf(0xD7F9), 526);
    EXPECT_EQ(numberOf(0xD7FA), 0);
    // Unit characters read as two syllables run together.
    EXPECT_EQ(PinyinOfText(QStringLiteral("兙兡兣")), QStringLiteral("shike baike gongli"));
}

TEST(Pinyin, IndexCoversTheChineseCharactersOfGbkOnly)
{
    int nonZero = 0, han = 0, hanWithout = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const int n = numberOf(lead << 8 | trail);
            // Stops the test at once, since a larger number would point past the last syllable.
            ASSERT_LE(n, PinyinTable::SyllableCount);
            if (n) ++nonZero;
            // 0x7F is no GBK trail byte, yet it has a column in the index, which must stay 0.
            if (trail == 0x7F) {
                EXPECT_EQ(n, 0);
                continue;
            }
            const char bytes[2] = {char(lead), char(trail)};
            // A new decoder for each pair, so that no state left by an invalid pair reaches the
            // next one.
            QStringDecoder decoder("GBK");
            const QString ch = decoder.decode(QByteArray(bytes, 2));
            const bool isChinese = ch.size() == 1 && isHan(ch.at(0).unicode());
            if (!isChinese) {
                EXPECT_EQ(n, 0) << std::hex << (lead << 8 | trail);
                continue;
            }
            ++han;
            if (n == 0) {
                ++hanWithout;
                // Beside the compatibility characters of rows FD and FE, only
                // characters the syllable table cannot spell.
                if (lead < 0xFD) {
                    EXPECT_TRUE(QStringLiteral("桛烪瓱").contains(ch)) << ch.toStdString();
                }
            }
        }
    }
    // The three totals agree: 20923 Chinese characters less the 23 without a reading leave 20900
    // filled cells.
    EXPECT_EQ(nonZero, 20900);
    EXPECT_EQ(han, 20923);
    EXPECT_EQ(hanWithout, 23);
}

TEST(Pinyin, FullPinyinAndInitialsOfText)
{
    struct Case { QString text; const char *spell; const char *initials; };
    // Initials take the first character of each spelled part, so "20 10 10" gives "211". Spaces
    // and signs such as the comma or slash yield no part of their own, while "-" is kept as one.
    const Case cases[] = {
        {QStringLiteral("中文"), "zhong wen", "zw"},
        {QStringLiteral("A中 b"), "A zhong b", "Azb"},
        {QStringLiteral("①号"), "1 hao", "1h"},
        {QStringLiteral("Ⅻ"), "12", "1"},
        {QStringLiteral("⒇ⅹ㈩"), "20 10 10", "211"},
        {QStringLiteral("ＡＢ"), "A B", "AB"},
        {QStringLiteral("（ｚ）"), "( z )", "(z)"},
        {QStringLiteral("θΣ"), "th s", "ts"},
        {QStringLiteral("中\u3000文"), "zhong wen", "zw"},
        {QStringLiteral("推拿按摩"), "tui na an mo", "tnam"},
        {QStringLiteral("绿茶-2号"), "lv cha - 2 hao", "lc-2h"},
        {QStringLiteral("a,b;c=d\\e_f`g'h/i"), "a b c d e f g h i", "abcdefghi"},
        {QStringLiteral("!\"#$%&()*+.:<>?@[]^"), "! \" # $ % & ( ) * + . : < > ? @ [ ] ^", "!\"#$%&()*+.:<>?@[]^"},
        {QStringLiteral("＼"), "", ""},
        // Characters GBK lacks are kept whole, a real "?" beside them too.
        {QStringLiteral("腰痛😀𠀀"), "yao tong 😀 𠀀", "yt😀𠀀"},
        {QStringLiteral("?😀a"), "? 😀 a", "?😀a"},
        {QStringLiteral("㈠😀　𠀀号"), "1 😀 𠀀 hao", "1😀𠀀h"},
        {QString(), "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PinyinOfText(c.text), QString::fromUtf8(c.spell)) << c.text.toStdString();
        EXPECT_EQ(PinyinInitials(c.text), QString::fromUtf8(c.initials)) << c.text.toStdString();
    }
}

TEST(Pinyin, OddBytes)
{
    struct Case { QByteArray bytes; const char *spell; };
    // Some literals are split because a hex escape takes in all hex digits that follow: "\x811a"
    // would be a single escape. In that case 0x81 pairs with "1", the pair has no reading, and
    // only "a" remains.
    const Case cases[] = {
        {QByteArray("\xD6\xD0\x81"), "zhong"},     // a lone lead byte at the end
        {QByteArray("\x81" "1a"), "a"},            // a lead byte eats the digit after it
        {QByteArray("\xFF\xA1" "a"), "a"},         // 0xFF lead
        {QByteArray("\xB0\xFF" "a"), "a"},         // 0xFF trail
        {QByteArray("\xB0\x7F" "a"), "a"},
        {QByteArray("\xA2\x50\xA2\xAB\xA2\xFD"), ""}, // row A2 outside its signs
        {QByteArray("\xA6\xB9\xA6\xD9"), ""},      // row A6 past the Greek letters
        {QByteArray("\x80\x7F\x20\x01"), ""},
    };
    for (const Case &c : cases) EXPECT_EQ(PinyinOfText(c.bytes), QString::fromLatin1(c.spell)) << c.bytes.toHex().toStdString();
    // The length passed in decides, not the bytes behind the pointer: fewer than two bytes of a
    // Chinese character give nothing.
    EXPECT_EQ(PinyinOfChar("\xD6\xD0", 0), QString());
    EXPECT_EQ(PinyinOfChar("\xD6\xD0", 1), QString());
    EXPECT_EQ(PinyinInitialOfChar("\xD6\xD0", 2), QStringLiteral("z"));
    EXPECT_EQ(PinyinInitialOfChar("\xA1\xA1", 2), QString());
}

TEST(Pinyin, SpellerCachesUntilTheTextChanges)
{
    PinyinSpeller speller;
    speller.setHzText(QStringLiteral("中文"));
    EXPECT_EQ(speller.HzSpell(), QStringLiteral("zhong wen"));
    EXPECT_EQ(speller.HzSpell(), QStringLiteral("zhong wen"));
    EXPECT_EQ(speller.computations(), 1);
    EXPECT_EQ(speller.PyHead(), QStringLiteral("zw"));
    EXPECT_EQ(speller.PyHead(), QStringLiteral("zw"));
    // Spelling and initials are cached separately, so the first read of each adds one to the
    // count.
    EXPECT_EQ(speller.computations(), 2);

    speller.setHzText(QStringLiteral("行长"));
    // Characters are read one by one without regard to the word, so 行长 gives the table's readings
    // "hang" and "zhang".
    EXPECT_EQ(speller.HzSpell(), QStringLiteral("hang zhang"));
    EXPECT_EQ(speller.computations(), 3);

    // An empty result is computed again at every read.
    speller.setHzText(QStringLiteral("，"));
    speller.HzSpell();
    speller.HzSpell();
    EXPECT_EQ(speller.computations(), 5);

    // Converts the text passed in and leaves the stored one as it was.
    EXPECT_EQ(speller.PinyinInitialsOf(QStringLiteral("乐略")), QStringLiteral("ll"));
    EXPECT_EQ(speller.HzText(), QStringLiteral("，"));
}
