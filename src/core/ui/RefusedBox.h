#pragma once

#include "core/ui/Prompt.h"

#include <QString>

class QWidget;

// A save refused for one box: the message, then the focus in that box (its
// page of a tab or stack brought up), so that the operator corrects it at
// once. A null box only shows the message.
void refuseAt(QWidget *parent, QWidget *box, const QString &text, const QString &title = QStringLiteral("提示"),
              Prompt::Icon icon = Prompt::Icon::Information);
