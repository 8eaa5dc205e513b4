#pragma once

#include "core/ui/WorkScreen.h"
#include "frontdesk/TableBoard.h"

#include <QIcon>
#include <QPixmap>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class SlideInNotice;

// TFormftgl "开台管理": one tile per table, the reservation pass, opening a
// table, order entry and cancelling an opening. Survives
// CloseOtherFormsExceptTableBoard; refreshes itself while its box is ticked.
class TableBoardScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit TableBoardScreen(QWidget *parent = nullptr);
    ~TableBoardScreen() override;
    bool isTableBoard() const override { return true; }

    // The reservation pass and the tiles of the chosen type; the screens that
    // move or settle a table's bill run it as they close.
    Q_INVOKABLE void RefreshBoard();

    // The picture of a state: its file under pic/, or a drawn one when the
    // file is missing.
    static QPixmap statePicture(const QString &fjzt);
    static QString pictureFile(const QString &fjzt);

    QListWidget *tileView() const { return tiles_; }
    QComboBox *typeBox() const { return type_; }
    QLineEdit *numberBox() const { return number_; }
    QCheckBox *autoRefreshBox() const { return auto_; }
    QTimer &autoRefreshTimer() { return timer_; }
    SlideInNotice *summaryNotice() const { return summary_; }
    int selectedTileIndex() const { return selected_; }
    int tileCount() const { return int(shown_.size()); }
    const QList<BoardTile> &shownTiles() const { return shown_; }

    // As the user's click on a tile: remembers it and shows its summary.
    void selectTile(int index);
    void doubleClickTile(int index);
    void openTable();
    void enterConsumption();
    void cancelOpening();
    void filterByType();
    void searchByNumber();

    // The interval of the auto-refresh.
    static constexpr int AutoRefreshMs = 8000;

private:
    // The tile remembered, when the board still shows it.
    const BoardTile *selectedTile() const;
    void showTiles(const QList<BoardTile> &tiles);
    void stopTimer() { timer_.stop(); }
    void restartTimer();
    void closeSummary();
    // Opening dialog for a reserved table: the question, the dialog, today's
    // reservations removed; false when the operator said No.
    bool openReserved(const BoardTile &tile);
    void showOpeningDialog(const QString &caption);
    void showOrderEntry(const BoardTile &tile);
    void autoRefresh();

    QListWidget *tiles_;
    QComboBox *type_;
    QLineEdit *number_;
    QCheckBox *auto_;
    SlideInNotice *summary_;
    QTimer timer_;
    QList<BoardTile> shown_;
    QIcon icons_[3];           // free, reserved, occupied
    qint64 pictureKeys_[3] = {}; // the pictures they were made of
    int selected_ = -1; // SelectedTileIndex
    // The number of the last search, shown again by the auto-refresh.
    std::optional<QString> searched_;
};
