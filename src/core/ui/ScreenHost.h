#pragma once

#include "core/ui/WorkScreen.h"

#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>

// The dispatch of the main window: closes the other screens, keeps one
// instance per screen key, places it, and forgets it when it closes.
class ScreenHost : public QObject {
    Q_OBJECT
public:
    // Nothing: the table board's own opener closes no other screen.
    enum class CloseKind { All, KeepTableBoard, Nothing };

    explicit ScreenHost(QMdiArea *area, QObject *parent = nullptr);
    ~ScreenHost() override;

    // CloseOtherForms / CloseOtherFormsExceptTableBoard. Returns false when a
    // screen refused to close.
    bool closeOthers(CloseKind kind, const QString &keep = QString());

    // Opens the screen under `key`, creating it with `factory` when it is not
    // open; the others close first.
    WorkScreen *open(const QString &key, CloseKind kind, const std::function<WorkScreen *()> &factory);

    template <class T> T *open(CloseKind kind = CloseKind::All)
    {
        return static_cast<T *>(open(QString::fromLatin1(T::staticMetaObject.className()), kind,
                                     [] { return new T(); }));
    }

    WorkScreen *find(const QString &key) const;
    QList<WorkScreen *> openScreens() const;
    QMdiArea *area() const { return area_; }

    static ScreenHost *instance();

private:
    QMdiArea *area_;
    // Held as plain objects: the sub-window's destroyed signal arrives when it is
    // no longer a QMdiSubWindow, so the handler must not cast it back to one.
    QHash<QString, QPointer<QObject>> open_;
    QMdiSubWindow *subWindow(const QString &key) const;
};
