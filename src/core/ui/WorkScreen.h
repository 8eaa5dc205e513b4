#pragma once

#include <QPointer>
#include <QWidget>

class QAction;

// A work screen: an MDI child of the main window, at most one per class,
// freed when closed.
class WorkScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkScreen(const QString &caption, QWidget *parent = nullptr);
    // Most screens open maximized; card and administration screens at their
    // designed size at ChildFormTop/ChildFormLeft.
    virtual bool opensMaximized() const { return true; }
    // The table board survives CloseOtherFormsExceptTableBoard.
    virtual bool isTableBoard() const { return false; }
    // A screen may refuse to close (for example during an export).
    virtual bool canClose() const { return !isBusy(); }

    // Closes the screen with its frame, as its "返回" does.
    void closeScreen();
    // A "返回" action on Escape and in the screen's context menu, for screens
    // whose menu carries it.
    QAction *addEscapeToClose();

    // Work running on the screen's data (an export) holds it open until it ends.
    void setBusy(bool busy) { busy_ += busy ? 1 : -1; }
    bool isBusy() const { return busy_ > 0; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int busy_ = 0;
};

// Holds the work screen that contains `w` (if any) busy for its lifetime.
class BusyScreen {
public:
    explicit BusyScreen(QWidget *w);
    ~BusyScreen();
    BusyScreen(const BusyScreen &) = delete;
    BusyScreen &operator=(const BusyScreen &) = delete;

private:
    QPointer<WorkScreen> screen_;
};

// The screen of an item whose own screen is not built yet: its caption only.
class PlaceholderScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &caption, QWidget *parent = nullptr);
};
