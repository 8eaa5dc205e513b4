#pragma once

#include <QStringList>

class QComboBox;

// A drop-down of settlement methods. The method is its position in the list
// it was filled from, kept with the entry; the "." gaps of that list choose
// nothing, so they are not offered.
namespace PaymentMethodBox {

void fill(QComboBox *box, const QStringList &methods);
// The method of the current entry; -1 for none.
int current(const QComboBox *box);
// Makes `method` the current entry; a method not offered leaves none chosen.
void choose(QComboBox *box, int method);

}
