#pragma once

#include "admin/OperatorAccounts.h"
#include "core/ui/WorkScreen.h"

#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Tuserfm ("用户管理"): the operators and their passwords.
class OperatorScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit OperatorScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    QLineEdit *codeBox() const { return code_; }
    QLineEdit *nameBox() const { return name_; }
    QLineEdit *idBox() const { return id_; }
    QComboBox *branchBox() const { return branch_; }
    QTableWidget *grid() const { return grid_; }
    QPushButton *button(const QString &caption) const;

    void addNew();
    void edit();
    void cancel();
    void save();
    void removeCurrent();
    void changePassword();
    void rename();
    // The grid row the operator clicked.
    void clickRow(int row);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void reload();
    void showRow(int row);
    void guardCode();
    void setBrowse(bool browse);
    void plain(const QString &text);

    QLineEdit *code_;
    QLineEdit *name_;
    QLineEdit *id_;
    QComboBox *branch_;
    QTableWidget *grid_;
    QList<QPushButton *> buttons_;
    QList<OperatorRow> rows_;
    QString clickedCode_;  // ClickedOperatorCode, upper-cased
    QString originalCode_; // stored code of the row in the boxes; empty for a new row
};
