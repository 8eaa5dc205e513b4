#pragma once

#include <QList>
#include <QString>

class QPushButton;
class QTextBrowser;
class QWidget;

// The program's help pages: one page per numbered topic, shown in a help
// window of the program. The pages are built into the program; the manual is
// made from the same pages.
namespace Help {

// A help button: shows the topic's page when clicked. The topic stays on the
// button as the property "helpTopic".
QPushButton *button(QWidget *parent, int topic, const QString &caption = QStringLiteral("帮助"));

// Shows the topic's page in the help window (the contents page for topic 0),
// raising the window when it is already open.
void showTopic(QWidget *parent, int topic);

// The topics that have a page, in ascending order.
QList<int> topics();
bool hasTopic(int topic);
// The page's title (its first heading); empty when there is no page.
QString title(int topic);
// The page's HTML text; empty when there is no page.
QString page(int topic);

// The topic F1 shows in `w`: that of the help button of its screen or dialog,
// else of the window it was opened from; 0 (the contents) when none has one.
int topicAt(const QWidget *w);

// Program-wide, installed once: F1 in any window or dialog shows topicAt the
// control it was pressed in.
void installF1Key();

// The open help window's browser, or null.
QTextBrowser *browser();

}
