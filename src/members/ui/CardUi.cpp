#include "members/ui/CardUi.h"

#include "core/ProgramFolder.h"
#include "core/ui/Desktop.h"
#include "core/ui/Prompt.h"

#include <QFileInfo>
#include <QPushButton>

namespace CardUi {

QPushButton *helpButton(QWidget *parent, int topic, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    QObject::connect(b, &QPushButton::clicked, b, [topic] {
        const QString page = ProgramFolder::file(QStringLiteral("help/%1.html").arg(topic));
        if (QFileInfo::exists(page)) Desktop::open(page);
    });
    return b;
}

void show(QWidget *parent, const CardNotice &n)
{
    Prompt::get().message(parent, n.title, n.text, Prompt::Icon::Information);
}

}
