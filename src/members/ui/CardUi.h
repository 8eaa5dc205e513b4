#pragma once

#include "members/CardLoss.h"

#include <QString>

class QWidget;

// Small pieces shared by the card screens and card queries.
namespace CardUi {

// The notice as an information box.
void show(QWidget *parent, const CardNotice &notice);

}
