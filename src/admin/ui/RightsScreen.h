/*
 * Declares the rights screen. Its actions are public methods that work on the current selection of
 * the widgets, so a caller sets the code and the list rows first and then calls them, just as the
 * buttons do. The state shared between them is the active list and the rows behind each list
 * widget.
 */
#pragma once

#include "admin/OperatorRights.h"
#include "core/ui/WorkScreen.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Tyhsqglfm ("用户授权管理"): grants and revokes the menu functions of an
// operator; they take effect at the next login.
class RightsScreen : public WorkScreen {
    Q_OBJECT
public:
    // None holds until a list is entered for the first time.
    enum class List { None, Menus, Commands, Granted };

    explicit RightsScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    QComboBox *codeBox() const { return code_; }
    QLineEdit *nameBox() const { return name_; }
    QListWidget *menuList() const { return menus_; }
    QListWidget *commandList() const { return commands_; }
    QListWidget *grantedList() const { return granted_; }
    QPushButton *grantButton() const { return grant_; }
    QPushButton *revokeButton() const { return revoke_; }
    QPushButton *revokeAllButton() const { return revokeAll_; }
    QPushButton *grantAllButton() const { return grantAll_; }

    // Entering a list makes it the active one.
    void enterList(List list);
    void chooseOperator(const QString &code);
    void grantSelected();
    void grantByDoubleClick(List list);
    void revokeSelected();
    void revokeEverything();
    void grantEverything();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool codeMissing();
    void fillCommands();
    void fillGranted();
    // Expects the operator code to have been checked by the caller.
    void grantFrom(List list, bool swallowErrors);

    QComboBox *code_;
    QLineEdit *name_;
    QListWidget *menus_;
    QListWidget *commands_;
    QListWidget *granted_;
    // In the order menus, commands, granted.
    QLabel *headings_[3];
    QPushButton *grant_;
    QPushButton *revoke_;
    QPushButton *revokeAll_;
    QPushButton *grantAll_;
    // Set by enterList and read by grantSelected.
    List active_ = List::None;
    bool grantedOpen_ = false;
    // These three match their list widgets row for row, so each must be refilled together with its
    // widget.
    QList<MenuFunction> menuRows_;
    QList<MenuFunction> commandRows_;
    QList<MenuFunction> grantedRows_;
};
