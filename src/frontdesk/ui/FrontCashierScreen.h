#pragma once

#include "core/ui/WorkScreen.h"
#include "frontdesk/FrontCashier.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormsygl ("前台收银管理"): gathers occupied tables into one bill and hands
// it to the checkout.
class FrontCashierScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit FrontCashierScreen(QWidget *parent = nullptr);

    QTableWidget *candidateGrid() const { return candidates_; }
    QTableWidget *chosenGrid() const { return chosen_; }
    QTableWidget *lineGrid() const { return lines_; }
    QLineEdit *numberBox() const { return number_; }
    QLabel *totalValue() const { return total_; }
    QPushButton *checkoutButton() const { return checkout_; }
    QPushButton *refreshButton() const { return refresh_; }
    QPushButton *discountButton() const { return discount_; }

    void chooseRow(int row);
    void chooseByNumber();
    void unchooseRow(int row);
    // "结帐 (F7)" and the F7 key: the total summed again, then the checkout.
    void checkout();
    // Reads the three lists again as showing the screen does.
    void refresh();
    void openDiscount();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void choose(const QString &fjh);
    // A table another workstation chose: asks whether to release it and
    // then chooses it here; false when no other workstation holds it.
    bool offerRelease(const QString &fjh);
    // The to-choose list made afresh (tables given back or released
    // elsewhere join it, tables taken leave it), then every list read.
    void reloadAll();
    // Every reload reads all three lists and the total.
    void reloadLists(FrontCashier::LineOrder order);
    // Tables listed as chosen here that another cashier released meanwhile:
    // the lists are read again and the cashier is told; false when none.
    bool reloadIfReleased();
    void reloadCandidates();
    void reloadChosen();
    void reloadLines(FrontCashier::LineOrder order);
    // Shows the lines' total and returns it as stored, the checkout's figure.
    Money recomputeTotal();

    QString ws_;
    QTableWidget *candidates_, *chosen_, *lines_;
    QLineEdit *number_;
    QLabel *total_;
    QPushButton *checkout_, *refresh_, *discount_;
    QList<FrontCashier::TableRow> candidateRows_, chosenRows_;
};
