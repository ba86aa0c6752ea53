#pragma once

#include "app/models/media/media_book_summary.h"
#include "app/widgets/kit/display_settings_follower.h"
#include "app/widgets/songs/song_artwork.h"
#include "app/widgets/songs/songs_glass.h"

#include <QImage>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class Destinations;
class KazakhSongsFilterPanelView;
class KazakhSongsPlayerCard;
class KazakhSongsPlayerController;
class KazakhSongsTrackList;
class QLineEdit;
class QScrollArea;
class ZazeText;

// The songs tab: one scrolling page over a blurred backdrop that follows the current song's cover, with the top
// bar, the book summaries banner, the offline notice, the player card, the search bar, the filter panel, and the
// track list with its heading. Right to left under the Zaze script; the player card stays left to right. The
// state and its rules are the controller's; the screen redraws on its changes.
class KazakhSongsPlayerScreen : public QWidget, public SongsBackdropSource {
public:
    struct Inputs {
        std::unique_ptr<KazakhSongsPlayerController> controller {};
        // Where the banner opens the media hub; null: the banner opens nothing.
        Destinations *destinations = nullptr;
        SongCoverSource covers {};
        // The host's book-summaries callback, handed to the media hub.
        std::function<void(QList<MediaBookSummary>)> onBookSummaries {};
    };

    explicit KazakhSongsPlayerScreen(Inputs inputs, QWidget *parent = nullptr);
    ~KazakhSongsPlayerScreen() override;

    KazakhSongsPlayerController &controller() const { return *m_controller; }
    // Starts the controller: the player and the first load.
    void start();
    // Opens the media hub's book summaries and completes when it is closed.
    QCoro::Task<> openBookSummariesScreen();

    const QImage &behindGlass() const override { return m_behindGlass; }
    QWidget *backdropWidget() override { return this; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildBookSummariesBanner();
    QWidget *buildOfflineNotice();
    QWidget *buildSearchBar();
    QWidget *buildTrackListHeader();
    void refresh();
    void applyScript();
    void submitSearch(const QString &text);
    void followCover();
    QCoro::Task<> fetchBackdropCover(QString url);

    DisplaySettingsFollower m_display {this, [this] { applyScript(); }};
    std::unique_ptr<KazakhSongsPlayerController> m_controller;
    Destinations *m_destinations;
    SongCoverSource m_covers;
    std::function<void(QList<MediaBookSummary>)> m_onBookSummaries;
    QScrollArea *m_scroll = nullptr;
    ZazeText *m_subtitle = nullptr;
    QWidget *m_offline = nullptr;
    ZazeText *m_offlineLine = nullptr;
    KazakhSongsPlayerCard *m_card = nullptr;
    QWidget *m_search = nullptr;
    QLineEdit *m_searchField = nullptr;
    SongsButton *m_searchClear = nullptr;
    KazakhSongsFilterPanelView *m_panel = nullptr;
    ZazeText *m_heading = nullptr;
    SongsButton *m_playAll = nullptr;
    KazakhSongsTrackList *m_tracks = nullptr;
    // The backdrop is blurred once per cover and size.
    QString m_backdropUrl;
    QImage m_backdropCover;
    QImage m_backdrop;
    QImage m_behindGlass;
    QString m_backdropKey;
    quint64 m_coverGeneration = 0;
};
