/*
 * Edits one electronic medical record: the patient's particulars, the text sections and the price.
 * An empty row given to the constructor starts a new record, and a filled one opens a stored
 * record. The particulars can be taken from a member card or an earlier record, and the sections
 * from templates. current() gathers the boxes into a record, which both saving and printing use.
 * The card holder has no box, so each method that changes the patient must set it as well.
 */
#include "clinic/ui/MedicalRecordEditor.h"


#include "clinic/MedicalTemplates.h"
#include "clinic/ui/TreatmentHistoryDialog.h"
#include "core/DataModule.h"
#include "core/Dates.h"
#include "core/DocumentNumbers.h"
#include "core/ProgramFolder.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/report/ReportTemplate.h"
#include "core/report/ui/ReportDesigner.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "core/ui/TextFit.h"
#include "core/ui/SaveEnding.h"
#include "core/ui/SmallDialogs.h"
#include "core/ui/RefusedBox.h"
#include "members/PickLists.h"
#include "members/ui/PickListDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns each value into text, so the pick lists can show template rows like any other. A null
// value becomes an empty text.
Rows toRows(const QList<QVariantMap> &rows)
{
    Rows out;
    for (const QVariantMap &m : rows) {
        Row r;
        for (auto it = m.begin(); it != m.end(); ++it) r.insert(it.key(), it.value().toString());
        out << r;
    }
    return out;
}

// The search function asks the server each time with the text it is given. The list shows mbnrx,
// but chooseTemplate() inserts mbnr, so the rows must carry both.
PickListDialog::Kind templateChooser()
{
    return PickListDialog::Kind{
        QStringLiteral("模板信息"), QStringLiteral("标题或拼音助记符"),
        {{QStringLiteral("mbbt"), QStringLiteral("标题")}, {QStringLiteral("mbnrx"), QStringLiteral("内容")},
         {QStringLiteral("lb"), QStringLiteral("类别")}},
        [](const QString &t) { return toRows(MedicalTemplates::search(DataModule::instance().server(), t)); },
        false};
}

QComboBox *combo(QWidget *parent, const QStringList &items, int visible = 10)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->addItems(items);
    c->setMaxVisibleItems(visible);
    // Adding items to an empty combo box selects the first one. Without these two lines a new
    // record would show that entry, and save it, although nobody chose it.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    return c;
}

// Sets only the text, so a stored value missing from the list is still shown. currentText() reads
// it back, as an editable box returns what its edit line holds.
void setCombo(QComboBox *c, const QString &text)
{
    c->setEditText(text);
}

} // namespace

MedicalRecordEditor::MedicalRecordEditor(const QVariantMap &row, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("电子病历信息"));
    db::Database &server = DataModule::instance().server();
    // An empty row means a new record. save() passes this flag on to endSave().
    editMode_ = !row.isEmpty();

    date = new DateBox(this);
    birth = new DateBox(this);
    card = new QLineEdit(this);
    cardButton = new QPushButton(QStringLiteral("选择"), this);
    name = new QLineEdit(this);
    sex = combo(this, {QStringLiteral("男"), QStringLiteral("女")});
    age = new QLineEdit(this);
    recordNo = new QLineEdit(this);
    number = new QLineEdit(this);
    // Hidden and read-only, yet still needed: the box holds the document number that current()
    // puts into the record.
    number->setReadOnly(true);
    number->setVisible(false);
    occupation = combo(this, PickLists::phraseList(server, QStringLiteral("职业")));
    nativePlace = combo(this, PickLists::phraseList(server, QStringLiteral("籍贯")), 30);
    marital = combo(this, {QStringLiteral("已结婚"), QStringLiteral("未结婚")});
    education = combo(this, PickLists::phraseList(server, QStringLiteral("文化程度")), 20);
    idNumber = new QLineEdit(this);
    address = new QLineEdit(this);
    addressButton = new QPushButton(QStringLiteral("选择"), this);
    workUnit = new QLineEdit(this);
    workUnitButton = new QPushButton(QStringLiteral("选择"), this);
    phone = new QLineEdit(this);
    postcode = new QLineEdit(this);
    doctor = new QLineEdit(this);
    pharmacist = new QLineEdit(this);
    price = new QLineEdit(this);

    auto *head = new QGridLayout;
    auto label = [this](const QString &t) { return new QLabel(t, this); };
    // Each pair takes three grid columns for caption, box and an optional extra widget: c = 2
    // gives columns 6, 7 and 8.
    auto pair = [&](int r, int c, const QString &caption, QWidget *w, QWidget *extra = nullptr) {
        head->addWidget(label(caption), r, c * 3);
        head->addWidget(w, r, c * 3 + 1);
        if (extra) head->addWidget(extra, r, c * 3 + 2);
    };
    pair(0, 0, QStringLiteral("日期"), date);
    pair(0, 1, QStringLiteral("就诊卡号\n(会员卡号)"), card, cardButton);
    pair(0, 2, QStringLiteral("姓名"), name);
    pair(0, 3, QStringLiteral("性别"), sex);
    pair(1, 0, QStringLiteral("出生日期"), birth);
    pair(1, 1, QStringLiteral("年龄"), age);
    pair(1, 2, QStringLiteral("病历编号"), recordNo, label(QStringLiteral("(可不填写,可以为空)")));
    pair(1, 3, QStringLiteral("单据编号"), number);
    // Hides the caption of the hidden number box as well. It is pair 3 of row 1, so its caption is
    // in column 3 * 3 = 9.
    head->itemAtPosition(1, 9)->widget()->setVisible(false);
    // Gives the spare width to the box columns 1, 4, 7 and 10, and none to captions or buttons.
    for (int c = 1; c < 12; c += 3) head->setColumnStretch(c, 1);
    pair(2, 0, QStringLiteral("职业"), occupation);
    pair(2, 1, QStringLiteral("籍贯"), nativePlace);
    pair(2, 2, QStringLiteral("婚况"), marital);
    pair(2, 3, QStringLiteral("文化程度"), education);
    pair(3, 0, QStringLiteral("身份证号"), idNumber);
    pair(3, 1, QStringLiteral("家庭住址"), address, addressButton);
    pair(3, 2, QStringLiteral("工作单位"), workUnit, workUnitButton);
    pair(4, 0, QStringLiteral("联系电话"), phone);
    pair(4, 1, QStringLiteral("邮政编码"), postcode);
    TextFit::widenToText(date->edit(), QStringLiteral("2026-12-14 23:59:59"));
    TextFit::widenToText(birth->edit(), QStringLiteral("2026-12-14"));
    TextFit::widenToText(idNumber, QStringLiteral("11010519491231002X"));
    TextFit::widenToText(recordNo, QStringLiteral("DZ26121500100001"));

    auto *body = new QGridLayout;
    // The index i ties everything together: box, both buttons, title and the text in
    // MedicalRecord::sections share it. The three lists must therefore be filled in this same
    // order.
    const QList<RecordSection> &defs = MedicalRecords::sections();
    for (int i = 0; i < defs.size(); ++i) {
        // The buttons at the left of a section come before its text, as Tab reads them.
        auto *title = new QLabel(defs[i].title, this);
        title->setObjectName(QStringLiteral("mc%1").arg(i + 1));
        auto *pick = new QPushButton(QStringLiteral("选择"), this);
        auto *zoom = new QPushButton(QStringLiteral("放大"), this);
        auto *box = new QPlainTextEdit(this);
        box->setPlaceholderText(QStringLiteral("双击可以清除内容"));
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Mouse events of a text box arrive at its viewport, so the filter goes there.
        // eventFilter() compares with the viewport for the same reason.
        box->viewport()->installEventFilter(this);
        auto *side = new QVBoxLayout;
        side->addWidget(title);
        side->addWidget(pick);
        side->addWidget(zoom);
        side->addStretch();
        // Two sections to a line, each with a side column and a text column: i = 3 gives row 1,
        // with the buttons in column 2 and the text in column 3.
        const int r = i / 2, c = (i % 2) * 2;
        body->addLayout(side, r, c);
        body->addWidget(box, r, c + 1);
        sections << box;
        templateButtons << pick;
        zoomButtons << zoom;
        // i is captured by value, since the loop variable is gone by the time a button is clicked.
        connect(pick, &QPushButton::clicked, this, [this, i] { guarded(this, [&] { chooseTemplate(i); }); });
        connect(zoom, &QPushButton::clicked, this, [this, i] { zoomSection(i); });
    }

    auto *foot = new QHBoxLayout;
    foot->addWidget(label(QStringLiteral("医师")));
    foot->addWidget(doctor);
    foot->addWidget(label(QStringLiteral("配药师")));
    foot->addWidget(pharmacist);
    foot->addWidget(label(QStringLiteral("划价")));
    foot->addWidget(price);
    printButton = new QPushButton(QStringLiteral("打印病历"), this);
    designButton = new QPushButton(QStringLiteral("报表设计"), this);
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    refillButton = new QPushButton(QStringLiteral("重填"), this);
    historyButton = new QPushButton(QStringLiteral("历史治疗项目"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    for (QPushButton *b : {printButton, designButton, saveButton, refillButton, historyButton, backButton}) {
        // Buttons in a dialog are auto-default unless told otherwise, and Enter in a box could
        // then press one of these.
        b->setAutoDefault(false);
        foot->addWidget(b);
    }

    auto *all = new QVBoxLayout(this);
    all->addLayout(head);
    all->addLayout(body, 1);
    all->addLayout(foot);

    connect(cardButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { choosePatient(); }); });
    connect(addressButton, &QPushButton::clicked, this,
            [this] { guarded(this, [&] { choosePhrase(address, QStringLiteral("住址")); }); });
    connect(workUnitButton, &QPushButton::clicked, this,
            [this] { guarded(this, [&] { choosePhrase(workUnit, QStringLiteral("工作单位")); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { save(); }); });
    connect(refillButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { refill(); }); });
    connect(historyButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { showHistory(); }); });
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(printButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { print(); }); });
    connect(designButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { design(); }); });
    connect(date, &DateBox::picked, this, [this] { card->setFocus(); });
    connect(birth, &DateBox::picked, this, [this] { age->setFocus(); });
    // Lets ASCII digits, the point and backspace through and turns any other character into a null
    // one. The test below 128 matters because isDigit() also accepts digits of other scripts, such
    // as the full-width 5.
    new KeyCharFilter(price, [](QChar &c) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != QChar(0x08)) c = QChar();
    });

    // Enter walks the particulars in this order.
    setTabOrder(date->edit(), card);
    // Links 15 widgets with 14 calls, each joining one to the next. The choose buttons are left
    // out, so Enter does not stop at them.
    QWidget *order[] = {card, name, sex, birth->edit(), age, recordNo, occupation, nativePlace, marital,
                        education, idNumber, address, workUnit, phone, postcode};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    installEnterMovesNext(this);
    // Qt asks the filter installed last on an object first. Installed here, this one sees Enter in
    // the card box before any filter that installEnterMovesNext() put on it.
    card->installEventFilter(this);

    const Settings &s = Settings::instance();
    if (row.isEmpty()) {
        date->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        number->setText(NextMedicalRecordNumber());
        // The record number starts out as the document number. The user may change it, and save()
        // puts it back when it was emptied.
        recordNo->setText(number->text());
    } else {
        const MedicalRecord r = MedicalRecord::fromRow(row);
        // Tells save() which stored row is being changed.
        openedIid_ = row.value(QStringLiteral("iid")).toLongLong();
        cardHolder_ = r.card;
        setCombo(occupation, r.zy);
        setCombo(nativePlace, r.jg);
        setCombo(education, r.whcd);
        phone->setText(r.lxdh);
        recordNo->setText(r.dzblbh);
        date->setText(Dates::dateTimeText(r.kbrq));
        number->setText(r.djh);
        card->setText(r.kh);
        name->setText(r.xm);
        setCombo(sex, r.xb);
        birth->setText(r.csrq);
        idNumber->setText(r.sfzh);
        address->setText(r.addr);
        workUnit->setText(r.gzdw);
        postcode->setText(r.yzbm);
        setCombo(marital, r.hyzk);
        age->setText(r.nl);
        price->setText(r.je);
        // value(i) gives an empty text where the record holds fewer sections than there are boxes.
        for (int i = 0; i < sections.size(); ++i) sections[i]->setPlainText(r.sections.value(i));
    }
    // Runs for new and opened records alike, so the names from the settings are what the boxes
    // show and what current() takes into the record.
    doctor->setText(s.DoctorName);
    pharmacist->setText(s.PharmacistName);
    setUpEnterKeys(this);
}

// Reads all boxes as they stand, without checks. The iid is not part of the result; save() passes
// it separately.
MedicalRecord MedicalRecordEditor::current() const
{
    MedicalRecord r;
    r.djh = number->text();
    r.dzblbh = recordNo->text();
    r.kh = card->text();
    r.xm = name->text();
    r.kbrq = date->text();
    r.xb = sex->currentText();
    r.nl = age->text();
    r.csrq = birth->text();
    r.zy = occupation->currentText();
    r.jg = nativePlace->currentText();
    r.hyzk = marital->currentText();
    r.whcd = education->currentText();
    r.sfzh = idNumber->text();
    r.addr = address->text();
    r.gzdw = workUnit->text();
    r.lxdh = phone->text();
    r.yzbm = postcode->text();
    r.ysxm = doctor->text();
    r.pyxm = pharmacist->text();
    r.je = price->text();
    r.card = cardHolder_;
    // Assigned by index, so a fresh MedicalRecord must already hold a place for each section.
    for (int i = 0; i < sections.size(); ++i) r.sections[i] = sections[i]->toPlainText();
    return r;
}

// Replaces all the particulars, also with empty texts, so nothing of the previous patient remains.
// Date, price and sections stay. It does not touch cardHolder_, which the caller has to set to
// match.
void MedicalRecordEditor::setPatient(const Patient &p)
{
    card->setText(p.kh);
    name->setText(p.xm);
    setCombo(sex, p.xb);
    birth->setText(p.csrq);
    setCombo(occupation, p.zy);
    setCombo(nativePlace, p.jg);
    setCombo(education, p.whcd);
    setCombo(marital, p.hyzk);
    idNumber->setText(p.sfzh);
    address->setText(p.addr);
    workUnit->setText(p.gzdw);
    phone->setText(p.lxdh);
    postcode->setText(p.yzbm);
    age->setText(p.nl);
    recordNo->setText(p.dzblbh);
}

// Looks the typed text up among the member cards first and among earlier records only when no card
// matches.
void MedicalRecordEditor::choosePatient()
{
    db::Database &server = DataModule::instance().server();
    const QString typed = card->text();
    const PickLists::Page cards = PickLists::membersByNumberNamePhoneOrRecord(server, typed);
    if (cards.isEmpty()) {
        // A patient without a card: the particulars of an earlier record.
        try {
            const auto earlier = MedicalRecords::earlierRecord(server, typed);
            setPatient(earlier ? Patient::fromRecord(*earlier) : Patient{});
            // Follows setPatient() so that boxes and holder name the same patient. When no earlier
            // record is found, an empty patient and an empty holder are set.
            cardHolder_ = earlier ? CardHistory::ofRow(*earlier, QStringLiteral("kh")) : CardHistory::Holder{};
        } catch (const std::exception &) {
        }
        return;
    }
    // A cancelled choice returns here with all boxes unchanged.
    const auto chosen = PickListDialog::pick(this, PickListDialog::members(), cards, QString());
    if (!chosen) return;
    setPatient(Patient::fromCard(chosen->toVariantMap()));
    cardHolder_ = CardHistory::ofCard(*chosen);
}

// The text already in the box serves as the search text, and the chosen phrase replaces it as a
// whole. Without a choice the box keeps its text.
void MedicalRecordEditor::choosePhrase(QLineEdit *box, const QString &category)
{
    const Rows rows = PickLists::phrasesOfCategory(DataModule::instance().server(), box->text(), category);
    const auto chosen = PickListDialog::pick(this, PickListDialog::phrases(), rows, QStringLiteral("没有查到您需要的数据！"));
    if (chosen) box->setText(chosen->value(QStringLiteral("nr")));
}

// Searches with the section's present text and its title. No match changes nothing, a single match
// is inserted at once, and several open the chooser. An inserted template replaces the whole
// section.
void MedicalRecordEditor::chooseTemplate(int i)
{
    const QList<QVariantMap> rows = MedicalTemplates::forSection(DataModule::instance().server(),
                                                                 sections[i]->toPlainText(),
                                                                 MedicalRecords::sections()[i].title);
    if (rows.isEmpty()) return;
    if (rows.size() == 1) {
        sections[i]->setPlainText(rows.first().value(QStringLiteral("mbnr")).toString());
        return;
    }
    // Opens with the matches for this section. A new search inside the chooser goes through
    // templateChooser(), which passes only the typed text and not the section.
    PickListDialog chooser(templateChooser(), toRows(rows), this);
    chooser.searchBox()->clear();
    if (runDialog(chooser) != QDialog::Accepted) return;
    if (const auto row = chooser.chosen()) sections[i]->setPlainText(row->value(QStringLiteral("mbnr")));
}

// The dialog works on a copy of the text, which goes back into the section only when it reports
// success.
void MedicalRecordEditor::zoomSection(int i)
{
    QString text = sections[i]->toPlainText();
    if (TextZoomDialog::edit(this, card->text(), name->text(), MedicalRecords::sections()[i].title, text))
        sections[i]->setPlainText(text);
}

void MedicalRecordEditor::showHistory()
{
    if (card->text().isEmpty()) {
        refuseAt(this, card, QStringLiteral("会员卡号不能为空！"));
        return;
    }
    // Gets the box text together with the holder, as the box may have been changed by hand since
    // the holder was set.
    TreatmentHistoryDialog d(CardHistory::forBox(DataModule::instance().server(), card->text(), cardHolder_), this);
    runDialog(d);
}

// Prepares the dialog for another record. Date, doctor and pharmacist are left as they are, since
// they can apply to the next patient too.
void MedicalRecordEditor::emptyForNext()
{
    // The new number has to be in its box before the record number is copied from it further down.
    number->setText(NextMedicalRecordNumber());
    for (QLineEdit *e : {card, name, age, idNumber, address, workUnit, phone, postcode}) e->clear();
    birth->setText(QString());
    for (QComboBox *c : {sex, occupation, marital, education}) setCombo(c, QString());
    for (QPlainTextEdit *s : sections) s->clear();
    price->setText(QStringLiteral("0"));
    recordNo->setText(number->text());
    // Otherwise the next record would be saved with the previous patient's card behind it.
    cardHolder_ = {};
}

// Fills in missing values, checks the price, stores the record and then ends or continues the
// entry. A failed check or a RecordError returns before saved() is emitted and keeps the contents
// for correction.
void MedicalRecordEditor::save()
{
    if (recordNo->text().isEmpty()) recordNo->setText(number->text());
    MedicalRecord r = current();
    // An empty price is stored as 0. The box itself follows only after a successful save, so a
    // refused one leaves it as the user had it.
    if (price->text().isEmpty()) r.je = QStringLiteral("0");
    if (!readsAsTyped(this, {{price, TypedNumber::Kind::Amount, QStringLiteral("划价"), true}})) return;
    try {
        // The iid decides which row is meant, and it is 0 after refill(). The number shown
        // afterwards is the one returned, not the one sent.
        const auto result = MedicalRecords::save(DataModule::instance().server(), r, openedIid_,
                                                 Settings::instance().PictureTableNumber,
                                                 Session::current().OperatorId);
        number->setText(result.djh);
    } catch (const RecordError &e) {
        Prompt::info(this, e.message());
        return;
    }
    if (price->text().isEmpty()) price->setText(QStringLiteral("0"));
    // Emitted while the boxes still hold the saved record; endSave() is handed emptyForNext() and
    // may clear them.
    emit saved();
    endSave(this, editMode_, [this] { emptyForNext(); }, QStringLiteral("新增电子病历成功！"));
}

void MedicalRecordEditor::refill()
{
    // The opened record stays as it is: the next save stores a new one.
    openedIid_ = 0;
    emptyForNext();
}

// Prints what the boxes show, saved or not. The copy must be written to the local database first,
// because the report document is built from there.
void MedicalRecordEditor::print()
{
    MedicalRecords::fillPrintCopy(DataModule::instance().local(), current(), QDate::currentDate());
    if (const auto doc = report::ReportTemplate::documentOf(DataModule::instance().local(), QStringLiteral("stbx.rmf"),
                                                            report::PrintBinding::medicalRecord()))
        report::ReportOutput::preview(this, *doc);
}

void MedicalRecordEditor::design()
{
    // Uses the same template name and data binding as print(), so the design being edited is the
    // one that gets printed.
    report::ReportDesigner::edit(this, QStringLiteral("stbx.rmf"), &DataModule::instance().local(),
                                 report::PrintBinding::medicalRecord());
}

bool MedicalRecordEditor::eventFilter(QObject *o, QEvent *e)
{
    // Enter in the card box runs the search and moves on to the name. Returning true ends the key
    // press here, so nothing else acts on it, such as a default button. Qt reports the main key
    // and the keypad key separately, hence the two tests.
    if (o == card && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded(this, [&] { choosePatient(); });
            name->setFocus();
            return true;
        }
    }
    // A double click empties the whole section, as its placeholder says. Returning true keeps the
    // text box from handling the click itself, which would select a word.
    if (e->type() == QEvent::MouseButtonDblClick)
        for (QPlainTextEdit *s : sections)
            if (o == s->viewport()) {
                s->clear();
                return true;
            }
    return QDialog::eventFilter(o, e);
}
