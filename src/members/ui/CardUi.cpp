#include "members/ui/CardUi.h"

#include "core/ui/Prompt.h"

namespace CardUi {

void show(QWidget *parent, const CardNotice &n)
{
    Prompt::get().message(parent, n.title, n.text, Prompt::Icon::Information);
}

}
