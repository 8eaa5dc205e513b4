#pragma once

#include "core/report/ReportTemplate.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QPushButton;
namespace db { class Database; }

namespace report {

class DesignerElementItem;

// "报表设计": opens a template file, lets the user move, resize and edit its
// elements and band heights, previews it over the current print tables and
// saves it back to the same file.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // `printData` is the workstation's database with the print tables; null
    // previews without rows.
    ReportDesigner(const QString &fileName, ReportTemplate tmpl, db::Database *printData, QWidget *parent = nullptr);

    // Loads the named template of the program folder and runs the designer;
    // a missing file opens an empty report over `binding`, to be saved as
    // that file; a broken one is reported through Prompt.
    static void edit(QWidget *parent, const QString &templateName, db::Database *printData,
                     const PrintBinding &binding);

    const ReportTemplate &current() const { return tmpl_; }
    bool isModified() const { return modified_; }

    void selectBand(int band);
    void selectElement(int band, int element);
    int selectedBand() const { return band_; }
    int selectedElement() const { return element_; }
    // Moves the selected element as a drag on the canvas does (layout unit).
    void moveSelected(double x, double y);
    void resizeSelected(double w, double h);

    // Writes the template back to its file; false (with a message) on error.
    bool save();
    void preview();

    // The editing controls, for the keyboard and for tests.
    QComboBox *bandBox = nullptr;
    QDoubleSpinBox *bandHeightBox = nullptr;
    QLineEdit *textBox = nullptr;
    QLineEdit *maskBox = nullptr;
    QDoubleSpinBox *xBox = nullptr, *yBox = nullptr, *wBox = nullptr, *hBox = nullptr;
    QDoubleSpinBox *fontSizeBox = nullptr;
    QCheckBox *boldBox = nullptr;
    QCheckBox *borderBox = nullptr;
    QCheckBox *fixedBox = nullptr;
    QComboBox *alignBox = nullptr;
    QPushButton *addButton = nullptr, *deleteButton = nullptr;
    QPushButton *previewButton = nullptr, *saveButton = nullptr, *closeButton = nullptr;

    void reject() override;

private:
    friend class DesignerElementItem;
    void buildControls();
    void rebuildScene();
    void showSelection();
    void applyControls();
    void itemMoved(int band, int element, QPointF topLeftInUnits, QSizeF sizeInUnits);
    Element *selected();
    double scale() const;
    double bandTop(int band) const;

    QString fileName_;
    ReportTemplate tmpl_;
    db::Database *printData_;
    QGraphicsScene *scene_ = nullptr;
    QGraphicsView *view_ = nullptr;
    int band_ = -1;
    int element_ = -1;
    bool modified_ = false;
    bool updating_ = false;
};

} // namespace report
