#pragma once

#include <QPointer>
#include <QString>
#include <optional>

class QLineEdit;

// What a look-up box found. The key holds only while the box still shows the
// text it showed right after the look-up: a box typed over since stands for
// nothing, and a write by it asks for the look-up again.
class LookedUpBox {
public:
    explicit LookedUpBox(QLineEdit *box = nullptr);

    // After a look-up that filled the screen from `key` (the box may already
    // have been given the key's stored spelling), and the stored row's own
    // key when the look-up found one.
    void remember(const QString &key, std::optional<qint64> row = std::nullopt);
    void forget();

    // The remembered key, or empty when nothing was looked up or the box was typed over.
    QString key() const;
    // The found row's key, while key() holds.
    std::optional<qint64> row() const;
    // A look-up was made and the box no longer shows what it found.
    bool typedOver() const;

private:
    QString shown() const;

    QPointer<QLineEdit> box_;
    QString key_;
    std::optional<qint64> row_;
    QString shownAtLookUp_;
};
