/*
 * Shows card notices as message boxes and settles which card a screen acts on, by comparing the
 * record shown earlier with the row just checked.
 */
#include "members/ui/CardUi.h"

#include "core/ui/LookedUpBox.h"
#include "core/ui/Prompt.h"

namespace CardUi {

void show(QWidget *parent, const CardNotice &n)
{
    Prompt::get().message(parent, n.title, n.text, Prompt::Icon::Information);
}

std::optional<CardHistory::Holder> shownCard(QWidget *parent, const LookedUpBox &lookedUp, const Row &checked)
{
    if (lookedUp.key().isEmpty()) return CardHistory::ofCard(checked);
    const CardHistory::Holder card{lookedUp.key(), lookedUp.row()};
    // An empty checked row skips the comparison, so the card shown earlier stands.
    if (!checked.isEmpty() && CardHistory::ofCard(checked).key != card.key) {
        show(parent, CardNotice{CardHistory::movedMessage(), QStringLiteral("系统")});
        return std::nullopt;
    }
    return card;
}

}
