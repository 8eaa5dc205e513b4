#pragma once

#include "core/ui/DataGrid.h"
#include "core/ui/WorkScreen.h"
#include "settlement/ManagerQueries.h"
#include "settlement/ManagerReportLayouts.h"

#include <optional>

class DateBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;

// The common frame of the manager's query screens: two dates, the condition
// panel, 查询 / 打印预览 / 导出Excel / 返回, the grid and the totals.
class ManagerQueryScreen : public WorkScreen {
    Q_OBJECT
public:
    enum class EmptyTotals { Clear, Zero, Keep };
    struct Setup {
        QString caption;
        int daysBack = 0; // the from date on opening: today minus this
        QList<DataGrid::Column> columns;
        QList<std::pair<QString, QString>> totals; // status caption, total field
        std::optional<ManagerReportLayout::Kind> layout; // no print when unset
        bool exportable = false;
        QString emptyMessage;
        EmptyTotals emptyTotals = EmptyTotals::Clear;
        QString dateMessage = QStringLiteral("日期不能为空！");
    };
    explicit ManagerQueryScreen(const Setup &setup, QWidget *parent = nullptr);

    void query();
    void previewList();
    void exportList();
    // The value shown beside a total's caption.
    QString totalText(const QString &caption) const;

    DateBox *from, *to;
    QGroupBox *conditions;
    QPushButton *findButton, *previewButton = nullptr, *exportButton = nullptr, *backButton;
    QTableWidget *grid;
    ManagerQueries::Result result;

protected:
    virtual ManagerQueries::Result run(const QDate &first, const QDate &last) = 0;
    virtual std::optional<ManagerReportLayout::Kind> layoutKind() const { return setup_.layout; }
    // The grid the result is shown in.
    virtual QTableWidget *shownGrid() const { return grid; }
    virtual const QList<DataGrid::Column> &shownColumns() const { return setup_.columns; }
    // Totals the print shows instead of summing its rows (field -> text).
    virtual QMap<QString, QString> printedTotals() const { return {}; }
    void close_();
    // Picking the to date moves the focus here.
    void focusAfterDates(QWidget *w);
    // Tab reaches the buttons under the conditions after `lastCondition`, a
    // condition added below the dates.
    void buttonsAfter(QWidget *lastCondition);
    QGridLayout *conditionGrid;
    QHBoxLayout *buttons;
    QStatusBar *status;

private:
    void show(const ManagerQueries::Result &r);
    Setup setup_;
    QMap<QString, QLabel *> totals_; // by caption
};
