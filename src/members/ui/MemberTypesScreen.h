#pragma once

#include "core/ui/WorkScreen.h"
#include "members/MemberTypes.h"

class QPushButton;
class QTableWidget;

// TFormklx: the member types in an editable grid.
class MemberTypesScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit MemberTypesScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    enum Col { ColIid, ColKlx, ColJfl, ColZk, ColSfymm, ColSfczk, ColCount };

    QTableWidget *grid() const { return grid_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *deleteButton() const { return delete_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *pushButton() const { return push_; }

    void reload();
    void addRow();
    void deleteCurrent();
    // Posts the current row when it holds a change; false when refused.
    bool saveCurrent();
    void pushDiscounts();
    // The check-box cells: stored at once.
    void toggle(int row, int col);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    MemberType rowAt(int row) const;
    bool post(int row);
    void setRow(int row, const MemberType &t);

    QList<MemberType> rows_; // as loaded or last stored, one per grid row
    QTableWidget *grid_;
    QPushButton *add_, *delete_, *save_, *push_, *back_;
    int dirtyRow_ = -1;
    bool loading_ = false;
};
