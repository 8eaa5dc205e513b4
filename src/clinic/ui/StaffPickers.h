#pragma once

#include "core/db/Rows.h"
#include "members/PickLists.h"
#include "members/ui/PickListDialog.h"

#include <QDialog>
#include <functional>
#include <optional>

class DateBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// TFormdcjs "技师查询": the technician pick list over the caller's rows.
namespace TechnicianPicker {
PickListDialog::Kind kind();
// Shows the picker over `rows`; the row current when "确定" closes it.
std::optional<Row> choose(QWidget *parent, const Rows &rows);
// The callers' road: technicians whose number or name begins with `typed`;
// none says "没有查询到您需要的记录", one is taken, several open the picker.
std::optional<Row> find(QWidget *parent, const QString &typed);
}

// TFormdcyy "预约查询": the appointment pick list over the caller's rows,
// with its own search by card or name, days and finished state.
class AppointmentPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppointmentPickerDialog(const PickLists::Page &rows, QWidget *parent = nullptr);

    // Shows the picker over `rows`, reading on at the grid's end; the chosen
    // row after "确定".
    static std::optional<Row> choose(QWidget *parent, const PickLists::Page &rows);

    QLineEdit *searchBox() const { return search_; }
    DateBox *fromBox() const { return from_; }
    DateBox *toBox() const { return to_; }
    QRadioButton *finishedButton() const { return finished_; }
    QRadioButton *openButton() const { return open_; }
    QPushButton *searchButton() const { return searchButton_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QTableWidget *grid() const { return grid_; }
    std::optional<Row> chosen() const;
    void runSearch();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fill(const PickLists::Page &page);
    void append(const Rows &rows);
    void readOn();
    void chooseCurrent();

    Rows rows_;
    std::function<Rows(const Row &last)> more_;
    QLineEdit *search_;
    DateBox *from_;
    DateBox *to_;
    QRadioButton *finished_;
    QRadioButton *open_;
    QPushButton *searchButton_;
    QPushButton *ok_;
    QPushButton *cancel_;
    QTableWidget *grid_;
};
