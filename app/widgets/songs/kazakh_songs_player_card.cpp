/*
 * Shows the current song with its status chips, artwork and lyrics, above a progress slider and
 * the transport buttons. refresh() brings the card in line with the controller's state: it
 * rebuilds the upper part when its signature changes, updates the slider in place and redraws the
 * transport icons behind a signature of their own. User actions go to the controller, and their
 * effect shows at the next refresh(). The slider works both ways, showing progress and asking for
 * seeks, so updates from playback must not look like the user's.
 */
#include "app/widgets/songs/kazakh_songs_player_card.h"

#include "app/controllers/songs/kazakh_songs_card_model.h"
#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// QSlider counts in whole numbers, so a fraction of the song is scaled by this: 0.25 is position
// 250.
constexpr int kSliderSteps = 1000;

// Makes the small rounded button with icon and label used in the status line. Tinted gives it the
// green look, otherwise it is faint white; the icon's colour is chosen separately by the caller.
SongsButton *chip(char16_t glyph, QColor iconColor, const QString &label, bool tinted)
{
    auto *button = new SongsButton;
    button->setLook(tinted ? QColor(0x22, 0xC5, 0x5E, 60) : songsColors::white(0.12),
        tinted ? QColor(0x22, 0xC5, 0x5E, 140) : songsColors::white(0.22), 14);
    button->row()->setContentsMargins(10, 5, 10, 5);
    button->add(songsUi::icon(glyph, 15, iconColor));
    button->add(songsUi::label(label, 12, 600, Qt::white));
    return button;
}

} // namespace

KazakhSongsPlayerCard::KazakhSongsPlayerCard(
    KazakhSongsPlayerController &controller, SongCoverSource covers, QWidget *parent)
    : SongsFrostedPanel({.radius = 30,
                            .insets = {18, 18, 18, 18},
                            .tint = songsColors::white(0.13),
                            .border = songsColors::white(0.28)},
        parent)
    , m_controller(controller)
    , m_covers(std::move(covers))
    , m_upper(new QWidget(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_elapsed(songsUi::plain(u"00:00"_s, 12, songsColors::white(0.8)))
    , m_total(songsUi::plain(u"00:00"_s, 12, songsColors::white(0.8)))
{
    setObjectName(u"kazakh-songs-ios-player-card"_s);
    column()->setSpacing(12);
    auto *upperLayout = new QVBoxLayout(m_upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->setSpacing(12);
    column()->addWidget(m_upper);

    m_slider->setObjectName(u"kazakh-songs-progress"_s);
    m_slider->setRange(0, kSliderSteps);
    m_slider->setStyleSheet(u"QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,60);"
                            " border-radius: 2px; }"
                            "QSlider::sub-page:horizontal { background: #38BDF8; border-radius: 2px; }"
                            "QSlider::handle:horizontal { background: white; width: 12px; height: 12px;"
                            " margin: -4px 0; border-radius: 6px; }"_s);
    // valueChanged comes for drags, clicks and keys, but also for setValue() in code, which is why
    // refreshProgress() blocks it. Position 250 asks for a seek to 0.25 of m_sliderTotal, read at
    // the moment of the change.
    connect(m_slider, &QSlider::valueChanged, this,
        [this](int value) { m_controller.seekToFraction(double(value) / kSliderSteps, m_sliderTotal); });
    column()->addWidget(m_slider);
    auto *times = new QHBoxLayout;
    times->addWidget(m_elapsed);
    times->addStretch();
    times->addWidget(m_total);
    m_elapsed->setObjectName(u"kazakh-songs-elapsed"_s);
    m_total->setObjectName(u"kazakh-songs-total"_s);
    column()->addLayout(times);
    // Must come before refresh(), which writes icons into the shuffle, repeat and play buttons
    // made here.
    buildTransport();
    refresh();
}

// Joins the values that decide how the upper part looks into one string for refresh() to compare.
// Playback progress is left out on purpose of cost: a moving position updates the slider without
// rebuilding artwork and labels. A new state value used in buildUpper() has to be added here too,
// or its change will not show.
QString KazakhSongsPlayerCard::upperSignature() const
{
    const KazakhSongsPlayerState &state = m_controller.state();
    const std::optional<KazakhSongItem> &song = state.currentSong;
    // The check for a song comes first, as there is no id to look up while nothing is chosen.
    const bool cached = song && m_controller.songs().isSongCachedSync(song->id);
    return QStringList {song ? song->id : QString(), song ? song->title : QString(),
        song ? song->lyrics.value_or(QString()) : QString(), song && song->hasLyrics ? u"l"_s : QString(),
        QString::number(state.isPlaying), QString::number(state.isPlayingFromDevice),
        QString::number(state.isAutoCaching), QString::number(state.showLyrics), QString::number(state.hasInternet),
        QString::number(cached), QString::number(song && state.savingSongIds.contains(song->id)),
        state.recommendationReasons.join(u'\n')}
        .join(u'\x1f');
}

// The slider and times are written on each call, while the upper part and the transport buttons
// are redrawn just when their signatures differ.
void KazakhSongsPlayerCard::refresh()
{
    const QString signature = upperSignature();
    if (signature != m_upperSignature) {
        m_upperSignature = signature;
        buildUpper();
    }
    refreshProgress();
    refreshTransport();
}

// Computed signatures hold separators or digits and so cannot equal the cleared ones, which makes
// refresh() redraw the upper part and the transport icons with an unchanged state.
void KazakhSongsPlayerCard::rebuild()
{
    m_upperSignature.clear();
    m_transportSignature.clear();
    refresh();
}

// Throws away the upper part and builds it again from the state: status line, artwork with names,
// tags and reason, then the lyrics. Since the widgets do not survive, anything to be carried over
// from one build to the next must live in a member, as m_artworkSide does.
void KazakhSongsPlayerCard::buildUpper()
{
    auto *layout = static_cast<QVBoxLayout *>(m_upper->layout());
    songsUi::clear(layout);
    const KazakhSongsPlayerState &state = m_controller.state();
    const std::optional<KazakhSongItem> &song = state.currentSong;
    const bool cached = song && m_controller.songs().isSongCachedSync(song->id);

    // Status line: where the song plays from, and the save and lyrics chips.
    auto *status = new QWidget;
    auto *statusFlow = new FlowLayout(8, status);
    // The kind picks the icon and its colour, while source.green separately decides the chip's
    // tint. A song from the device and a saved one share the green pin; other kinds get the blue
    // equalizer.
    const kazakhSongsCard::SourceChip source = kazakhSongsCard::sourceChip(state, cached);
    const bool device
        = source.kind == kazakhSongsCard::SourceKind::FromDevice || source.kind == kazakhSongsCard::SourceKind::Saved;
    SongsButton *sourceChip = chip(device ? songsIcons::offlinePin : songsIcons::equalizer,
        device ? songsColors::green : songsColors::sky, source.text, source.green);
    sourceChip->setObjectName(u"kazakh-songs-source-chip"_s);
    sourceChip->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusFlow->addWidget(sourceChip);
    // Saving and lyrics need a song, so without one the line holds the source chip alone.
    if (song) {
        const bool saving = state.savingSongIds.contains(song->id);
        auto *save = new SongsButton;
        save->setObjectName(u"kazakh-songs-player-save-btn"_s);
        save->setToolTip(ZazeTextTransformer::transform(this, KazakhSongsTexts::saveForOffline));
        save->setLook(cached ? QColor(0x22, 0xC5, 0x5E, 60) : songsColors::white(0.12),
            cached ? QColor(0x22, 0xC5, 0x5E, 140) : songsColors::white(0.22), 14);
        save->row()->setContentsMargins(10, 5, 10, 5);
        // The spinning ring takes the place of the icon while this song's id is in savingSongIds.
        // That membership is part of the signature, so the icon returns once the id is gone and
        // refresh() runs.
        if (saving) {
            auto *ring = save->add(new BusyRing(Qt::white, 2));
            ring->setFixedSize(14, 14);
        } else {
            save->add(songsUi::icon(cached ? songsIcons::downloadDone : songsIcons::downloadForOffline, 15,
                cached ? songsColors::green : QColor(Qt::white)));
        }
        save->add(songsUi::label(
            cached ? KazakhSongsTexts::savedForOffline : KazakhSongsTexts::saveForOffline, 12, 600, Qt::white));
        // The click works on a copy of the song that was drawn, not on a reference into state that
        // may have moved on to another song.
        const KazakhSongItem target = *song;
        connect(save, &QAbstractButton::clicked, this,
            [this, target] { GlobalErrorHandler::startGuarded(m_controller.saveSongForOffline(target)); });
        statusFlow->addWidget(save);
        if (song->hasLyrics) {
            SongsButton *lyrics = chip(songsIcons::lyrics, Qt::white, KazakhSongsTexts::lyrics, false);
            lyrics->setObjectName(u"kazakh-songs-lyrics-toggle"_s);
            // Replaces the chip's untinted look with a brighter one while the lyrics are switched
            // on.
            if (state.showLyrics)
                lyrics->setLook(songsColors::white(0.3), songsColors::white(0.5), 14);
            connect(lyrics, &QAbstractButton::clicked, this, [this] { m_controller.toggleLyrics(); });
            statusFlow->addWidget(lyrics);
        }
    }
    layout->addWidget(status);

    // Artwork and the song's names.
    auto *identity = new QHBoxLayout;
    identity->setSpacing(14);
    auto *artwork = new SongArtwork;
    artwork->setObjectName(u"kazakh-songs-artwork"_s);
    // Offline or without a song the cover address is empty, so the artwork is not asked to display
    // a remote picture.
    const QString cover = state.hasInternet && song ? song->coverUrl.trimmed() : QString();
    // The artwork is a little larger while playing. Both the new and the last side are handed over
    // because the artwork widget itself is new: starting playback after a paused drawing passes 96
    // along with the earlier 90.
    const int side = state.isPlaying ? 96 : 90;
    artwork->display(m_covers, cover, song ? song->categoryCode : QString(), side, m_artworkSide);
    m_artworkSide = side;
    identity->addWidget(artwork, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(6);
    // Without a song the title becomes a prompt to choose one. The performer line below has its
    // own fallback, used for a missing song and for an empty performer name.
    ZazeText *title = songsUi::text(song ? song->title : KazakhSongsTexts::chooseSong, 19, 700, Qt::white, 2);
    title->setObjectName(u"kazakh-songs-current-title"_s);
    names->addWidget(title);
    ZazeText *performer
        = songsUi::text(song && !song->performer.isEmpty() ? song->performer : KazakhSongsTexts::songArt, 14, 500,
            songsColors::white(0.78), 1);
    performer->setObjectName(u"kazakh-songs-current-performer"_s);
    names->addWidget(performer);
    const QList<kazakhSongsCard::Tag> tags = kazakhSongsCard::tags(state);
    if (!tags.isEmpty()) {
        auto *tagBox = new QWidget;
        tagBox->setObjectName(u"kazakh-songs-tags"_s);
        auto *tagFlow = new FlowLayout(6, tagBox);
        for (const kazakhSongsCard::Tag &tag : tags) {
            auto *box = new SongsButton;
            box->setLook(songsColors::white(0.10), songsColors::white(0.22), 8);
            // Tags are buttons for their look alone, and mouse events pass through them.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->row()->setContentsMargins(7, 3, 7, 3);
            box->add(songsUi::icon(tag.icon, 13, songsColors::white(0.85)));
            box->add(songsUi::label(tag.text, 11, 500, songsColors::white(0.9)));
            tagFlow->addWidget(box);
        }
        names->addWidget(tagBox);
    }
    const QString reasons = kazakhSongsCard::reasonsText(state.recommendationReasons);
    if (!reasons.isEmpty()) {
        auto *badge = new SongsButton;
        badge->setObjectName(u"kazakh-songs-recommendation-reason-badge"_s);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->setLook(QColor(0x38, 0xBD, 0xF8, 50), QColor(0x38, 0xBD, 0xF8, 130), 10);
        badge->row()->setContentsMargins(8, 4, 8, 4);
        badge->add(songsUi::icon(songsIcons::insights, 14, songsColors::sky));
        badge->add(songsUi::text(reasons, 11, 600, Qt::white));
        names->addWidget(badge, 0, Qt::AlignLeft);
    }
    names->addStretch();
    identity->addLayout(names, 1);
    layout->addLayout(identity);

    if (kazakhSongsCard::showsLyricsPanel(state)) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(u"kazakh-songs-lyrics-panel"_s);
        scroll->setMaximumHeight(170);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(u"QScrollArea { background: rgba(0,0,0,90); border-radius: 14px; }"_s);
        TextStyle style;
        style.fontSize = 14;
        style.height = 1.6;
        style.color = songsColors::white(0.92);
        // Song and lyrics are dereferenced with no check here, so showsLyricsPanel() may return
        // true only when both are set.
        auto *lyrics = new ZazeText(song->lyrics->trimmed(), style);
        // An explicit minimum width of 1 overrides the text's own minimum, so the resizable scroll
        // area can narrow the label to its viewport and scroll the lyrics up and down.
        lyrics->setMinimumWidth(1);
        lyrics->setContentsMargins(12, 10, 12, 10);
        lyrics->setAutoFillBackground(false);
        scroll->setWidget(lyrics);
        scroll->viewport()->setAutoFillBackground(false);
        layout->addWidget(scroll);
    }
    ScriptTexts::refresh(m_upper);
}

// Makes the row of five buttons once, from the constructor. Shuffle, repeat and play are kept in
// members because refreshTransport() changes their icons; previous and next keep the icons they
// get here.
void KazakhSongsPlayerCard::buildTransport()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Puts a stretch in front of its button. With the one added before the play button and the
    // last one after repeat, six equal stretches surround the five buttons and spread them evenly.
    const auto control = [this, row](char16_t glyph, const QString &tooltip, const QString &name) {
        auto *button = new SongsButton;
        button->setLook(Qt::transparent, Qt::transparent, 20);
        button->row()->setContentsMargins(8, 8, 8, 8);
        button->add(songsUi::icon(glyph, 28, Qt::white));
        button->setToolTip(ZazeTextTransformer::transform(this, tooltip));
        if (!name.isEmpty())
            button->setObjectName(name);
        row->addStretch();
        row->addWidget(button);
        return button;
    };
    m_shuffle = control(songsIcons::shuffle, KazakhSongsTexts::shuffle, u"kazakh-songs-shuffle-btn"_s);
    connect(m_shuffle, &QAbstractButton::clicked, this, [this] { m_controller.toggleShuffle(); });
    SongsButton *previous = control(songsIcons::skipPrevious, KazakhSongsTexts::previous, u"kazakh-songs-prev-btn"_s);
    connect(previous, &QAbstractButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller.playPreviousTrack()); });

    // The button starts empty and gets its first icon from refreshTransport(), as the stored
    // transport signature is still empty when the constructor calls refresh().
    m_playPause = new SongsButton;
    m_playPause->setObjectName(u"kazakh-songs-play-pause-btn"_s);
    m_playPause->setLook(Qt::white, QColor(0x38, 0xBD, 0xF8, 160), 32);
    // A 64 pixel square with the corner radius of 32 set above comes out as a circle.
    m_playPause->setFixedSize(64, 64);
    m_playPause->row()->setContentsMargins(0, 0, 0, 0);
    connect(m_playPause, &QAbstractButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller.togglePlayPause()); });
    row->addStretch();
    row->addWidget(m_playPause);

    SongsButton *next = control(songsIcons::skipNext, KazakhSongsTexts::next, u"kazakh-songs-next-btn"_s);
    connect(next, &QAbstractButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller.playNextTrack(false)); });
    m_repeat = control(songsIcons::repeat, KazakhSongsTexts::repeat, u"kazakh-songs-repeat-btn"_s);
    connect(m_repeat, &QAbstractButton::clicked, this, [this] { m_controller.toggleRepeat(); });
    row->addStretch();
    column()->addLayout(row);
}

void KazakhSongsPlayerCard::refreshProgress()
{
    const kazakhSongsCard::Progress progress = kazakhSongsCard::progress(m_controller.state());
    // Kept for the slider's handler, so that a seek passes the total belonging to the progress
    // last shown.
    m_sliderTotal = progress.total;
    // While the user holds the handle, playback must not pull it away, so the position is left
    // alone and just the time labels move on.
    if (!m_slider->isSliderDown()) {
        // Without the blocker, setValue() would emit valueChanged and turn each progress update
        // into a seek. Signals work again at the end of this block.
        const QSignalBlocker quiet(m_slider);
        // Rounds to the nearest step: a value of 0.3337 gives 333.7 and so position 334, where a
        // plain cast would give 333.
        m_slider->setValue(int(std::lround(progress.value * kSliderSteps)));
    }
    m_elapsed->setText(progress.elapsedText);
    m_total->setText(progress.totalText);
}

void KazakhSongsPlayerCard::refreshTransport()
{
    const KazakhSongsPlayerState &state = m_controller.state();
    // Four flags written as digits in a fixed order: shuffle on, repeat off, not buffering and
    // playing gives "1001". Progress updates leave this string as it is, so the ring and icons are
    // not recreated by them.
    const QString signature = QString::number(state.shuffleEnabled) + QString::number(state.repeatOne)
        + QString::number(state.isBuffering) + QString::number(state.isPlaying);
    if (signature == m_transportSignature)
        return;
    m_transportSignature = signature;
    // Swaps the icon inside the button and leaves the button itself in place, so its click
    // connection, name and tooltip stay valid.
    const auto recolor = [](SongsButton *button, char16_t glyph, QColor color) {
        songsUi::clear(button->row());
        button->add(songsUi::icon(glyph, 28, color));
    };
    recolor(m_shuffle, songsIcons::shuffle, state.shuffleEnabled ? songsColors::sky : songsColors::white(0.55));
    // Repeating one song changes both the glyph and the colour, while shuffle shows its state by
    // colour alone.
    recolor(m_repeat, state.repeatOne ? songsIcons::repeatOne : songsIcons::repeat,
        state.repeatOne ? songsColors::sky : songsColors::white(0.55));
    songsUi::clear(m_playPause->row());
    // Buffering wins over playing: with both flags set the ring is shown, and the pause icon comes
    // when buffering ends. A click still calls togglePlayPause() in either case.
    if (state.isBuffering) {
        auto *ring = m_playPause->add(new BusyRing(songsColors::ink, 3));
        ring->setFixedSize(26, 26);
        m_playPause->row()->setAlignment(ring, Qt::AlignCenter);
    } else {
        MaterialIcon *icon = m_playPause->add(
            songsUi::icon(state.isPlaying ? songsIcons::pause : songsIcons::play, 36, songsColors::ink));
        // The alignment can be set only after add() has put the icon into the row, since the
        // layout looks the widget up among its items.
        m_playPause->row()->setAlignment(icon, Qt::AlignCenter);
    }
}
