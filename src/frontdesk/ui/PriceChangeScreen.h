/*
 * Declares the screen for bulk price changes; the rows found by the last search are the ones a
 * change is applied to.
 */
#pragma once

#include "core/ui/WorkScreen.h"
#include "frontdesk/ChargeItems.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

// TFormsfxmdjxg: percentage price changes over a filtered list of items.
class PriceChangeScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit PriceChangeScreen(QWidget *parent = nullptr);

    QLineEdit *nameBox() const { return name_; }
    QComboBox *kindBox() const { return kind_; }
    QRadioButton *upButton() const { return up_; }
    QRadioButton *downButton() const { return down_; }
    QLineEdit *upBox() const { return upPercent_; }
    QLineEdit *downBox() const { return downPercent_; }
    QCheckBox *wholeBox() const { return whole_; }
    QTableWidget *grid() const { return grid_; }

    // True when the filter matched at least one item; otherwise a message was shown.
    bool search();
    void apply();

private:
    void showDirection();
    // Runs the filter again and refills rows_ and the grid without any message.
    void refresh();

    QLineEdit *name_, *code_, *upPercent_, *downPercent_;
    QComboBox *dl_, *xl_, *kind_;
    QRadioButton *up_, *down_;
    QLabel *upLabel_, *downLabel_;
    QCheckBox *whole_;
    QTableWidget *grid_;
    // Result of the last refresh(), in grid order, and the input of apply().
    QList<ChargeItemRow> rows_;
};
