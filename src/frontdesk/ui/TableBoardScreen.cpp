/*
 * Shows the tables as a board of tiles coloured by state and starts the work on them: opening,
 * order entry and cancelling. showTiles() is the one place that fills the tile list, and it keeps
 * shown_ in the same order, so selected_ is an index into both. Tiles come either from the type
 * filter or from a number search remembered in searched_, and a timer repeats whichever is active.
 * The actions that open dialogs copy the selected tile, stop the timer, read the table's state
 * afresh, and restart the timer at the end.
 */
#include "frontdesk/ui/TableBoardScreen.h"

#include "frontdesk/BoardRefresh.h"

#include "core/DataModule.h"
#include "core/PictureCheck.h"
#include "core/ProgramFolder.h"
#include "core/Session.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/SlideInNotice.h"
#include "frontdesk/ui/OrderEntryDialog.h"
#include "frontdesk/ui/TableOpeningDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Size of the icons and the limit to which picture files are decoded; drawnPicture() draws at the
// same 70 by 70.
constexpr QSize TileIcon(70, 70);

// Drawn when a state's picture file is missing: the tile still shows the state.
QPixmap drawnPicture(const QString &fjzt)
{
    QColor colour = fjzt == TableStatus::Free ? QColor(92, 170, 92)
                  : fjzt == TableStatus::Reserved ? QColor(235, 150, 40)
                                                  : QColor(200, 70, 60);
    QPixmap pm(70, 70);
    pm.fill(QColor(240, 202, 166));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(150), 2));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(6, 6, 58, 58), 10, 10);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // A state other than free or reserved is labelled as occupied, in line with the red chosen
    // above.
    p.drawText(QRectF(6, 6, 58, 58), Qt::AlignCenter,
               fjzt == TableStatus::Free || fjzt == TableStatus::Reserved ? fjzt : TableStatus::Occupied);
    return pm;
}

} // namespace

TableBoardScreen::TableBoardScreen(QWidget *parent) : WorkScreen(QStringLiteral("开台管理"), parent)
{
    auto *open = new QPushButton(QStringLiteral("开台"), this);
    auto *consume = new QPushButton(QStringLiteral("消费录入"), this);
    auto *cancel = new QPushButton(QStringLiteral("开台取消"), this);
    auto *refresh = new QPushButton(QStringLiteral("刷新餐台"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    // Made in the order the screen reads, which Tab follows.
    auto_ = new QCheckBox(QStringLiteral("启用自动刷新餐台空闲/占用"), this);
    // Checked before toggled is connected, so the timer does not start here but with
    // restartTimer() at the end of the constructor.
    auto_->setChecked(true);
    type_ = new QComboBox(this);
    auto *byType = new QPushButton(QStringLiteral("分类查询"), this);
    number_ = new QLineEdit(this);
    auto *byNumber = new QPushButton(QStringLiteral("查询餐台"), this);
    open->setObjectName(QStringLiteral("ToolButton1"));
    consume->setObjectName(QStringLiteral("ToolButton2"));
    cancel->setObjectName(QStringLiteral("spSkinButton2"));
    refresh->setObjectName(QStringLiteral("ToolButton5"));
    back->setObjectName(QStringLiteral("ToolButton9"));

    tiles_ = new QListWidget(this);
    tiles_->setViewMode(QListView::IconMode);
    tiles_->setIconSize(TileIcon);
    tiles_->setGridSize(QSize(96, 104));
    tiles_->setMovement(QListView::Static);
    tiles_->setResizeMode(QListView::Adjust);
    tiles_->setWrapping(true);
    tiles_->setUniformItemSizes(true);
    tiles_->setSelectionMode(QAbstractItemView::SingleSelection);
    tiles_->setToolTip(QStringLiteral("双击可以录入餐台消费明细"));
    tiles_->setStyleSheet(QStringLiteral(
        "QListWidget { background: rgb(240,202,166); }"
        "QListWidget::item { background: white; border: 1px solid rgb(0,255,0); margin: 2px; color: black; }"
        "QListWidget::item:selected { border: 3px solid red; background: white; color: black; }"));

    summary_ = new SlideInNotice(this);
    summary_->setCloseAfter(5000);
    connect(summary_, &SlideInNotice::clicked, summary_, &QWidget::close);

    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {open, consume, cancel, refresh, back}) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(auto_);
    auto *filters = new QHBoxLayout;
    // One caption: laid out as two, it read "选择分  类餐台".
    filters->addWidget(new QLabel(QStringLiteral("选择分类餐台"), this));
    filters->addWidget(type_);
    filters->addWidget(byType);
    filters->addSpacing(16);
    filters->addWidget(new QLabel(QStringLiteral("输入餐台号"), this));
    filters->addWidget(number_);
    filters->addWidget(byNumber);
    filters->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(filters);
    layout->addWidget(tiles_, 1);

    connect(open, &QPushButton::clicked, this, [this] { openTable(); });
    connect(consume, &QPushButton::clicked, this, [this] { enterConsumption(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelOpening(); });
    // Restarting after the refresh gives the board a full interval before the next automatic one.
    // It also sets the timer going again after autoRefresh() stopped it on an error, provided the
    // check box is on.
    connect(refresh, &QPushButton::clicked, this, [this] {
        stopTimer();
        RefreshBoard();
        restartTimer();
    });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    connect(byType, &QPushButton::clicked, this, [this] { filterByType(); });
    connect(byNumber, &QPushButton::clicked, this, [this] { searchByNumber(); });
    // Enter in an empty number box does nothing.
    connect(number_, &QLineEdit::returnPressed, this, [this] {
        if (!number_->text().isEmpty()) searchByNumber();
    });
    connect(tiles_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { selectTile(tiles_->row(item)); });
    // The highlighted tile is the selected one, also when the arrow keys
    // moved the highlight; a mouse press waits for its click's summary.
    connect(tiles_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row == selected_) return;
        if (QGuiApplication::mouseButtons() == Qt::NoButton) selectTile(row);
        else selected_ = row;
    });
    connect(tiles_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { doubleClickTile(tiles_->row(item)); });
    enterActsAsDoubleClick(tiles_);
    connect(auto_, &QCheckBox::toggled, this, [this] { restartTimer(); });

    timer_.setInterval(AutoRefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] { autoRefresh(); });

    guarded(this, [this] {
        type_->addItem(TableBoard::AllTypes);
        type_->addItems(TableBoard::tableTypes(server()));
        type_->setCurrentIndex(0);
    });
    // The first fill follows the screen's appearance.
    QTimer::singleShot(500, this, [this] { RefreshBoard(); });
    // Starts the automatic refresh, as auto_ is checked by now.
    restartTimer();
    // The screens that move or settle tables refresh the board as they close.
    BoardRefresh::set([this] { RefreshBoard(); });
}

TableBoardScreen::~TableBoardScreen()
{
    // The registered callback captures this screen, so it has to be withdrawn before the screen is
    // gone; a later call would reach a destroyed object.
    BoardRefresh::set({});
    timer_.stop();
}

// Chooses the picture file by state; a state other than free or reserved gets the occupied
// picture.
QString TableBoardScreen::pictureFile(const QString &fjzt)
{
    // The reserved state has a file of its own: pic/yd.bmp is the card
    // issue's camera snapshot.
    const char *name = fjzt == TableStatus::Free ? "pic/wr.bmp" : fjzt == TableStatus::Reserved ? "pic/ydzt.bmp" : "pic/yr.bmp";
    return ProgramFolder::file(QString::fromLatin1(name));
}

// Looks in the pixmap cache first, then decodes the state's file, and draws the picture itself if
// that gives nothing. The result is not null in any of these cases.
QPixmap TableBoardScreen::statePicture(const QString &fjzt)
{
    // Kept once made: the board refreshes every few seconds and after every
    // change to a table, and decoding or drawing its three pictures each time
    // cost more than making its tiles. A file put in place or changed since
    // is another key.
    const QFileInfo file(pictureFile(fjzt));
    // The key joins the path with the file's modification time in milliseconds, so a replaced file
    // misses the cache and is decoded anew. Without a file the key names the state, which keeps
    // the three drawn pictures apart.
    const QString key = file.exists() ? file.filePath() + u' ' + QString::number(file.lastModified().toMSecsSinceEpoch())
                                      : QStringLiteral("drawn table state ") + fjzt;
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    // A file put there is any picture: looked at by its header and decoded at the tile's size.
    if (QFile f(file.filePath()); f.open(QIODevice::ReadOnly))
        pm = QPixmap::fromImage(PictureCheck::decodeToFit(f.readAll(), TileIcon));
    // Covers a missing file and one that cannot be decoded. In the second case the drawing is
    // cached under the file's key, so the file is not tried again while that entry lasts and the
    // file stays unchanged.
    if (pm.isNull()) pm = drawnPicture(fjzt);
    QPixmapCache::insert(key, pm);
    return pm;
}

// Brings the tile list to the given tiles with as few changes as possible: renews the icons whose
// picture changed, drops surplus tiles from the end, then compares position by position. With 40
// tiles on the board and 38 given, the last two are deleted and the first 38 are checked.
void TableBoardScreen::showTiles(const QList<BoardTile> &tiles)
{
    // The selected tile keeps its picture untinted; the red frame marks it.
    // A picture file changed since the last refresh gives its tiles a new icon.
    bool newPicture[3] = {};
    // This order must match the numbers returned by stateOf below, because icons_, pictureKeys_
    // and newPicture are indexed by them.
    const QString states[3] = {TableStatus::Free, TableStatus::Reserved, TableStatus::Occupied};
    for (int s = 0; s < 3; ++s) {
        const QPixmap pm = statePicture(states[s]);
        // A pixmap found in the cache keeps its cacheKey, so an equal key means the icon is still
        // right. One decoded or drawn again has a new key and replaces the icon.
        if (!icons_[s].isNull() && pm.cacheKey() == pictureKeys_[s]) continue;
        QIcon i;
        i.addPixmap(pm, QIcon::Normal);
        i.addPixmap(pm, QIcon::Selected);
        icons_[s] = i;
        pictureKeys_[s] = pm.cacheKey();
        newPicture[s] = true;
    }
    const auto stateOf = [](const BoardTile &t) {
        return t.fjzt == TableStatus::Free ? 0 : t.fjzt == TableStatus::Reserved ? 1 : 2;
    };
    const auto iconOf = [&](const BoardTile &t) -> const QIcon & { return icons_[stateOf(t)]; };
    tiles_->setUpdatesEnabled(false);
    // Deleting tiles or restoring the current row would emit currentRowChanged, and its handler
    // could change selected_ or pop up a summary in the middle of a refresh.
    const QSignalBlocker block(tiles_);
    // The board refreshes every few seconds: a tile that shows the same table
    // in the same state is left as it is, the others are told what changed.
    while (tiles_->count() > tiles.size()) delete tiles_->takeItem(tiles_->count() - 1);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        const BoardTile &t = tiles[i];
        const QString caption = t.caption();
        if (i >= tiles_->count()) {
            tiles_->addItem(new QListWidgetItem(iconOf(t), caption));
            continue;
        }
        QListWidgetItem *item = tiles_->item(int(i));
        // shown_ still holds the previous tiles here and supplies the old state, while the item
        // itself supplies the old caption. A changed picture forces an update even where both are
        // equal.
        if (i < shown_.size() && shown_[i].fjzt == t.fjzt && item->text() == caption && !newPicture[stateOf(t)])
            continue;
        item->setIcon(iconOf(t));
        item->setText(caption);
    }
    // Replaced after the loop, which needs the old list. This invalidates pointers handed out by
    // selectedTile().
    shown_ = tiles;
    // selected_ is a position. The highlight returns to it while the new list is long enough;
    // otherwise selected_ stays and selectedTile() gives null until a tile exists there.
    if (selected_ >= 0 && selected_ < tiles_->count() && tiles_->currentRow() != selected_) tiles_->setCurrentRow(selected_);
    tiles_->setUpdatesEnabled(true);
}

// Reloads by the chosen type and ends a number search. searched_ is reset first, so later
// automatic refreshes follow the type filter even if this load fails.
void TableBoardScreen::RefreshBoard()
{
    guarded(this, [this] {
        searched_.reset();
        showTiles(TableBoard::refresh(server(), type_->currentText(), QDate::currentDate(), QTime::currentTime()));
    });
}

// Repeats what the board shows now: the remembered number search if there is one, otherwise the
// type filter. Unlike RefreshBoard() it leaves searched_ alone, so a search result is not replaced
// by the full board after a few seconds.
void TableBoardScreen::autoRefresh()
{
    if (!auto_->isChecked()) return;
    try {
        showTiles(searched_ ? TableBoard::search(server(), *searched_)
                       : TableBoard::refresh(server(), type_->currentText(), QDate::currentDate(), QTime::currentTime()));
    } catch (const std::exception &e) {
        // Once, not every few seconds: the next action starts the timer again.
        timer_.stop();
        Prompt::warn(this, QString::fromUtf8(e.what()));
    }
}

// Starting a QTimer that is already running begins its interval anew, so the next automatic
// refresh is a whole interval away from the last action.
void TableBoardScreen::restartTimer()
{
    if (auto_->isChecked()) timer_.start();
    else timer_.stop();
}

void TableBoardScreen::closeSummary()
{
    summary_->close();
}

// The pointer goes into shown_ and is valid until the next showTiles(). Callers that open a dialog
// or refresh take a copy of the tile first.
const BoardTile *TableBoardScreen::selectedTile() const
{
    return selected_ >= 0 && selected_ < shown_.size() ? &shown_[selected_] : nullptr;
}

void TableBoardScreen::selectTile(int index)
{
    if (index < 0 || index >= shown_.size()) return;
    // Set before the highlight moves, so the board's own idea of the selection is right even if
    // the summary below fails.
    selected_ = index;
    {
        // Without the block, moving the highlight would be reported back through
        // currentRowChanged.
        const QSignalBlocker block(tiles_);
        tiles_->setCurrentRow(index);
    }
    // The old summary goes first; if the new one cannot be built, no text about another table
    // remains on screen.
    closeSummary();
    // A summary that cannot be built is left out; the selection still counts.
    try {
        // Read from the server because the tile holds the state of the last refresh; a table that
        // no longer exists gets no summary.
        const std::optional<TableRow> t = TableBoard::table(server(), shown_[index].fjh);
        if (!t) return;
        const BoardSummary s = TableBoard::summary(*t, TableBoard::consumption(server(), t->fjh), QDateTime::currentDateTime());
        summary_->setTitle(s.title);
        summary_->setText(s.text);
        summary_->popUp();
    } catch (const std::exception &) {
    }
}

void TableBoardScreen::showOpeningDialog(const QString &caption)
{
    TableOpeningDialog dialog(caption, this);
    runDialog(dialog);
}

// Returns false when the operator says the guests are not the party that reserved; the reservation
// then stays. Otherwise it returns true after the opening dialog has closed, whatever its outcome.
// If no reservation is found, the question is asked with phone and note left blank.
bool TableBoardScreen::openReserved(const BoardTile &tile)
{
    const std::optional<Reservation> r = TableBoard::firstReservation(server(), tile.fjh);
    if (!Prompt::ask(this, QStringLiteral("此餐台被预订了，请您确定是否是预订的客人来开台,预定客人信息电话：") +
                               (r ? r->dh : QString()) + QStringLiteral("  ") + (r ? r->bz : QString())))
        return false;
    showOpeningDialog(tile.caption());
    // Whether or not the party sat down: today's reservation has been answered.
    TableBoard::deleteReservations(server(), tile.fjh, QDate::currentDate());
    return true;
}

void TableBoardScreen::showOrderEntry(const BoardTile &tile)
{
    // The total is read just before the dialog is built, so the dialog starts from the stored
    // amount.
    const Money total = TableBoard::amount(server(), tile.fjh);
    OrderEntryDialog dialog(tile.fjh, tile.caption(), total, this);
    runDialog(dialog);
}

// Opens a free table directly and a reserved one after the question in openReserved(); an occupied
// one gets a message.
void TableBoardScreen::openTable()
{
    const BoardTile *selected = selectedTile();
    if (!selected) {
        Prompt::info(this, QStringLiteral("请您先选择一个餐台！"));
        return;
    }
    // A copy, because a refresh while a dialog is open replaces shown_ and would leave the pointer
    // dangling.
    const BoardTile tile = *selected;
    closeSummary();
    // Dialogs run their own event loop, in which the timer would go on firing and rebuild the
    // board behind them.
    stopTimer();
    guarded(this, [&] {
        // The decision rests on the state stored now, not on the tile's, which may be as old as
        // the last refresh.
        const std::optional<TableRow> t = TableBoard::table(server(), tile.fjh);
        if (!t) return;
        if (t->fjzt == TableStatus::Free) showOpeningDialog(tile.caption());
        else if (t->fjzt == TableStatus::Reserved) openReserved(tile);
        else Prompt::info(this, QStringLiteral("此餐台已占用！"));
    });
    // Reached from the early return inside the lambda as well, since that leaves only the lambda;
    // the timer is thus restarted even when the table was not found.
    RefreshBoard();
    restartTimer();
}

// Does the step that fits the table's state: a free table is opened, a reserved one goes through
// the reservation question, and an occupied one gets order entry.
void TableBoardScreen::doubleClickTile(int index)
{
    // The tile under the double click becomes the selection first, as the rest works on
    // selectedTile(). An index outside the board falls back to the tile selected before.
    if (index >= 0 && index < shown_.size() && index != selected_) selectTile(index);
    const BoardTile *selected = selectedTile();
    if (!selected) return;
    const BoardTile tile = *selected;
    closeSummary();
    stopTimer();
    guarded(this, [&] {
        const std::optional<TableRow> t = TableBoard::table(server(), tile.fjh);
        if (!t) return;
        if (t->fjzt == TableStatus::Free) showOpeningDialog(tile.caption());
        else if (t->fjzt == TableStatus::Reserved) openReserved(tile);
        else showOrderEntry(tile);
    });
    RefreshBoard();
    restartTimer();
}

void TableBoardScreen::enterConsumption()
{
    const BoardTile *selected = selectedTile();
    if (!selected) return;
    const BoardTile tile = *selected;
    closeSummary();
    stopTimer();
    guarded(this, [&] {
        const std::optional<TableRow> t = TableBoard::table(server(), tile.fjh);
        if (!t) return;
        // A free table has to be opened first; order entry takes any other state.
        if (t->fjzt == TableStatus::Free) Prompt::info(this, QStringLiteral("请先开台！"));
        else showOrderEntry(tile);
    });
    RefreshBoard();
    restartTimer();
}

// Cancels an opening after a chain of conditions: a tile is selected, the user is an admin, the
// table is not chosen for checkout, the operator agrees, and the server side does not refuse. The
// first that fails ends the attempt with the opening unchanged.
void TableBoardScreen::cancelOpening()
{
    const BoardTile *selected = selectedTile();
    if (!selected) {
        Prompt::info(this, QStringLiteral("请您先选择一个台号！"));
        return;
    }
    const BoardTile tile = *selected;
    if (!Session::current().isAdmin()) {
        Prompt::info(this, QStringLiteral("您不是admin用户不能使用本功能！"));
        return;
    }
    // Stopped after the checks that return from the method itself, so none of them leaves the
    // timer off. The returns further down leave just the lambda and still reach restartTimer().
    stopTimer();
    guarded(this, [&] {
        if (TableBoard::isChosen(server(), tile.fjh)) {
            Prompt::info(this, TableBoard::ChosenForCheckout);
            return;
        }
        if (!Prompt::ask(this, QStringLiteral("您确定要取消台号为：") + tile.caption() + QStringLiteral("的开台吗"))) return;
        if (const auto refusal = TableBoard::cancelOpening(server(), tile.fjh)) {
            Prompt::info(this, *refusal);
            return;
        }
        // The board is reloaded only after a successful cancellation; a refusal or a "no" leaves
        // tiles and any number search as they are.
        RefreshBoard();
    });
    restartTimer();
}

// RefreshBoard() reads the chosen type from type_ itself, so filtering is a plain reload that also
// ends a number search.
void TableBoardScreen::filterByType()
{
    if (type_->currentIndex() < 0) return;
    stopTimer();
    RefreshBoard();
    restartTimer();
}

void TableBoardScreen::searchByNumber()
{
    guarded(this, [this] {
        const QString number = number_->text();
        showTiles(TableBoard::search(server(), number));
        // Remembered after the tiles were shown: if the search throws, automatic refreshes go on
        // with what the board displayed before. The text is stored, so later edits in the number
        // box do not affect them.
        searched_ = number;
    });
}
