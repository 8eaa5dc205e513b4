/*
 * With methods A, "." and B the rows are 0 and 1 but the stored numbers are 0 and 2, and reading
 * and choosing go by the latter.
 */
#include "settlement/ui/PaymentMethodBox.h"

#include <QComboBox>

namespace PaymentMethodBox {

void fill(QComboBox *box, const QStringList &methods)
{
    box->clear();
    for (int i = 0; i < methods.size(); ++i)
        if (methods[i] != QStringLiteral(".")) box->addItem(methods[i], i);
}

int current(const QComboBox *box)
{
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

void choose(QComboBox *box, int method)
{
    box->setCurrentIndex(box->findData(method));
}

}
