#pragma once

#include "admin/SystemInitialisation.h"
#include "core/ui/WorkScreen.h"

#include <QMap>

class DateBox;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

// TFormcsh ("系统初始化"): empties the business data of the server database.
// The selection box is kept hidden, so as shown only the fixed deletes run.
class SystemInitialisationScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit SystemInitialisationScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    QPushButton *initialiseButton() const { return initialise_; }
    QPushButton *backButton() const { return back_; }
    QGroupBox *selectionBox() const { return selection_; }
    QCheckBox *groupBox(SystemInitialisation::Group g) const { return groups_.value(g); }
    DateBox *dateBox() const { return date_; }
    QRadioButton *membersRadio() const { return members_; }
    QRadioButton *nonMembersRadio() const { return nonMembers_; }
    QRadioButton *allRadio() const { return all_; }

    // "初始化".
    void initialise();

private:

    QPushButton *initialise_;
    QPushButton *back_;
    QGroupBox *selection_;
    QMap<SystemInitialisation::Group, QCheckBox *> groups_;
    DateBox *date_;
    QRadioButton *members_;
    QRadioButton *nonMembers_;
    QRadioButton *all_;
};
