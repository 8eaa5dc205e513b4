/*
 * A dialog that edits a report template on a scaled canvas beside a form of controls. The template
 * in tmpl_ is what counts: canvas and form both write into it and are both refilled from it. A
 * drag ends in itemMoved and a typed value in applyControls; both find the element through
 * selected(), change it and have rebuildScene draw the canvas anew. The selection is kept as two
 * indices, band_ and element_, because canvas items do not survive a redraw. updating_ silences
 * the controls' handlers while showSelection fills them, and modified_ makes reject offer to save.
 */
#include "core/report/ui/ReportDesigner.h"

#include "core/report/Renderer.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace report {

namespace {

constexpr double kGap = 16; // room above each band for its name, in scene pixels

// The name shown in the band list, on the canvas and in the preview's warnings. Groups count from
// 0 in the template and from 1 here: group 0 reads 分组头 1.
QString bandTitle(const Band &b)
{
    switch (b.kind) {
    case BandKind::Title: return QStringLiteral("标题");
    case BandKind::PageHeader: return QStringLiteral("页眉");
    case BandKind::ColumnHeader: return QStringLiteral("列标题");
    case BandKind::GroupHeader: return QStringLiteral("分组头 %1").arg(b.group + 1);
    case BandKind::GroupChild: return QStringLiteral("分组子区 %1").arg(b.group + 1);
    case BandKind::Detail: return QStringLiteral("明细");
    case BandKind::GroupFooter: return QStringLiteral("分组尾 %1").arg(b.group + 1);
    case BandKind::Summary: return QStringLiteral("汇总");
    case BandKind::PageFooter: return QStringLiteral("页脚");
    }
    return QString();
}

} // namespace

// An element on the canvas: dragged to move, dragged by its lower-right
// corner to resize.
class DesignerElementItem : public QGraphicsRectItem {
public:
    // The rectangle starts at the item's own origin and its place is held in pos(), so a move
    // changes only pos() and a resize only rect(); the release handler reads both. A pen of width
    // 0 stays one pixel wide at any zoom.
    DesignerElementItem(ReportDesigner *d, int band, int element, const QRectF &r, const QString &caption)
        : QGraphicsRectItem(0, 0, r.width(), r.height()), d_(d), band_(band), element_(element), caption_(caption)
    {
        setPos(r.topLeft());
        setFlags(ItemIsMovable | ItemIsSelectable);
        setPen(QPen(Qt::gray, 0, Qt::DashLine));
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *o, QWidget *w) override
    {
        QGraphicsRectItem::paint(p, o, w);
        p->setPen(isSelected() ? Qt::blue : Qt::black);
        p->drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption_);
    }

    // Lets selectElement find an item by its indices, as items are replaced at each redraw.
    bool is(int band, int element) const { return band == band_ && element == element_; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        const QPointF corner = rect().bottomRight();
        // The press decides for the whole drag. With the corner at (120, 24), a press at (115, 22)
        // is 5 + 2 = 7 pixels off and resizes; one at (115, 20) is 9 off and moves.
        resizing_ = (e->pos() - corner).manhattanLength() < 8;
        d_->selectElement(band_, element_);
        QGraphicsRectItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (resizing_) {
            // The top-left corner stays put and neither side goes below 4 pixels, which is 1 mm in
            // a millimetre layout. The base handler is skipped, or the item would move while it is
            // resized.
            setRect(0, 0, std::max(4.0, e->pos().x()), std::max(4.0, e->pos().y()));
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override
    {
        QGraphicsRectItem::mouseReleaseEvent(e);
        // Scene pixels go back to layout units here. In a millimetre layout an item at (40, 56) in
        // the first band, whose top is 16, is reported at (10, 10).
        const double s = d_->scale();
        const double top = d_->bandTop(band_);
        // The band owns the element: report the place relative to the band.
        d_->itemMoved(band_, element_, QPointF(pos().x() / s, (pos().y() - top) / s),
                      QSizeF(rect().width() / s, rect().height() / s));
        resizing_ = false;
    }

private:
    // Not owned: the designer is the parent of the scene that owns this item.
    ReportDesigner *d_;
    // Places in the template's band and element lists, right only until those lists change; the
    // redraw after an add or delete makes items with new ones.
    int band_;
    int element_;
    QString caption_;
    bool resizing_ = false;
};

// The order matters: buildControls makes the scene that rebuildScene fills and the boxes that
// selectBand writes to. A template without bands leaves band_ at -1, which the handlers check for.
ReportDesigner::ReportDesigner(const QString &fileName, ReportTemplate tmpl, db::Database *printData, QWidget *parent)
    : QDialog(parent), fileName_(fileName), tmpl_(std::move(tmpl)), printData_(printData)
{
    setWindowTitle(QStringLiteral("报表设计"));
    resize(1100, 700);
    buildControls();
    rebuildScene();
    if (!tmpl_.layout.bands.isEmpty()) selectBand(0);
}

void ReportDesigner::edit(QWidget *parent, const QString &templateName, db::Database *printData,
                          const PrintBinding &binding)
{
    try {
        const QString file = ReportTemplate::fileOf(templateName);
        // A lost template is made again here.
        ReportDesigner d(file, QFileInfo::exists(file) ? ReportTemplate::load(file) : ReportTemplate::blank(binding),
                         printData, parent);
        runDialog(d);
    } catch (const TemplateError &e) {
        Prompt::warn(parent, e.message());
    }
}

// Scene pixels for one layout unit: 10 mm become 40 pixels, while other units map one to one.
// Drawing and dragging must both use it, or an element would jump when released.
double ReportDesigner::scale() const
{
    return tmpl_.layout.page.unit == Unit::Millimetre ? 4.0 : 1.0;
}

// The scene y of a band's upper edge, below its name. The gap is in pixels and is not scaled: with
// millimetre bands 10 and 20 high, band 0 starts at 16 and band 1 at 16 + 40 + 16 = 72.
double ReportDesigner::bandTop(int band) const
{
    double y = 0;
    for (int i = 0; i < band && i < tmpl_.layout.bands.size(); ++i) y += kGap + tmpl_.layout.bands.at(i).height * scale();
    return y + kGap;
}

void ReportDesigner::buildControls()
{
    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_, this);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto spin = [this](double max) {
        auto *s = new QDoubleSpinBox(this);
        s->setRange(0, max);
        // Two decimals match the rounding in itemMoved, so a dragged place is shown in full and is
        // not altered when another control writes all the boxes back.
        s->setDecimals(2);
        s->setSingleStep(tmpl_.layout.page.unit == Unit::Millimetre ? 0.5 : 1);
        return s;
    };
    bandBox = new QComboBox(this);
    bandHeightBox = spin(5000);
    textBox = new QLineEdit(this);
    maskBox = new QLineEdit(this);
    xBox = spin(5000);
    // An element may reach left of or above its band. With a minimum of 0 the box would show 0 for
    // such a place, and the next edit of any control would store that 0.
    xBox->setMinimum(-5000);
    yBox = spin(5000);
    yBox->setMinimum(-5000);
    wBox = spin(5000);
    hBox = spin(5000);
    fontSizeBox = spin(72);
    // Checked once typed, not at its first digit.
    fontSizeBox->setKeyboardTracking(false);
    boldBox = new QCheckBox(QStringLiteral("粗体"), this);
    borderBox = new QCheckBox(QStringLiteral("边框"), this);
    fixedBox = new QCheckBox(QStringLiteral("固定高度"), this);
    fixedBox->setToolTip(QStringLiteral("文字放不下时不加高，截断处印“…”；金额、数量、日期不截断，缩小（不小于6磅）仍放不下时加高印全"));
    alignBox = new QComboBox(this);
    alignBox->addItems({QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")});
    addButton = new QPushButton(QStringLiteral("新增"), this);
    deleteButton = new QPushButton(QStringLiteral("删除"), this);
    previewButton = new QPushButton(QStringLiteral("预览"), this);
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("区域"), bandBox);
    form->addRow(QStringLiteral("区域高度"), bandHeightBox);
    form->addRow(QStringLiteral("内容"), textBox);
    form->addRow(QStringLiteral("格式"), maskBox);
    form->addRow(QStringLiteral("左"), xBox);
    form->addRow(QStringLiteral("上"), yBox);
    form->addRow(QStringLiteral("宽"), wBox);
    form->addRow(QStringLiteral("高"), hBox);
    form->addRow(QStringLiteral("字号"), fontSizeBox);
    form->addRow(QStringLiteral("对齐"), alignBox);
    form->addRow(boldBox, borderBox);
    form->addRow(fixedBox);
    auto *edits = new QHBoxLayout;
    edits->addWidget(addButton);
    edits->addWidget(deleteButton);
    form->addRow(edits);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(previewButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    auto *side = new QVBoxLayout;
    side->addLayout(form);
    side->addStretch();
    side->addLayout(buttons);
    auto *main = new QHBoxLayout(this);
    main->addWidget(view_, 1);
    main->addLayout(side);

    // Filled before the signal is connected: the first item added becomes current and would
    // otherwise already select a band.
    for (const Band &b : tmpl_.layout.bands) bandBox->addItem(bandTitle(b));
    connect(bandBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        // showSelection sets the index too; that must not come back here and drop the selected
        // element.
        if (!updating_) selectBand(i);
    });
    connect(bandHeightBox, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (updating_ || band_ < 0) return;
        tmpl_.layout.bands[band_].height = h;
        modified_ = true;
        // The whole canvas is redrawn because the bands below shift with this height.
        rebuildScene();
    });
    for (QLineEdit *e : {textBox, maskBox}) connect(e, &QLineEdit::textChanged, this, [this] { applyControls(); });
    for (QDoubleSpinBox *s : {xBox, yBox, wBox, hBox, fontSizeBox})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { applyControls(); });
    for (QCheckBox *c : {boldBox, borderBox, fixedBox}) connect(c, &QCheckBox::toggled, this, [this] { applyControls(); });
    connect(alignBox, &QComboBox::currentIndexChanged, this, [this] { applyControls(); });
    connect(addButton, &QPushButton::clicked, this, [this] {
        if (band_ < 0) return;
        Band &b = tmpl_.layout.bands[band_];
        const double unit = tmpl_.layout.page.fromMm(1);
        // 30 mm wide and as high as the band, but between 1 and 6 mm: a 4 mm band gets a 4 mm box,
        // a band of height 0 gets 1 mm, a 20 mm band gets 6 mm.
        b.text(QRectF(0, 0, 30 * unit, std::min(std::max(b.height, unit), 6 * unit)), QStringLiteral("新文本"))
            .expand = true;
        modified_ = true;
        rebuildScene();
        // Selected after the redraw, since the new element has no canvas item before it.
        selectElement(band_, int(b.elements.size()) - 1);
    });
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        if (!selected()) return;
        tmpl_.layout.bands[band_].elements.removeAt(element_);
        modified_ = true;
        // Cleared before the redraw: once element 2 is removed, the former element 3 has index 2
        // and would be drawn as selected.
        element_ = -1;
        rebuildScene();
        showSelection();
    });
    connect(previewButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { preview(); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(closeButton, &QPushButton::clicked, this, &ReportDesigner::reject);
    // Return and Tab follow the form top to bottom; the chain then reaches
    // 预览 before 新增 and 删除, so Return never adds or deletes an element.
    QWidget *order[] = {bandBox, bandHeightBox, textBox,   maskBox,       xBox,       yBox,        wBox,
                        hBox,    fontSizeBox,   alignBox,  boldBox,       borderBox,  fixedBox,    previewButton,
                        saveButton, closeButton, addButton, deleteButton};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    // Return in a box confirms it and moves on; it never presses 新增 or another button.
    setUpEnterKeys(this);
}

// Deletes every canvas item and makes them again from the template, so no item pointer may be kept
// across a call. The highlight is restored from band_ and element_.
void ReportDesigner::rebuildScene()
{
    scene_->clear();
    const double s = scale();
    // Elements sit inside the margins, so a band is as wide as the printable width.
    const double width = tmpl_.layout.contentWidth() * s;
    for (int bi = 0; bi < tmpl_.layout.bands.size(); ++bi) {
        const Band &b = tmpl_.layout.bands.at(bi);
        const double top = bandTop(bi);
        auto *label = scene_->addSimpleText(bandTitle(b));
        label->setPos(0, top - kGap);
        label->setBrush(Qt::darkGray);
        // Added before the band's elements so that it lies beneath them and they receive the
        // mouse.
        scene_->addRect(QRectF(0, top, width, b.height * s), QPen(Qt::lightGray), QBrush(QColor(250, 250, 245)));
        for (int ei = 0; ei < b.elements.size(); ++ei) {
            const Element &e = b.elements.at(ei);
            // The caption tells the kinds apart: a field named qty shows as [qty], a sum of it as
            // Σ qty, plain text as it is.
            QString caption = e.text;
            if (e.kind == ElementKind::Line) caption = QStringLiteral("—");
            else if (e.kind == ElementKind::Frame) caption.clear();
            else if (e.kind == ElementKind::Sum) caption = QStringLiteral("Σ ") + e.text;
            else if (e.kind == ElementKind::Field) caption = u'[' + e.text + u']';
            // Drawn at least 4 pixels each way, so that a thin line can still be seen and grabbed.
            QRectF r(e.rect.x() * s, top + e.rect.y() * s, std::max(4.0, e.rect.width() * s),
                     std::max(4.0, e.rect.height() * s));
            auto *item = new DesignerElementItem(this, bi, ei, r, caption);
            scene_->addItem(item);
            if (bi == band_ && ei == element_) item->setSelected(true);
        }
    }
    // Set anew each time, because a scene's own automatic rectangle grows but never shrinks.
    scene_->setSceneRect(scene_->itemsBoundingRect().adjusted(0, 0, 20, 20));
}

// Null when only a band is selected or an index is out of range. The pointer leads into the
// element list, so it must not be used after an element is added or removed.
Element *ReportDesigner::selected()
{
    if (band_ < 0 || band_ >= tmpl_.layout.bands.size()) return nullptr;
    auto &elements = tmpl_.layout.bands[band_].elements;
    if (element_ < 0 || element_ >= elements.size()) return nullptr;
    return &elements[element_];
}

// Leaves no element selected: the element's controls go disabled, while the band's height stays
// editable.
void ReportDesigner::selectBand(int band)
{
    band_ = band;
    element_ = -1;
    showSelection();
}

void ReportDesigner::selectElement(int band, int element)
{
    band_ = band;
    element_ = element;
    showSelection();
    // Items are marked in place rather than redrawn, since this also runs inside an item's mouse
    // press. The cast passes over band names and backgrounds.
    for (QGraphicsItem *i : scene_->items())
        if (auto *e = dynamic_cast<DesignerElementItem *>(i)) e->setSelected(e->is(band, element));
}

void ReportDesigner::showSelection()
{
    // Each setter below emits a change signal. Without this flag, setting the text would make
    // applyControls copy the remaining boxes, still holding the previous element's values, into
    // the newly selected one.
    updating_ = true;
    bandBox->setCurrentIndex(band_);
    bandHeightBox->setValue(band_ >= 0 ? tmpl_.layout.bands.at(band_).height : 0);
    const Element *e = selected();
    for (QWidget *w : std::initializer_list<QWidget *>{textBox, maskBox, xBox, yBox, wBox, hBox, fontSizeBox, boldBox,
                                                      borderBox, fixedBox, alignBox, deleteButton})
        w->setEnabled(e != nullptr);
    if (e) {
        textBox->setText(e->text);
        maskBox->setText(e->mask);
        xBox->setValue(e->rect.x());
        yBox->setValue(e->rect.y());
        wBox->setValue(e->rect.width());
        hBox->setValue(e->rect.height());
        fontSizeBox->setValue(e->font.size);
        boldBox->setChecked(e->font.bold);
        // Ticked only for all four sides; a partly ruled element shows as unticked.
        borderBox->setChecked(e->borders == AllBorders);
        fixedBox->setChecked(e->fixedHeight);
        alignBox->setCurrentIndex(e->align & Qt::AlignRight ? 2 : e->align & Qt::AlignHCenter ? 1 : 0);
    } else {
        textBox->clear();
        maskBox->clear();
    }
    updating_ = false;
}

// Copies all the boxes into the selected element, whichever one changed, so they must all hold
// that element's values beforehand; showSelection sees to that.
void ReportDesigner::applyControls()
{
    if (updating_) return;
    Element *e = selected();
    if (!e) return;
    e->text = textBox->text();
    e->mask = maskBox->text();
    e->rect = QRectF(xBox->value(), yBox->value(), wBox->value(), hBox->value());
    // 0 is the layout's own size; a smaller one would print unreadable.
    if (const double size = fontSizeBox->value(); size > 0 && size < Renderer::MinPoints) {
        // Blocked so that correcting the value does not enter applyControls a second time.
        const QSignalBlocker quiet(fontSizeBox);
        fontSizeBox->setValue(Renderer::MinPoints);
        Prompt::info(this, QStringLiteral("字号不能小于%1磅（更小的字印出来看不清），已改为%1磅。").arg(Renderer::MinPoints));
    }
    e->font.size = fontSizeBox->value();
    e->font.bold = boldBox->isChecked();
    e->fixedHeight = fixedBox->isChecked();
    // Partly ruled cells keep their sides until the box is ticked or cleared.
    if (borderBox->isChecked() != (e->borders == AllBorders)) e->borders = borderBox->isChecked() ? AllBorders : NoBorder;
    // The form offers only the horizontal choice, so the vertical part is carried over: centred
    // vertically and left becomes centred vertically and right when 右 is chosen.
    const Qt::Alignment v = e->align & Qt::AlignVertical_Mask;
    e->align = v | (alignBox->currentIndex() == 2 ? Qt::AlignRight
                    : alignBox->currentIndex() == 1 ? Qt::AlignHCenter
                                                    : Qt::AlignLeft);
    modified_ = true;
    rebuildScene();
}

void ReportDesigner::itemMoved(int band, int element, QPointF topLeft, QSizeF size)
{
    band_ = band;
    element_ = element;
    Element *e = selected();
    if (!e) return;
    const auto round2 = [](double v) { return std::round(v * 100) / 100; };
    const QRectF r(round2(topLeft.x()), round2(topLeft.y()), round2(size.width()), round2(size.height()));
    // A drag that ends on the same rounded values leaves the template unmodified.
    if (r != e->rect) {
        e->rect = r;
        modified_ = true;
    }
    showSelection();
    // Rebuilt later: the item that called us is still handling its event.
    QMetaObject::invokeMethod(this, [this] { rebuildScene(); }, Qt::QueuedConnection);
}

void ReportDesigner::moveSelected(double x, double y)
{
    if (Element *e = selected()) itemMoved(band_, element_, QPointF(x, y), e->rect.size());
}

void ReportDesigner::resizeSelected(double w, double h)
{
    if (Element *e = selected()) itemMoved(band_, element_, e->rect.topLeft(), QSizeF(w, h));
}

bool ReportDesigner::save()
{
    try {
        tmpl_.save(fileName_);
        // Reached only when the write succeeded; after an error the changes still count as unsaved
        // and closing asks again.
        modified_ = false;
        return true;
    } catch (const TemplateError &e) {
        Prompt::warn(this, e.message());
        return false;
    }
}

// Checks that the bands fit the page, lays the report out once to look for narrow amounts, then
// hands the document to ReportOutput, which lays it out itself. It works on the template in
// memory, so unsaved changes show.
void ReportDesigner::preview()
{
    // The page header and footer print on every page: a footer that leaves no
    // room for a row with them prints pages without rows, itself off the sheet.
    const Layout &layout = tmpl_.layout;
    const QString unit = layout.page.unit == Unit::Millimetre ? QStringLiteral("毫米") : QStringLiteral("像素");
    if (const Band *footer = layout.band(BandKind::PageFooter)) {
        const Band *header = layout.band(BandKind::PageHeader);
        const Band *detail = layout.band(BandKind::Detail);
        const double printable = layout.page.sheetSize().height() - layout.page.top - layout.page.bottom;
        // A header printed on the first page only is left out. With 277 mm printable, a footer of
        // 250, a header of 20 and a detail row of 8 need 278 and are refused.
        const double needed = footer->height + (header && !header->firstPageOnly ? header->height : 0)
                              + (detail ? detail->height : 0);
        // The small tolerance lets bands that fill the page exactly pass despite rounding in the
        // sums.
        if (needed > printable + 1e-6) {
            Prompt::warn(this, QStringLiteral("「%1」高 %2 %5，与每页的页眉和一行明细合起来高 %3 %5，"
                                              "超过了页面可印的高度 %4 %5，放不下，请改低。")
                                   .arg(bandTitle(*footer))
                                   .arg(footer->height, 0, 'f', 2)
                                   .arg(needed, 0, 'f', 2)
                                   .arg(printable, 0, 'f', 2)
                                   .arg(unit));
            return;
        }
    }
    const PrintTables data = printData_ ? PrintTables::read(*printData_, tmpl_.tables()) : PrintTables();
    Document doc = tmpl_.document(data);
    std::optional<Renderer> laid(std::in_place, doc);
    if (laid->pageCount() == 0) {
        // Without print data the design itself is still worth seeing.
        Layout l = tmpl_.layout;
        l.printIfEmpty = true;
        doc = Document::of(l, std::make_shared<RecordRows>());
        // Laid out again for the replaced document, so that the check below looks at what will be
        // shown.
        laid.emplace(doc);
    }
    // An amount too wide for its box even at the smallest size prints whole
    // past the box's edge, over what lies beside it: the designer names the
    // box and the width it needs.
    const PageSetup &page = layout.page;
    QStringList narrow;
    for (const Renderer::Narrow &o : laid->narrowAmounts()) {
        const Element &e = o.band->elements.at(o.element);
        narrow << QStringLiteral("%1「%2」：宽 %3 %5，须 %4 %5")
                      .arg(bandTitle(*o.band), e.text)
                      .arg(e.rect.width(), 0, 'f', 2)
                      .arg(std::ceil(page.fromMm(o.needMm) * 100) / 100, 0, 'f', 2)
                      .arg(unit);
    }
    // Only a warning: the preview opens afterwards all the same.
    if (!narrow.isEmpty())
        Prompt::warn(this, QStringLiteral("以下金额的框太窄，最小字号（6磅）也放不下，"
                                          "金额会整行印到框外，可能压住旁边的内容，请加宽：\n")
                               + narrow.join(u'\n'));
    ReportOutput::preview(this, doc);
}

void ReportDesigner::reject()
{
    // A yes saves first, and a failed save keeps the dialog open so the changes are not lost. A no
    // closes and drops them; an unmodified template closes without a question.
    if (modified_ && Prompt::ask(this, QStringLiteral("报表模板已修改，是否保存？"), QStringLiteral("报表设计")) && !save())
        return;
    QDialog::reject();
}

} // namespace report
