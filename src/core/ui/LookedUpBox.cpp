/*
 * Ties a looked-up key to the text the box showed then; the getters compare the two at each call.
 */
#include "core/ui/LookedUpBox.h"

#include <QLineEdit>

LookedUpBox::LookedUpBox(QLineEdit *box) : box_(box) {}

QString LookedUpBox::shown() const { return box_ ? box_->text().trimmed() : QString(); }

void LookedUpBox::remember(const QString &key, std::optional<qint64> row)
{
    key_ = key.trimmed();
    row_ = row;
    // Read from the box, not from key: "7" shown as "007" still counts as unchanged.
    shownAtLookUp_ = shown();
}

void LookedUpBox::forget()
{
    key_.clear();
    row_.reset();
    shownAtLookUp_.clear();
}

QString LookedUpBox::key() const { return !key_.isEmpty() && shown() == shownAtLookUp_ ? key_ : QString(); }

bool LookedUpBox::typedOver() const { return !key_.isEmpty() && shown() != shownAtLookUp_; }

std::optional<qint64> LookedUpBox::row() const { return key().isEmpty() ? std::nullopt : row_; }
