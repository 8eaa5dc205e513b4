#pragma once

#include <QByteArray>
#include <QString>

// Pinyin of Chinese text, table-driven over its GBK bytes: the full
// syllables separated by blanks, or their initials run together. Each
// character has one reading; ASCII letters, digits and most signs stay as
// they are, and so does a character GBK lacks.

// The reading of one character of `count` bytes (1 or 2).
QString PinyinOfChar(const char *bytes, int count);
QString PinyinInitialOfChar(const char *bytes, int count);

QString PinyinOfText(const QByteArray &gbk);
QString PinyinOfText(const QString &text);
// The pinyin search code of a name: lower-case initials, ASCII kept.
QString PinyinInitials(const QByteArray &gbk);
QString PinyinInitials(const QString &text);

QByteArray toGbk(const QString &text);

// THzSpell: a text with its full pinyin and initials, each computed at its
// first non-empty read and kept until the text changes.
class PinyinSpeller {
public:
    QString HzText() const { return text_; }
    void setHzText(const QString &text);
    QString HzSpell();
    QString PyHead();
    // Initials of `text` (not of HzText).
    QString PinyinInitialsOf(const QString &text) const { return PinyinInitials(text); }

    // How often a result was computed rather than taken from the cache.
    int computations() const { return computations_; }

private:
    QString text_;
    QString spell_;
    QString head_;
    int computations_ = 0;
};
