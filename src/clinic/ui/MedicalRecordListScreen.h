#pragma once

#include "core/ui/WorkScreen.h"

#include <QVariantMap>

class DateBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormdzblgl ("电子病历管理"): searches the records and opens the editor,
// the visit records and the treatment pictures of the current one.
class MedicalRecordListScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit MedicalRecordListScreen(QWidget *parent = nullptr);

    void query();
    void addRecord();
    void editRecord();
    void exportList();
    void showVisits();
    void showPictures();
    QVariantMap currentRow() const;

    QLineEdit *name, *card, *phone;
    DateBox *from, *to;
    QPushButton *findButton, *addButton, *editButton, *exportButton, *visitsButton, *picturesButton, *backButton;
    QTableWidget *grid;

    // SelectedRecordId: iid of the row last clicked.
    qint64 selectedRecordId = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};
