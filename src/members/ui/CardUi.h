#pragma once

#include "members/CardLoss.h"

#include <QString>

class QPushButton;
class QWidget;

// Small pieces shared by the card screens and card queries.
namespace CardUi {

// "帮助": opens the help page of the topic when it is installed.
QPushButton *helpButton(QWidget *parent, int topic, const QString &caption = QStringLiteral("帮助"));
// The notice as an information box.
void show(QWidget *parent, const CardNotice &notice);

}
