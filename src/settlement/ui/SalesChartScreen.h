#pragma once

#include "core/ui/WorkScreen.h"
#include "settlement/SalesChart.h"

class DateBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;

// Paints one SalesChart.
class SalesChartView : public QWidget {
    Q_OBJECT
public:
    explicit SalesChartView(QWidget *parent = nullptr);
    SalesChart chart;

protected:
    void paintEvent(QPaintEvent *) override;
};

// "销售分析图示": sales of settled bills by day or by month as a paged bar chart.
class SalesChartScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit SalesChartScreen(QWidget *parent = nullptr);
    bool opensMaximized() const override { return false; }

    void query();
    void save();
    // The chart of the chosen mode.
    SalesChartView *active() const;
    void showMode();
    void updatePaging();

    DateBox *from, *to;
    QRadioButton *byDay, *byMonth;
    QPushButton *findButton, *backButton, *saveButton;
    QComboBox *style;
    QCheckBox *view3d, *marks, *scaleLastPage;
    QScrollBar *depth;
    QRadioButton *allPoints, *somePoints;
    QSpinBox *perPage;
    QLabel *pageLabel;
    QPushButton *firstButton, *backPageButton, *nextButton, *lastButton;
    QPushButton *zoomInButton, *zoomOutButton, *resetButton;
    SalesChartView *dailyChart, *monthlyChart;
};
