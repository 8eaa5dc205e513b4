#pragma once

#include "core/db/Rows.h"

#include <memory>

class QWidget;
namespace report { class RecordRows; }

// The list reports of the card queries, previewed modally over the listed rows.
namespace QueryPrints {
std::shared_ptr<report::RecordRows> source(const Rows &rows);
void issuedCards(QWidget *parent, const Rows &rows);
void topUps(QWidget *parent, const Rows &rows);
void balances(QWidget *parent, const Rows &rows);
void redemptions(QWidget *parent, const Rows &rows);
}
