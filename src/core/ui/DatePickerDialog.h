#pragma once

#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

// TBrDateForm ("选择日期"): the calendar behind every ">>>" button beside a
// date box. It opens on the day it is created.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatePickerDialog(QWidget *parent = nullptr);

    QDate SelectedDate() const;

    QCalendarWidget *calendar() const { return calendar_; }
    QLabel *dateLine() const { return line_; }
    QPushButton *previousYearButton() const { return prevYear_; }
    QPushButton *nextYearButton() const { return nextYear_; }
    QPushButton *previousMonthButton() const { return prevMonth_; }
    QPushButton *nextMonthButton() const { return nextMonth_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *closeButton() const { return close_; }

    // Shows the picker modally; the chosen date, nothing when cancelled.
    static std::optional<QDate> pick(QWidget *parent);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showDateLine();
    void moveTo(const QDate &d);

    QLabel *line_;
    QCalendarWidget *calendar_;
    QPushButton *prevYear_;
    QPushButton *nextYear_;
    QPushButton *prevMonth_;
    QPushButton *nextMonth_;
    QPushButton *ok_;
    QPushButton *close_;
};
