#include "core/ui/LookedUpBox.h"

#include <QLineEdit>

LookedUpBox::LookedUpBox(QLineEdit *box) : box_(box) {}

QString LookedUpBox::shown() const { return box_ ? box_->text().trimmed() : QString(); }

void LookedUpBox::remember(const QString &key)
{
    key_ = key.trimmed();
    shownAtLookUp_ = shown();
}

void LookedUpBox::forget()
{
    key_.clear();
    shownAtLookUp_.clear();
}

QString LookedUpBox::key() const { return !key_.isEmpty() && shown() == shownAtLookUp_ ? key_ : QString(); }

bool LookedUpBox::typedOver() const { return !key_.isEmpty() && shown() != shownAtLookUp_; }
