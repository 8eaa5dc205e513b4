#pragma once

#include "clinic/MedicalRecord.h"

#include <QDialog>
#include <QList>

class DateBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// TFormxzdzbl ("电子病历信息"): one medical record, new or opened from the list.
class MedicalRecordEditor : public QDialog {
    Q_OBJECT
public:
    // `row` is the list's record for editing; empty for a new record.
    explicit MedicalRecordEditor(const QVariantMap &row = {}, QWidget *parent = nullptr);

    bool editMode() const { return openedIid_ != 0 || editMode_; }
    MedicalRecord current() const;

    void choosePatient();
    void choosePhrase(QLineEdit *box, const QString &category);
    void chooseTemplate(int section);
    void zoomSection(int section);
    void showHistory();
    void save();
    void refill();
    void print();
    void design();

    DateBox *date, *birth;
    QLineEdit *card, *name, *age, *recordNo, *number, *idNumber, *address, *workUnit, *phone, *postcode;
    QLineEdit *doctor, *pharmacist, *price;
    QComboBox *sex, *occupation, *nativePlace, *marital, *education;
    QPushButton *cardButton, *addressButton, *workUnitButton;
    QList<QPlainTextEdit *> sections;
    QList<QPushButton *> templateButtons, zoomButtons;
    QPushButton *saveButton, *refillButton, *historyButton, *backButton, *printButton, *designButton;

signals:
    // A record was stored; the list runs its query again.
    void saved();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void setPatient(const Patient &p);
    void emptyForNext();

    qint64 openedIid_ = 0; // the stored record being edited, as it was opened
    CardHistory::Holder cardHolder_; // the card the record was opened with or the patient taken from
    bool editMode_ = false;
};
