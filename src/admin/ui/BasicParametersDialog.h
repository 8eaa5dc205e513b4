#pragma once

#include "admin/BasicParameters.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;

// TFormcssz ("基础参数设置"): company data, paper and print-on-save of the
// settings file. Only the company page is offered; the paper page and the
// page of further lists keep their behaviour with their tabs hidden.
class BasicParametersDialog : public QDialog {
    Q_OBJECT
public:
    explicit BasicParametersDialog(QWidget *parent = nullptr);

    QTabWidget *pages() const { return pages_; }
    QLineEdit *companyBox() const { return company_; }
    QLineEdit *addressBox() const { return address_; }
    QLineEdit *phoneBox() const { return phone_; }
    QCheckBox *printOnSaveBox() const { return printOnSave_; }
    QRadioButton *paperRadio(int choice) const; // 3, 2 or 1

    void saveCompany();
    // The hidden page.
    QLineEdit *paymentBox() const { return payment_; }
    QLineEdit *staffBox(int i) const { return staff_[i]; } // number, name, password, confirmation
    QComboBox *phraseCategoryBox() const { return phraseCategory_; }
    QLineEdit *phraseBox() const { return phrase_; }
    QTableWidget *phraseGrid() const { return phraseGrid_; }
    void savePayment();
    void saveStaff();
    void savePhrase();
    void removePhrase();

private:
    QWidget *auxiliaryPage();
    void fillPhrases(const QList<BasicParameters::Phrase> &rows);
    void say(const QString &text);

    QTabWidget *pages_;
    QLineEdit *company_, *address_, *phone_;
    QCheckBox *printOnSave_;
    QRadioButton *papers_[3];
    QLineEdit *payment_ = nullptr;
    QLineEdit *staff_[4] = {};
    QCheckBox *staffMaintain_ = nullptr, *staffQuery_ = nullptr;
    QLineEdit *payerName_ = nullptr, *payerCard_ = nullptr, *payerAccount_ = nullptr;
    QList<QLineEdit *> payerNumbers_;
    QLineEdit *unit_[5] = {};
    QComboBox *phraseCategory_ = nullptr;
    QLineEdit *phrase_ = nullptr;
    QTableWidget *phraseGrid_ = nullptr;
    QLineEdit *rate_ = nullptr;
    QList<BasicParameters::Phrase> phraseRows_;
};
