/*
 * Declares a dialog that shows bill lines in a table and previews them in print.
 */
#pragma once

#include "core/report/RowSource.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QTableWidget;

// TFormxhmx ("消费明细查询"): the settled-bill lines of one business-query row.
class ConsumptionDetailDialog : public QDialog {
    Q_OBJECT
public:
    ConsumptionDetailDialog(std::shared_ptr<const report::RecordRows> lines, QWidget *parent = nullptr);
    void previewLines();

    QTableWidget *grid;
    QPushButton *previewButton, *backButton;

private:
    // Must not be null: the constructor reads its row count at once.
    std::shared_ptr<const report::RecordRows> lines_;
};
