/*
 * Declares two screens that edit the texts kept by StockPhrases, one as a list of records and one
 * as a fixed set of boxes. The accessors hand out widgets the screen owns, valid only while it
 * lives.
 */
#pragma once

#include "admin/StockPhrases.h"
#include "core/ui/WorkScreen.h"

class QComboBox;
class QLineEdit;
class QTableWidget;

// TFormfzgl ("辅助参数设置"): the stock phrases the pick lists offer.
class StockPhrasesScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit StockPhrasesScreen(QWidget *parent = nullptr);

    QComboBox *categoryBox() const { return category_; }
    QLineEdit *phraseBox() const { return phrase_; }
    QTableWidget *grid() const { return grid_; }

    void save();
    void removeSelected();
    void showAll();

private:
    void fill(const QList<StockPhrases::Phrase> &rows);
    QComboBox *category_;
    QLineEdit *phrase_;
    QTableWidget *grid_;
    // The records behind the grid, in grid order. Replaced only by fill(), and read for the key to
    // delete.
    QList<StockPhrases::Phrase> rows_;
};

// TFormzdygl ("自定义显示内容"): the titles of the ten medical-record sections.
class SectionTitlesScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit SectionTitlesScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }
    QLineEdit *titleBox(int section) const { return boxes_[section]; }
    void save();

private:
    QLineEdit *boxes_[10];
};
