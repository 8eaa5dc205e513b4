#pragma once

#include "core/TypedNumber.h"
#include "core/ui/Prompt.h"

#include <QString>
#include <initializer_list>

class QLineEdit;
class QWidget;

// A save refused for one box: the message, then the focus in that box (its
// page of a tab or stack brought up), so that the operator corrects it at
// once. A null box only shows the message.
void refuseAt(QWidget *parent, QWidget *box, const QString &text, const QString &title = QStringLiteral("提示"),
              Prompt::Icon icon = Prompt::Icon::Information);

// A box a save reads as a number of its kind, titled as the message names it.
struct TypedBox {
    QLineEdit *box;
    TypedNumber::Kind kind;
    QString what;
    bool mayBeEmpty = false; // an empty box takes the save's default
};
// The first box whose text its kind refuses is refused at that box
// (refuseAt), whatever put the text there; true when every box reads.
bool readsAsTyped(QWidget *parent, std::initializer_list<TypedBox> boxes);
