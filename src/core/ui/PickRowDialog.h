#pragma once

#include <QDialog>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <optional>

class QTableWidget;
class QPushButton;

namespace db {
class Query;
}

// TFormdcsj ("查询信息"): a grid over rows the caller selected, from which the
// operator picks one. Its button, a double click and Enter on a row close it;
// the row current at that moment is the choice.
class PickRowDialog : public QDialog {
    Q_OBJECT
public:
    struct Column {
        QString field;
        int width;
        QString title;
    };

    PickRowDialog(const QList<QSqlRecord> &rows, const QList<Column> &columns, QWidget *parent = nullptr);

    QTableWidget *grid() const { return grid_; }
    QPushButton *chooseButton() const { return choose_; }
    int currentRow() const;

    // The caller's whole road: runs `query`; no row shows `noRowMessage`
    // ("提示") and gives nothing; one row is taken at once; several open the
    // dialog and give the row current when it closes.
    static std::optional<QSqlRecord> pick(QWidget *parent, db::Query &query, const QList<Column> &columns,
                                          const QString &noRowMessage);

private:
    QTableWidget *grid_;
    QPushButton *choose_;
};

// TFormtestck: one text box with OK and Cancel; the text after OK, nothing
// after Cancel.
class TextEntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit TextEntryDialog(QWidget *parent = nullptr);
    class QLineEdit *box() const { return box_; }
    static std::optional<QString> ask(QWidget *parent);

private:
    class QLineEdit *box_;
};
