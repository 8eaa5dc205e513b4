#include "core/ui/WorkScreen.h"

#include <QLabel>
#include <QVBoxLayout>

WorkScreen::WorkScreen(const QString &caption, QWidget *parent) : QWidget(parent)
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
}

PlaceholderScreen::PlaceholderScreen(const QString &caption, QWidget *parent) : WorkScreen(caption, parent)
{
    auto *l = new QVBoxLayout(this);
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(f.pointSize() * 2);
    label->setFont(f);
    l->addWidget(label);
}
