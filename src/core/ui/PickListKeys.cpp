#include "core/ui/PickListKeys.h"

#include "core/ui/EnterKeys.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace {

// Enter in `box` presses `button` instead of reaching the dialog's default.
class EnterPresses : public QObject {
public:
    EnterPresses(QObject *box, QPushButton *button, bool needsRow)
        : QObject(box), button_(button), needsRow_(needsRow)
    {
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!isEnterPress(e)) return false;
        if (needsRow_) {
            auto *grid = qobject_cast<QAbstractItemView *>(o);
            if (grid && !grid->currentIndex().isValid()) return true;
        }
        // A dialog driven before it is shown still has its buttons.
        if (button_ && button_->isVisibleTo(button_->window()) && button_->isEnabled()) button_->click();
        return true;
    }

private:
    QPointer<QPushButton> button_;
    bool needsRow_;
};

} // namespace

void setUpPickListKeys(QDialog *dialog, const PickListKeys &keys)
{
    // A dialog makes the first auto-default button after the focus its default
    // when shown: in a pick list that may be "取消" or "查询".
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    keys.choose->setDefault(true);
    keys.grid->installEventFilter(new EnterPresses(keys.grid, keys.choose, true));
    if (!keys.searchButton) return;
    for (QWidget *box : keys.searchBoxes) box->installEventFilter(new EnterPresses(box, keys.searchButton, false));
}
