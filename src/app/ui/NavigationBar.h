#pragma once

#include "core/ui/ScreenHost.h"

#include <QList>
#include <QString>
#include <QToolBox>
#include <functional>

class QAbstractButton;

// The navigation bar beside the side buttons: groups of buttons that open
// the table front desk, the member-card screens, the manager queries and
// the front desk's master data. Hidden unless the settings file shows the
// hidden functions.
class NavigationBar : public QToolBox {
    Q_OBJECT
public:
    struct Button {
        QString caption;
        QString opens;  // ScreenRegistry key of the screen; the dispatch tests its right
        ScreenHost::CloseKind close;
    };
    struct Group {
        QString caption;
        QList<Button> buttons;
    };
    static const QList<Group> &groups();

    // `choose` runs when a button is pressed.
    explicit NavigationBar(std::function<void(const Button &)> choose, QWidget *parent = nullptr);

    QAbstractButton *button(const QString &caption) const;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QList<QObject *> captions_; // the groups' captions, in order
};
