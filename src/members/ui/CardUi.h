#pragma once

#include "members/CardHistory.h"
#include "members/CardLoss.h"

#include <QString>

#include <optional>

class LookedUpBox;
class QWidget;

// Small pieces shared by the card screens and card queries.
namespace CardUi {

// The notice as an information box.
void show(QWidget *parent, const CardNotice &notice);

// The card a screen acts on: the one its look-up showed, else the one its
// check read. None, the moved message shown, when the number now holds
// another card than the one shown: the screen's question would name no one.
std::optional<CardHistory::Holder> shownCard(QWidget *parent, const LookedUpBox &lookedUp, const Row &checked);

}
