#pragma once

#include "core/ui/WorkScreen.h"

#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormmbb ("电子病历模板设计"): the record-section templates.
class TemplateListScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit TemplateListScreen(QWidget *parent = nullptr);

    void query();
    void addTemplate();
    void editTemplate();
    void deleteTemplate();
    void exportList();
    QVariantMap currentRow() const;

    QLineEdit *search;
    QPushButton *findButton, *addButton, *editButton, *deleteButton, *exportButton, *backButton;
    QTableWidget *grid;
    QLabel *count;
    // SelectedRowKey: the title of the row last clicked.
    QString selectedRowKey;
};
