#include "core/ui/CommonUi.h"

#include "core/CommonRoutines.h"
#include "core/PictureCheck.h"
#include "core/TypedNumber.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenHost.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFuture>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <memory>

bool FilterNumericKey(QChar &key)
{
    if (IsNumericKey(key)) return true;
    key = QChar(0);
    Prompt::get().beep();
    return false;
}

int ShowInfo(const QString &text, QWidget *parent)
{
    Prompt::info(parent, text);
    return QMessageBox::Ok;
}

void CloseOtherForms()
{
    if (ScreenHost *host = ScreenHost::instance()) host->closeOthers(ScreenHost::CloseKind::All);
}

void CloseOtherFormsExceptTableBoard()
{
    if (ScreenHost *host = ScreenHost::instance()) host->closeOthers(ScreenHost::CloseKind::KeepTableBoard);
}

void RefreshBoard()
{
    ScreenHost *host = ScreenHost::instance();
    if (!host) return;
    for (WorkScreen *s : host->openScreens())
        if (s->isTableBoard()) QMetaObject::invokeMethod(s, "RefreshBoard", Qt::DirectConnection);
}

KeyCharFilter::KeyCharFilter(QWidget *box, std::function<void(QChar &)> handler)
    : QObject(box), handler_(std::move(handler))
{
    box->installEventFilter(this);
}

bool KeyCharFilter::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
    auto *k = static_cast<QKeyEvent *>(e);
    QChar c;
    switch (k->key()) {
    // Moving between boxes is not typing: a filter must never trap the focus.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return false;
    case Qt::Key_Backspace: c = QChar(0x08); break;
    case Qt::Key_Escape: c = QChar(0x1B); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: c = QChar(0x0D); break;
    default:
        if (k->text().isEmpty()) return false;
        c = k->text().at(0);
        // Ctrl+A, Ctrl+C and the like are the box's own commands, not typing (a
        // box types no key held with Ctrl); a paste brings text in and stays
        // the handler's to allow.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        const bool command = c.category() == QChar::Other_Control || mods == Qt::ControlModifier ||
                             mods == (Qt::ControlModifier | Qt::ShiftModifier);
        if (command && !k->matches(QKeySequence::Paste)) return false;
    }
    const QChar before = c;
    handler_(c);
    if (c.isNull()) return true;
    if (c == before) return false;
    // The handler changed the key: type the new one instead.
    if (auto *edit = qobject_cast<QLineEdit *>(o)) edit->insert(QString(c));
    return true;
}

void installNumericKeyFilter(QWidget *box)
{
    // Enter is how staff move on or confirm at the counter; it is not typing.
    new KeyCharFilter(box, [](QChar &c) {
        if (c != QChar(0x0D)) FilterNumericKey(c);
    });
}

namespace {
// A click places the caret on the press after the focus came in, so a box
// focused by the mouse selects on the release.
class SelectOnFocus : public QObject {
public:
    explicit SelectOnFocus(QLineEdit *box) : QObject(box), box_(box) { box->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason why = static_cast<QFocusEvent *>(e)->reason();
            byMouse_ = why == Qt::MouseFocusReason;
            if (!byMouse_) box_->selectAll();
        } else if (e->type() == QEvent::MouseButtonRelease && byMouse_) {
            byMouse_ = false;
            if (!box_->hasSelectedText()) box_->selectAll();
        }
        return false;
    }

private:
    QLineEdit *box_;
    bool byMouse_ = false;
};
}

void selectAllOnFocus(QLineEdit *box)
{
    new SelectOnFocus(box);
}

namespace {
// Boxes of a cell editor, a drop-down or a spin box have their own ways.
bool holdsTypedNumber(QObject *o)
{
    auto *box = qobject_cast<QLineEdit *>(o);
    if (!box || box->isReadOnly() || box->echoMode() != QLineEdit::Normal || !box->inputMask().isEmpty()) return false;
    for (QWidget *p = box->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView *>(p) || qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            return false;
    return TypedNumber::isPlain(box->text());
}

class NumberSelection : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason why = static_cast<QFocusEvent *>(e)->reason();
            // Coming back to the window or from a menu is not moving to the box.
            if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason || !holdsTypedNumber(o)) return false;
            auto *box = static_cast<QLineEdit *>(o);
            if (why == Qt::MouseFocusReason) clicked_ = box;
            else box->selectAll();
        } else if (e->type() == QEvent::MouseButtonRelease && o == clicked_) {
            // The press placed the caret; a drag that selected part stays.
            if (!clicked_->hasSelectedText()) clicked_->selectAll();
            clicked_ = nullptr;
        }
        return false;
    }

private:
    QPointer<QLineEdit> clicked_;
};
}

void selectNumbersOnFocus()
{
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    installed = new NumberSelection(qApp);
    qApp->installEventFilter(installed);
}

void showPicture(QLabel *label, const QImage &image)
{
    label->setScaledContents(false);
    label->setAlignment(Qt::AlignCenter);
    if (image.isNull()) {
        label->clear();
        return;
    }
    const QSize room = label->contentsRect().size();
    label->setPixmap(QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void showPictureLater(QLabel *label, const QByteArray &bytes)
{
    static const char *const Ticket = "velmoraPictureTicket";
    const int ticket = label->property(Ticket).toInt() + 1;
    label->setProperty(Ticket, ticket);
    showPicture(label, QImage());
    if (bytes.isEmpty()) return;
    const QSize room = label->contentsRect().size();
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> decoded = promise->future();
    promise->start();
    // Attached before the decoding starts: a continuation attached to a
    // future already finished would run at once, on the caller's way.
    decoded.then(label, [label, ticket](const QImage &image) {
        if (label->property(Ticket).toInt() == ticket) showPicture(label, image);
    });
    QThreadPool::globalInstance()->start([promise, bytes, room] {
        promise->addResult(PictureCheck::decodeToFit(bytes, room));
        promise->finish();
    });
}
