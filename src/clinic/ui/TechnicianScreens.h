/*
 * Declares the technician editor dialog and the two work screens for the technician list and the
 * service ranking. The list opens the editor and listens to its saved signal to query again. The
 * accessors hand out the child widgets, which stay owned by their dialog or screen. Each screen's
 * query method reads those widgets, so conditions set through the accessors count from the next
 * query on.
 */
#pragma once

#include "core/ui/WorkScreen.h"
#include "core/db/Rows.h"

#include <QDialog>
#include <QMap>

class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
struct Technician;

// TFormxzjs "技师编辑".
class TechnicianEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TechnicianEditorDialog(QWidget *parent = nullptr);

    // Call this first on a new editor; it fills the lists and leaves the form ready for a new
    // technician.
    void reset();
    // Loads a stored row for changing. The row must carry `iid`, since an empty one reads as 0,
    // which stands for a new technician.
    void setTechnician(const Row &row);
    // Technician is only declared here, so a caller needs its full definition.
    Technician technician() const;
    void save();

    // The text boxes and combo boxes by column name (`jsbh`, `xl`, `fdmc`, …).
    QLineEdit *edit(const QString &column) const { return edits_.value(column); }
    // Null for a column that is a text box, such as `jsbh`; edit() is null for the combo box
    // columns.
    QComboBox *combo(const QString &column) const { return combos_.value(column); }
    QPlainTextEdit *remarksBox() const { return remarks_; }
    DateBox *joinedBox() const { return joined_; }
    QPushButton *resetButton() const { return reset_; }
    QPushButton *saveButton() const { return save_; }

signals:
    // After a stored save, and after a save refused because another
    // workstation changed or deleted the technician (the list refreshes).
    void saved();

private:
    // The stored technician shown for a change: its row id and number.
    qint64 openedIid_ = 0;
    QString openedNumber_;
    QMap<QString, QLineEdit *> edits_;
    QMap<QString, QComboBox *> combos_;
    QPlainTextEdit *remarks_;
    DateBox *joined_;
    QPushButton *reset_;
    QPushButton *save_;
};

// TFormjscx "技师管理".
class TechnicianScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit TechnicianScreen(QWidget *parent = nullptr);

    QLineEdit *numberBox() const { return number_; }
    QLineEdit *nameBox() const { return name_; }
    DateBox *fromBox() const { return from_; }
    DateBox *toBox() const { return to_; }
    QComboBox *branchBox() const { return branch_; }
    QTableWidget *grid() const { return grid_; }
    QLabel *countLabel() const { return count_; }

    void runQuery();
    void addTechnician();
    void modifyCurrent();
    void deleteCurrent();
    void exportGrid();

private:
    QLineEdit *number_;
    QLineEdit *name_;
    DateBox *from_;
    DateBox *to_;
    QComboBox *branch_;
    QTableWidget *grid_;
    QLabel *count_;
    // The rows on show, in grid order: the current grid row is the index used for changing and
    // deleting.
    Rows rows_;
};

// TFormjstj "技师服务统计排名".
class TechnicianRankingScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit TechnicianRankingScreen(QWidget *parent = nullptr);

    QLineEdit *numberBox() const { return number_; }
    QLineEdit *nameBox() const { return name_; }
    DateBox *fromBox() const { return from_; }
    DateBox *toBox() const { return to_; }
    QComboBox *branchBox() const { return branch_; }
    QRadioButton *byAmountButton() const { return byAmount_; }
    QTableWidget *grid() const { return grid_; }
    QLabel *totalCountLabel() const { return totalCount_; }
    QLabel *totalAmountLabel() const { return totalAmount_; }

    void runQuery();
    void exportGrid();

private:
    QLineEdit *number_;
    QLineEdit *name_;
    DateBox *from_;
    DateBox *to_;
    QComboBox *branch_;
    QRadioButton *byCount_;
    QRadioButton *byAmount_;
    QTableWidget *grid_;
    QLabel *totalCount_;
    QLabel *totalAmount_;
    // Rows of the last ranking; at 0 the export does nothing.
    int rowCount_ = 0;
};
