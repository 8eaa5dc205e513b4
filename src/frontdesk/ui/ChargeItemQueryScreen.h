#pragma once

#include "core/ui/WorkScreen.h"
#include "frontdesk/ChargeItems.h"

class QComboBox;
class QLineEdit;
class QTableWidget;

// TFormxmcx: the charge items by name, class and search code, with export
// and deletion together with the stock row.
class ChargeItemQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit ChargeItemQueryScreen(QWidget *parent = nullptr);

    QLineEdit *nameBox() const { return name_; }
    QLineEdit *codeBox() const { return code_; }
    QComboBox *bigClassBox() const { return dl_; }
    QComboBox *smallClassBox() const { return xl_; }
    QTableWidget *grid() const { return grid_; }

    // Runs the filter; false (after saying so) when nothing matches.
    bool search();
    void exportList();
    void deleteCurrent();

private:
    void show(const QList<ChargeItemRow> &rows);

    QLineEdit *name_, *code_;
    QComboBox *dl_, *xl_;
    QTableWidget *grid_;
    QList<ChargeItemRow> rows_;
};
