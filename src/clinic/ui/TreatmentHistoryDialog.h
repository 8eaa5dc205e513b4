#pragma once

#include "members/CardHistory.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableView;
namespace db { class RowsModel; }

// TFormlszlcx ("历史治疗项目查询"): one card's charged lines over a range of days.
class TreatmentHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit TreatmentHistoryDialog(const CardHistory::Holder &card, QWidget *parent = nullptr);
    void query();

    QLineEdit *from, *to, *card;
    QPushButton *findButton, *exportButton, *backButton;
    QTableView *grid;
    db::RowsModel *rows;

private:
    CardHistory::Holder holder_;
};
