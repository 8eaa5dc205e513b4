#pragma once

// The stock-document, stock and consumption screens under their menu items.
void registerStockDocumentScreens();
