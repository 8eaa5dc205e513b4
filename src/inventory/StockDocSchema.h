#pragma once

// Stock-in and stock-out documents on the server, with the order and customer
// tables the stock-out side reads.
void registerStockDocumentMigrations();
