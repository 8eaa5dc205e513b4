#pragma once

#include "members/CardHistory.h"

#include <QDialog>

class DateBox;
class QLabel;
class QPushButton;
class QTableWidget;

// TFormdcxhmx ("就诊记录信息"): the lines charged to a record's number or card.
class VisitRecordsDialog : public QDialog {
    Q_OBJECT
public:
    VisitRecordsDialog(const QString &recordNumber, const CardHistory::Holder &card, QWidget *parent = nullptr);
    // False (after "没有查询到您需要的记录！") when nothing was ever charged.
    bool load();
    void query();

    DateBox *from, *to;
    QPushButton *findButton, *exportButton, *backButton;
    QTableWidget *grid;
    QLabel *gross, *net;

private:
    QString recordNumber_;
    CardHistory::Holder card_;
};
