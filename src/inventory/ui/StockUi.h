#pragma once

#include <QString>

namespace StockUi {

// SelectedDocumentKey: the key of the row last clicked in the stock-in list,
// the stock-out list or the stock list.
QString &selectedDocumentKey();

}
