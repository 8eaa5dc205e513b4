/*
 * Declares the appointment list and the dialog it opens to add or change one appointment. The
 * dialog reports a successful save through saved() and knows nothing of the list. Both hand out
 * their widgets through accessors but keep owning them.
 */
#pragma once

#include "core/ui/LookedUpBox.h"
#include "members/CardHistory.h"
#include "core/ui/WorkScreen.h"
#include "core/db/Rows.h"

#include <QDialog>

// Used here only through pointers and references. The types held by value, such as LookedUpBox and
// Rows, need their full headers.
class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;
struct Appointment;

// TFormxzyy "编辑预约".
class AppointmentEditorDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the boxes only. Call reset() before showing the dialog, as that supplies the number,
    // the date and the branches.
    explicit AppointmentEditorDialog(QWidget *parent = nullptr);

    void reset();
    // Call it after reset(), which would otherwise wipe what it fills in.
    void setAppointment(const Appointment &a);
    Appointment appointment() const;
    void findCustomer();
    void findTechnician();
    void save();

    QLineEdit *cardBox() const { return card_; }
    QPushButton *cardButton() const { return cardButton_; }
    QLineEdit *nameBox() const { return name_; }
    QLineEdit *phoneBox() const { return phone_; }
    QComboBox *sexBox() const { return sex_; }
    QLineEdit *addressBox() const { return address_; }
    DateBox *dayBox() const { return day_; }
    QTimeEdit *timeBox() const { return time_; }
    QLineEdit *technicianNumberBox() const { return techNumber_; }
    QPushButton *technicianButton() const { return techButton_; }
    QLineEdit *technicianNameBox() const { return techName_; }
    QComboBox *finishedBox() const { return finished_; }
    QComboBox *branchBox() const { return branch_; }
    QString memberType() const { return memberType_; }
    QString number() const { return number_; }
    // The list screen hides this button while a stored appointment is being changed.
    QPushButton *resetButton() const { return reset_; }
    QPushButton *saveButton() const { return save_; }

signals:
    // Emitted once the server has accepted the appointment, before the dialog is emptied or ended.
    void saved();

private:
    QLineEdit *card_;
    QPushButton *cardButton_;
    QLineEdit *name_;
    QLineEdit *phone_;
    QComboBox *sex_;
    QLineEdit *address_;
    DateBox *day_;
    QTimeEdit *time_;
    QLineEdit *techNumber_;
    QPushButton *techButton_;
    QLineEdit *techName_;
    QComboBox *finished_;
    QComboBox *branch_;
    // Comes from the card, the record or the stored appointment, and has no box.
    QString memberType_;
    LookedUpBox cardLookedUp_; // the customer the name, type and phone belong to
    CardHistory::Holder customerCard_; // the card of that customer, if any
    // 0 for an appointment that is not stored yet.
    qint64 iid_ = 0;
    Row opened_; // the stored row as opened, against another workstation's save
    QString number_;
    QPushButton *reset_;
    QPushButton *save_;
};

// TFormyygl "预约管理".
class AppointmentScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit AppointmentScreen(QWidget *parent = nullptr);

    QLineEdit *cardBox() const { return card_; }
    QLineEdit *nameBox() const { return name_; }
    DateBox *fromBox() const { return from_; }
    DateBox *toBox() const { return to_; }
    QComboBox *branchBox() const { return branch_; }
    QComboBox *finishedBox() const { return finished_; }
    QTableWidget *grid() const { return grid_; }
    QLabel *countLabel() const { return count_; }

    void runQuery();
    void addAppointment();
    void modifyCurrent();
    void deleteCurrent();
    void exportGrid();

private:
    QLineEdit *card_;
    QLineEdit *name_;
    DateBox *from_;
    DateBox *to_;
    QComboBox *branch_;
    QComboBox *finished_;
    QTableWidget *grid_;
    QLabel *count_;
    // The rows shown, in grid order: grid row r is rows_[r].
    Rows rows_;
};
