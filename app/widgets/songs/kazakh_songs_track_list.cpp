/*
 * Shows the controller's songs as a column of widgets and rebuilds that column when the state it
 * draws from has changed. refresh() condenses the state into a string and compares it with the
 * last one; on a difference rebuild() empties the layout and puts in a spinner, an empty-list
 * panel or song rows. Rows come from addRows() a batch at a time, first for rebuild() and later
 * for buildRowsUpTo(), and m_built is the index of the next song without a row. Clicks only start
 * controller tasks, so their effect appears at the next refresh() that sees a different state.
 */
#include "app/widgets/songs/kazakh_songs_track_list.h"

#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/songs/songs_glass.h"
#include "app/widgets/songs/songs_icons.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

KazakhSongsTrackList::KazakhSongsTrackList(KazakhSongsPlayerController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"kazakh-songs-track-list"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    refresh();
}

// Joins the state the list depends on into one string. Whatever a row newly shows must be added
// here, or refresh() will take the list as up to date. Page 1 of 5 with song a playing, two cached
// entries, b being saved and the songs a and b gives "0001/5|a1|2+b|a|b". Songs count by id alone.
QString KazakhSongsTrackList::signature() const
{
    const KazakhSongsPlayerState &state = m_controller.state();
    QString out = QString::number(state.isLoading) + QString::number(state.isLoadingMore)
        + QString::number(state.filter.onlyCachedOffline) + QString::number(state.currentPage) + u'/'
        + QString::number(state.totalPages) + u'|' + (state.currentSong ? state.currentSong->id : QString())
        + QString::number(state.isPlaying) + u'|' + QString::number(state.cachedEntries.size());
    for (const QString &id : state.savingSongIds)
        out += u'+' + id;
    for (const KazakhSongItem &song : state.songs)
        out += u'|' + song.id;
    return out;
}

void KazakhSongsTrackList::refresh()
{
    const QString now = signature();
    // An unchanged state keeps the existing widgets, so frequent refreshes cost one string
    // comparison and leave the built rows in place.
    if (now == m_signature)
        return;
    m_signature = now;
    rebuild();
}

void KazakhSongsTrackList::rebuildAll()
{
    // Storing the signature here too keeps the next refresh() from rebuilding the same state a
    // second time.
    m_signature = signature();
    rebuild();
}

void KazakhSongsTrackList::rebuild()
{
    // Must be read before m_built is reset below. A list that had grown to 90 rows gets up to 90
    // back, so the page doesn't shrink under the reader; a list with none gets one batch of 30.
    const int keep = std::max(m_built, kBatch);
    songsUi::clear(m_layout);
    m_built = 0;
    // The button was deleted along with the rest of the layout, so the pointer is only forgotten
    // here; otherwise addRows() would delete it again.
    m_loadMore = nullptr;
    const KazakhSongsPlayerState &state = m_controller.state();
    // Returning here leaves m_built at 0, so the list that follows a full load starts with a
    // single batch. Loading a further page has its own flag and keeps the rows.
    if (state.isLoading) {
        auto *spinner = new BusyRing(Qt::white, 3);
        spinner->setObjectName(u"kazakh-songs-loading"_s);
        spinner->setFixedSize(32, 32);
        m_layout->addSpacing(48);
        m_layout->addWidget(spinner, 0, Qt::AlignHCenter);
        m_layout->addSpacing(48);
        return;
    }
    if (state.songs.isEmpty()) {
        const bool saved = state.filter.onlyCachedOffline;
        auto *panel = new SongsFrostedPanel;
        panel->setObjectName(u"kazakh-songs-empty"_s);
        panel->column()->addWidget(
            songsUi::icon(saved ? songsIcons::offlinePin : songsIcons::musicOff, 44, songsColors::white(0.7)), 0, Qt::AlignHCenter);
        ZazeText *title
            = songsUi::text(saved ? KazakhSongsTexts::emptySavedTitle : KazakhSongsTexts::emptyTitle, 16, 700, Qt::white, 2);
        title->setTextAlign(TextAlign::Center);
        panel->column()->addWidget(title);
        ZazeText *hint = songsUi::text(
            saved ? KazakhSongsTexts::emptySavedHint : KazakhSongsTexts::emptyHint, 13, 400, songsColors::white(0.75), 4);
        hint->setTextAlign(TextAlign::Center);
        panel->column()->addWidget(hint);
        m_layout->addWidget(panel);
        return;
    }
    addRows(keep);
}

// Appends up to count rows after those already built, then decides anew whether the load-more
// button belongs below them.
void KazakhSongsTrackList::addRows(int count)
{
    const QList<KazakhSongItem> &songs = m_controller.state().songs;
    if (m_loadMore) {
        // The button has to go first, since new rows are appended at the end of the layout and
        // would land beneath it. Deleting a widget also takes it out of its layout.
        delete m_loadMore;
        m_loadMore = nullptr;
    }
    // With 70 songs, 60 rows built and a count of 30, end is 70 and the loop adds rows 60 to 69.
    const int end = std::min<int>(int(songs.size()), m_built + count);
    for (; m_built < end; ++m_built)
        m_layout->addWidget(row(songs[m_built]));
    placeLoadMore();
    // Runs after the rows are in place, because the labels take their script from the settings
    // above them in the widget tree.
    ScriptTexts::refresh(this);
}

// Adds at most one batch per call. New rows get their real positions only once the layout has run,
// so a further batch is left to a later call.
void KazakhSongsTrackList::buildRowsUpTo(int bottom)
{
    const KazakhSongsPlayerState &state = m_controller.state();
    if (state.isLoading || m_built >= state.songs.size())
        return;
    // While songs still lack rows there is no load-more button, so the last item is the last song
    // row. If its top is at 2400 and bottom is 1800, enough rows exist already.
    QWidget *last = m_layout->count() > 0 ? m_layout->itemAt(m_layout->count() - 1)->widget() : nullptr;
    if (last && last->geometry().top() > bottom)
        return;
    addRows(kBatch);
}

void KazakhSongsTrackList::placeLoadMore()
{
    const KazakhSongsPlayerState &state = m_controller.state();
    // Both conditions matter: the button would otherwise sit above rows still to be built, or
    // offer a page past the last one. On page 3 of 3 there is none.
    if (m_built < state.songs.size() || state.currentPage >= state.totalPages)
        return;
    auto *button = new SongsButton;
    button->setObjectName(u"kazakh-songs-load-more"_s);
    button->setLook(Qt::transparent, songsColors::white(0.4), 18);
    if (state.isLoadingMore) {
        auto *ring = button->add(new BusyRing(Qt::white, 2));
        ring->setFixedSize(16, 16);
        // Disabled while a page is loading, so another click can't start a second load.
        button->setEnabled(false);
    } else {
        button->add(songsUi::icon(songsIcons::expandMore, 18, Qt::white));
    }
    button->add(songsUi::label(KazakhSongsTexts::loadMore, 14, 600, Qt::white));
    connect(button, &QAbstractButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller.loadMoreSongs()); });
    m_loadMore = button;
    m_layout->addWidget(button, 0, Qt::AlignHCenter);
}

// Builds one tile, a button that plays the song, with a second button for saving nested inside it.
// The plain content lets mouse events through to the tile; the save button keeps its own.
QWidget *KazakhSongsTrackList::row(const KazakhSongItem &song)
{
    const KazakhSongsPlayerState &state = m_controller.state();
    const bool current = state.currentSong && state.currentSong->id == song.id;
    const bool cached = m_controller.songs().isSongCachedSync(song.id);
    auto *tile = new SongsButton;
    tile->setObjectName(u"kazakh-song-tile-"_s + song.id);
    if (current)
        tile->setLook(QColor(0x38, 0xBD, 0xF8, 45), QColor(0x7D, 0xD3, 0xFC, 150), 18);
    else
        tile->setLook(songsColors::white(0.10), songsColors::white(0.20), 18);
    tile->row()->setContentsMargins(10, 10, 10, 10);
    tile->row()->setSpacing(12);

    auto *square = new QLabel;
    square->setFixedSize(44, 44);
    square->setStyleSheet(current ? u"background: #38BDF8; border-radius: 12px;"_s
                                  : u"background: rgba(255,255,255,30); border-radius: 12px;"_s);
    // The glyph is a child of the square without a layout, so it is centred by hand: (44 - 24) / 2
    // = 10 on each side.
    auto *glyph = new MaterialIcon(current && state.isPlaying ? songsIcons::equalizer : songsIcons::play, 24, Qt::white, square);
    glyph->setGeometry(10, 10, 24, 24);
    tile->add(square);

    auto *texts = new QWidget;
    // Set by hand because the widget needs a stretch factor, which add() doesn't offer. The
    // attribute covers the children too, so a press on the title reaches the tile.
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(songsUi::text(song.title, 15, 600, Qt::white, 1), 1);
    if (cached) {
        MaterialIcon *badge = songsUi::icon(songsIcons::offlinePin, 16, songsColors::green);
        badge->setObjectName(u"cached-song-badge-icon"_s);
        badge->setToolTip(ZazeTextTransformer::transform(this, KazakhSongsTexts::cachedBadge));
        titleRow->addWidget(badge);
    }
    column->addLayout(titleRow);
    QStringList details;
    // Empty parts are dropped before joining, so no stray bullets appear. The year gets its suffix
    // only when there is one: performer "A", no genre, year "1998" and no style give "A • 1998
    // ж.".
    for (const QString &part : {song.performer, song.genre, song.year.isEmpty() ? QString() : song.year + u" ж."_s,
             song.style})
        if (!part.isEmpty())
            details.append(part);
    column->addWidget(songsUi::text(details.join(u" • "_s), 12, 400, songsColors::white(0.7), 1));
    tile->row()->addWidget(texts, 1);

    auto *save = new SongsButton;
    save->setObjectName(u"kazakh-song-save-btn-"_s + song.id);
    save->setToolTip(ZazeTextTransformer::transform(this, KazakhSongsTexts::saveForOffline));
    save->setLook(Qt::transparent, Qt::transparent, 10);
    save->row()->setContentsMargins(4, 2, 4, 2);
    auto *saveColumn = new QWidget;
    auto *saveLayout = new QVBoxLayout(saveColumn);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    saveLayout->setSpacing(2);
    if (state.savingSongIds.contains(song.id)) {
        auto *ring = new BusyRing(Qt::white, 2);
        ring->setFixedSize(20, 20);
        saveLayout->addWidget(ring, 0, Qt::AlignHCenter);
    } else {
        saveLayout->addWidget(songsUi::icon(cached ? songsIcons::downloadDone : songsIcons::downloadForOffline, 22,
                                  cached ? songsColors::green : QColor(Qt::white)),
            0, Qt::AlignHCenter);
    }
    saveLayout->addWidget(songsUi::label(KazakhSongsTexts::saveForOffline, 9, 500,
                              cached ? songsColors::green : songsColors::white(0.7)),
        0, Qt::AlignHCenter);
    save->add(saveColumn);
    // A copy, because song refers into the controller's list, which may change while the tile
    // still exists. Both click handlers capture it by value.
    const KazakhSongItem target = song;
    connect(save, &QAbstractButton::clicked, this,
        [this, target] { GlobalErrorHandler::startGuarded(m_controller.saveSongForOffline(target)); });
    // Placed through row() and not add(), which would make the button transparent to the mouse,
    // and pressing it would play the song instead.
    tile->row()->addWidget(save);

    auto *end = new QWidget;
    end->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *endLayout = new QVBoxLayout(end);
    endLayout->setContentsMargins(0, 0, 0, 0);
    endLayout->addWidget(songsUi::plain(song.formattedDuration(), 12, songsColors::white(0.8)), 0, Qt::AlignRight);
    if (song.hasLyrics)
        endLayout->addWidget(songsUi::icon(songsIcons::lyrics, 14, songsColors::white(0.7)), 0, Qt::AlignRight);
    tile->row()->addWidget(end);

    // The queue is read from the state at the moment of the click, not when the row was built.
    connect(tile, &QAbstractButton::clicked, this, [this, target] {
        GlobalErrorHandler::startGuarded(m_controller.playSong(target, m_controller.state().songs));
    });
    return tile;
}
