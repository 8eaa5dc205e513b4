#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <functional>

class QImage;
class QLabel;
class QLineEdit;
class QWidget;

// Lets the keys of IsNumericKey through; any other key becomes the null
// character (dropped) with a beep. Returns whether the key passed.
bool FilterNumericKey(QChar &key);

// A one-line information box titled "提示" with an OK button; returns the
// button chosen (QMessageBox::Ok).
int ShowInfo(const QString &text, QWidget *parent = nullptr);

// Closes every work screen; one that refuses stays open.
void CloseOtherForms();
// The same, but the table board stays open.
void CloseOtherFormsExceptTableBoard();
// Refreshes the table board when it is open: the screens that move, settle or
// reopen a table's bill call it as they close. The board offers its refresh
// as the invokable method "RefreshBoard".
void RefreshBoard();

// Sees each typed character of a box before the box does, as a key-press
// handler: `handler` may change the character, and setting it to the null
// character drops the key. Keys without a character (arrows, Delete), Tab and
// the box's own commands (Ctrl+A, Ctrl+C, …, but not a paste) are not shown
// to it. Backspace, Escape and Enter arrive as 0x08, 0x1B and 0x0D.
class KeyCharFilter : public QObject {
public:
    KeyCharFilter(QWidget *box, std::function<void(QChar &)> handler);
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::function<void(QChar &)> handler_;
};

// Installs FilterNumericKey on an amount, quantity or password box.
void installNumericKeyFilter(QWidget *box);

// The box's text is selected whenever the box gets the focus, by a click too,
// so what is typed replaces it.
void selectAllOnFocus(QLineEdit *box);
// The same for every box of the program that holds a number when it gets the
// focus (a default "1", a price put in for the user): typing replaces the
// number instead of running on after it. Program-wide, installed once (every
// work screen and setUpEnterKeys make sure of it).
void selectNumbersOnFocus();

// Shows a picture in a label as large as the label allows, keeping its aspect
// ratio and centred; a null image empties the label.
void showPicture(QLabel *label, const QImage &image);
// The same for picture file bytes, decoded to the label's size off the
// screen's thread: a heavy stored picture takes its time without holding up
// the look-up that found it. The label is empty until then; a later call
// for the label, or its end, makes an earlier decode show nothing.
void showPictureLater(QLabel *label, const QByteArray &bytes);
