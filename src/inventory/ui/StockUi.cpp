/*
 * Keeps one key for the whole program, empty until a caller assigns it through the returned
 * reference.
 */
#include "inventory/ui/StockUi.h"

namespace StockUi {

QString &selectedDocumentKey()
{
    static QString key;
    return key;
}

}
