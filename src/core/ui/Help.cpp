/*
 * Shows help pages, kept as numbered HTML files in the program's resources, in a single window
 * shared by all screens. Help buttons and the F1 key both end in showTopic, which creates or
 * reuses that window and sets a qrc address; the browser then asks loadResource for the text,
 * which comes from page or, for the contents, is put together from topics and title. For F1,
 * topicAt climbs from the focused widget to the nearest screen or window that has a topic.
 */
#include "core/ui/Help.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The path for file access; the browser is given the same folder as qrc:/help/.
const QString kPrefix = QStringLiteral(":/help/");
const QString kContents = QStringLiteral("contents.html");

// Topic number of a page name such as "28.html"; 0 when it is none.
int topicOf(const QString &fileName)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.html$"));
    const auto m = re.match(fileName);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString contentsPage()
{
    QString html = QStringLiteral("<h1>Velmora 帮助目录</h1><p>点击标题打开相应的帮助页。每个屏幕上的“帮助”按钮直接打开该屏幕的页。按 F6 从打开的屏幕移到左边的按钮和导航栏，见“键盘操作”。</p><ul>");
    // The title goes in with the last arg, so a percent sign in it cannot be taken for a place
    // marker. Links are bare names such as "28.html", which the browser resolves against the
    // address of the contents page.
    for (int t : Help::topics())
        html += QStringLiteral("<li><a href=\"%1.html\">%2</a></li>").arg(t).arg(Help::title(t).toHtmlEscaped());
    return html + QStringLiteral("</ul>");
}

// Pages are UTF-8 fragments; the contents page is made from the topic list.
class Browser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    // Serves first pages and followed links alike. Names that are neither the contents nor a
    // topic, such as pictures, fall through to the stock loader.
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type == QTextDocument::HtmlResource && name.scheme() == QStringLiteral("qrc")) {
            const QString file = name.fileName();
            if (file == kContents) return contentsPage();
            if (const int t = topicOf(file)) {
                QString text = Help::page(t);
                if (text.isEmpty()) return QStringLiteral("<h1>没有这个帮助页</h1>");
                // The browser draws no cell borders from style sheets.
                return text.replace(QStringLiteral("<table>"),
                                    QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"));
            }
        }
        return QTextBrowser::loadResource(type, name);
    }
};

class HelpWindow : public QDialog {
public:
    explicit HelpWindow(QWidget *parent) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Velmora 帮助"));
        // Closing deletes the window, which sets g_window to null, so the next request builds a
        // new one with an empty history.
        setAttribute(Qt::WA_DeleteOnClose);
        resize(720, 600);
        browser = new Browser(this);
        browser->setOpenLinks(true);
        browser->setOpenExternalLinks(false);
        auto *contents = new QPushButton(QStringLiteral("目录"), this);
        auto *backward = new QPushButton(QStringLiteral("后退"), this);
        auto *forward = new QPushButton(QStringLiteral("前进"), this);
        auto *close = new QPushButton(QStringLiteral("关闭"), this);
        // A dialog would otherwise make one of these its default button, and Enter while reading
        // would press it.
        for (QPushButton *b : {contents, backward, forward, close}) b->setAutoDefault(false);
        // Off until the browser reports history in that direction through the signals connected
        // below.
        backward->setEnabled(false);
        forward->setEnabled(false);
        connect(contents, &QPushButton::clicked, this, [this] { Help::showTopic(this, 0); });
        connect(backward, &QPushButton::clicked, browser, &QTextBrowser::backward);
        connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
        connect(browser, &QTextBrowser::backwardAvailable, backward, &QWidget::setEnabled);
        connect(browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        auto *buttons = new QHBoxLayout;
        for (QPushButton *b : {contents, backward, forward}) buttons->addWidget(b);
        buttons->addStretch();
        buttons->addWidget(close);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(buttons);
        layout->addWidget(browser);
    }
    QTextBrowser *browser;
};

// Turns null when the window is closed or is destroyed along with its owner, so it must be tested
// before use.
QPointer<HelpWindow> g_window;

// A screen or a window: what a help button belongs to.
bool isLevel(const QWidget *w)
{
    // Work screens may sit inside a larger window and are recognised by class name.
    return w->isWindow() || w->inherits("WorkScreen");
}

// A topic set on the level itself wins; otherwise the first help button belonging to it decides.
// Numbers without a page are passed over, and an unset property reads as 0, which is no topic.
int topicOfLevel(const QWidget *level)
{
    if (const int t = level->property("helpTopic").toInt(); Help::hasTopic(t)) return t;
    for (const QPushButton *b : level->findChildren<QPushButton *>()) {
        const QWidget *owner = b->parentWidget();
        while (owner && !isLevel(owner)) owner = owner->parentWidget();
        // findChildren also returns buttons of screens nested inside this level; a button counts
        // only for the nearest level above it.
        if (owner != level) continue;
        if (const int t = b->property("helpTopic").toInt(); Help::hasTopic(t)) return t;
    }
    return 0;
}

class F1Filter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        auto *w = qobject_cast<QWidget *>(o);
        // The keypad flag is ignored, but F1 with Shift, Ctrl or Alt goes on to the program.
        if (!w || k->key() != Qt::Key_F1 || (k->modifiers() & ~Qt::KeypadModifier)) return false;
        // A place without a topic gives 0, which opens the contents.
        Help::showTopic(w, Help::topicAt(w));
        // Consumed here; passed on, an unhandled key would climb to the parent widgets and come
        // through this filter again for each.
        return true;
    }
};

} // namespace

namespace Help {

QPushButton *button(QWidget *parent, int topic, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    // Besides its own click, the button tells topicOfLevel which page F1 opens on its screen.
    b->setProperty("helpTopic", topic);
    // Enter in a dialog never lands on help.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [b, topic] { showTopic(b, topic); });
    return b;
}

void showTopic(QWidget *parent, int topic)
{
    // The contents button passes the help window itself, which must not become its own parent; the
    // test below rules that out.
    QWidget *owner = parent ? parent->window() : nullptr;
    if (!g_window)
        g_window = new HelpWindow(owner);
    else if (owner != g_window && g_window->parentWidget() != owner)
        // Owned by the asking window, so that a modal dialog asking for help
        // does not block its own help page.
        g_window->setParent(owner, g_window->windowFlags());
    const QString name = topic > 0 ? QStringLiteral("%1.html").arg(topic) : kContents;
    g_window->browser->setSource(QUrl(QStringLiteral("qrc:/help/") + name), QTextDocument::HtmlResource);
    // Needed after a change of parent too, since setParent hides the window.
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

QList<int> topics()
{
    QList<int> out;
    for (const QString &f : QDir(kPrefix).entryList(QDir::Files))
        if (const int t = topicOf(f)) out << t;
    // The folder lists by name, which puts "10.html" before "2.html"; sorting the numbers gives 2,
    // 10.
    std::sort(out.begin(), out.end());
    return out;
}

bool hasTopic(int topic)
{
    return topic > 0 && QFile::exists(kPrefix + QStringLiteral("%1.html").arg(topic));
}

// Empty for a missing or unreadable page, which loadResource turns into a page saying so.
QString page(int topic)
{
    if (topic <= 0) return {};
    QFile f(kPrefix + QStringLiteral("%1.html").arg(topic));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QString title(int topic)
{
    // The shortest match takes the first heading only, and the dot matches line breaks, so a
    // heading may run over several lines.
    static const QRegularExpression re(QStringLiteral("<h1[^>]*>(.*?)</h1>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(page(topic));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

int topicAt(const QWidget *w)
{
    // Goes from the inside out: a screen with a topic wins over the window around it, and a dialog
    // without one falls back to the window that owns it.
    for (; w; w = w->parentWidget())
        if (isLevel(w))
            if (const int t = topicOfLevel(w)) return t;
    return 0;
}

void installF1Key()
{
    static QPointer<QObject> installed;
    // A second filter would handle F1 twice. The application object must exist first; it owns the
    // filter, and the pointer clears when that is destroyed.
    if (installed || !qApp) return;
    installed = new F1Filter(qApp);
    qApp->installEventFilter(installed);
}

// Null while no help window is open; do not keep the result, as closing the window deletes the
// browser.
QTextBrowser *browser()
{
    return g_window ? g_window->browser : nullptr;
}

}
