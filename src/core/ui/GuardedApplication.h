#pragma once

#include <QApplication>
#include <exception>

// The program's application object. An error that escapes a slot or an event
// handler (a connection lost while a dialog asks the database, say) is shown
// as the database layer's Chinese message, or the error's own text, and the
// program runs on instead of ending.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// What guarded() shows for an error that escaped a handler: a database
// error's text is the layer's short Chinese message.
void showEscapedError(QWidget *parent, const std::exception &e);
