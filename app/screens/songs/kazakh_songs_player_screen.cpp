/*
 * Builds the songs page as one scrolling column and keeps it in step with the controller's state.
 * The constructor creates the sections, then connects the controller's changes to refresh(), which
 * writes the state into texts and visibility and ends in followCover(). That starts a fetch when
 * the current cover changes; a new image or a resize leads to a repaint, where paintEvent() renews
 * the cached backdrop if its key differs. User actions go the other way, as calls on the
 * controller, its coroutines started through GlobalErrorHandler::startGuarded().
 */
#include "app/screens/songs/kazakh_songs_player_screen.h"

#include "app/controllers/navigation/destinations.h"
#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"
#include "app/platform/files/asset_bundle.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/display_settings.h"
#include "app/utils/raster/gaussian_blur.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/songs/kazakh_songs_filter_panel_view.h"
#include "app/widgets/songs/kazakh_songs_player_card.h"
#include "app/widgets/songs/kazakh_songs_track_list.h"
#include "app/widgets/songs/songs_glass.h"
#include "app/widgets/songs/songs_icons.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSide = 16;
constexpr int kEndSpace = 96;
constexpr qreal kCoverOpacity = 0.34;
constexpr qreal kVeilOpacity = 0.55;
constexpr double kBackdropBlur = 44;
// Applied to the finished backdrop, which already has kBackdropBlur and the veil, so the glass
// looks softer than the page around it.
constexpr double kGlassBlur = 24;
inline const QString kPortraitAsset = u"assets/icon/tarvin_demholtuly.jpg"_s;

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The backdrop without its blur: four dark blues, the cover, and two coloured glows.
QImage composeBackdrop(QSize size, const QImage &cover)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient base(0, 0, size.width(), size.height());
    base.setColorAt(0, QColor(0x0B, 0x1E, 0x3F));
    base.setColorAt(0.35, QColor(0x10, 0x2A, 0x56));
    base.setColorAt(0.7, QColor(0x0C, 0x22, 0x47));
    base.setColorAt(1, QColor(0x07, 0x13, 0x2B));
    painter.fillRect(image.rect(), base);
    if (!cover.isNull()) {
        painter.setOpacity(kCoverOpacity);
        // Fills the whole area without distortion and splits the overhang evenly. A 480x480 cover
        // on a 400x800 page scales to 800x800 and is drawn at x = (400 - 800) / 2 = -200, y = 0.
        const QSizeF scaled = QSizeF(cover.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled), cover);
        painter.setOpacity(1);
    }
    const auto glow = [&painter](QPointF centre, qreal diameter, QColor color) {
        QRadialGradient gradient(centre, diameter / 2);
        gradient.setColorAt(0, withAlpha(color, 0.55));
        gradient.setColorAt(1, withAlpha(color, 0));
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, diameter / 2, diameter / 2);
    };
    // The offsets are a box corner plus the radius. The first box starts at (-40, -70), so the
    // centre is (90, 60) with radius 130; the second reaches 60 past the right edge, so its centre
    // is (width - 90, 330) with radius 150.
    glow(QPointF(-40 + 130, -70 + 130), 260, songsColors::sky);
    glow(QPointF(size.width() + 60 - 150, 180 + 150), 300, songsColors::green);
    return image;
}

QImage blurred(const QImage &image)
{
    QImage out = gaussianBlurred(image, kBackdropBlur);
    QPainter painter(&out);
    painter.fillRect(out.rect(), withAlpha(songsColors::navy, kVeilOpacity));
    return out;
}

// The banner's portrait cropped to its circle; none when the asset is not there.
std::optional<QPixmap> portrait(int side)
{
    // load() leaves the image null when the file cannot be read, and an exception from the bundle
    // lookup is caught; both end as nullopt.
    QImage image;
    try {
        image.load(AssetBundle::root().filePath(kPortraitAsset));
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (image.isNull())
        return std::nullopt;
    // The pixmap is made in device pixels, rounded up so that it does not fall short of the label:
    // side 56 gives 70 at a ratio of 1.25, and 61.6, hence 62, at 1.1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int pixels = int(std::ceil(side * ratio));
    QPixmap round(pixels, pixels);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, pixels, pixels));
    painter.setClipPath(circle);
    const QImage filled = image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawImage(QPoint((pixels - filled.width()) / 2, (pixels - filled.height()) / 2), filled);
    // The painter has to finish before the pixmap changes. Setting the ratio only now keeps the
    // drawing above in device pixels; set earlier, it would scale every coordinate again.
    painter.end();
    round.setDevicePixelRatio(ratio);
    return round;
}

} // namespace

// Takes ownership of the controller, which must not be null, because child widgets are built on
// references to it and refresh() reads its state before the constructor ends. The destinations
// pointer is only borrowed.
KazakhSongsPlayerScreen::KazakhSongsPlayerScreen(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(inputs.controller))
    , m_destinations(inputs.destinations)
    , m_covers(std::move(inputs.covers))
    , m_onBookSummaries(std::move(inputs.onBookSummaries))
{
    setObjectName(u"KazakhSongsPlayerScreen"_s);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"kazakh-songs-scroll-view"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The viewport and the page have to be see-through, because the screen beneath them paints the
    // backdrop.
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    page->setObjectName(u"kazakh-songs-page"_s);
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kSide, 12, kSide, 0);
    column->setSpacing(14);
    column->addWidget(buildTopBar());
    column->addWidget(buildBookSummariesBanner());
    m_offline = buildOfflineNotice();
    column->addWidget(m_offline);

    auto *ltr = new QWidget;
    ltr->setObjectName(u"kazakh-songs-player-ltr-wrapper"_s);
    // A direction set explicitly on a widget is not overwritten when its parent's changes, so this
    // wrapper shields the card from the flip in applyScript().
    ltr->setLayoutDirection(Qt::LeftToRight);
    auto *ltrLayout = new QVBoxLayout(ltr);
    ltrLayout->setContentsMargins(0, 0, 0, 0);
    m_card = new KazakhSongsPlayerCard(*m_controller, m_covers);
    ltrLayout->addWidget(m_card);
    column->addWidget(ltr);

    m_search = buildSearchBar();
    column->addWidget(m_search);
    m_panel = new KazakhSongsFilterPanelView(*m_controller, page);
    // Wipes the field and the controller's search text, but does not itself touch the applied
    // filter. clear() does not emit textEdited, so the controller has to be told separately.
    m_panel->setOnClearSearch([this] {
        m_searchField->clear();
        m_controller->setSearchText(QString());
    });
    column->addWidget(m_panel->tabsBar());
    column->addWidget(m_panel->selectorPanel());
    column->addWidget(m_panel->summaryRow());
    column->addWidget(buildTrackListHeader());
    m_tracks = new KazakhSongsTrackList(*m_controller);
    column->addWidget(m_tracks);
    column->addSpacing(kEndSpace);
    column->addStretch(1);
    m_scroll->setWidget(page);

    // Track rows are built as the user nears them. The visible top is translated from page to list
    // coordinates, then the viewport height and 400 pixels of lead are added. With the list at y
    // 900, a scroll value of 1000 and a viewport of 700, rows are built down to 100 + 700 + 400 =
    // 1200.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const QPoint top = m_tracks->mapFrom(m_scroll->widget(), QPoint(0, value));
        m_tracks->buildRowsUpTo(top.y() + m_scroll->viewport()->height() + 400);
    });
    connect(m_controller.get(), &KazakhSongsPlayerController::changed, this, &KazakhSongsPlayerScreen::refresh);
    connect(
        m_controller.get(), &KazakhSongsPlayerController::snackRequested, this, [this](const QString &message, int ms) {
            showInfoSnackBar(this, message, std::nullopt, std::chrono::milliseconds(ms));
        });
    // Has to come after all the sections are built, since it dereferences their pointers; it also
    // shows the controller's initial state before start() is called.
    refresh();
}

// Cuts the controller's signals to this screen before disposing of it, so nothing that dispose()
// emits can run refresh() on a screen being torn down.
KazakhSongsPlayerScreen::~KazakhSongsPlayerScreen()
{
    disconnect(m_controller.get(), nullptr, this, nullptr);
    m_controller->dispose();
}

void KazakhSongsPlayerScreen::start()
{
    m_controller->start();
}

QWidget *KazakhSongsPlayerScreen::buildTopBar()
{
    auto *bar = new SongsFrostedPanel({.radius = 22, .insets = {12, 10, 12, 10}});
    bar->setObjectName(u"kazakh-songs-top-bar"_s);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *tile = new SongsButton;
    // The tile is a button only for its look; letting mouse events pass through keeps it from
    // reacting to clicks.
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->setGradient(songsColors::sky, songsColors::green);
    tile->row()->setContentsMargins(8, 8, 8, 8);
    tile->add(songsUi::icon(songsIcons::musicNote, 22, Qt::white));
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(songsUi::text(KazakhSongsTexts::title, 17, 700, Qt::white, 1));
    m_subtitle = songsUi::text(QString(), 12, 400, songsColors::white(0.75), 1);
    m_subtitle->setObjectName(u"kazakh-songs-subtitle"_s);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addWidget(new DiscoveryScriptToggle);
    static_cast<QVBoxLayout *>(bar->column())->addLayout(row);
    return bar;
}

QWidget *KazakhSongsPlayerScreen::buildBookSummariesBanner()
{
    auto *banner = new SongsButton;
    banner->setObjectName(u"tarvin-book-summaries-banner-btn"_s);
    banner->setLook(QColor(0x1E, 0x3A, 0x8A), songsColors::amber, 24);
    banner->setGradient(QColor(0x1E, 0x3A, 0x8A), QColor(0x0F, 0x76, 0x6E));
    banner->row()->setContentsMargins(14, 14, 14, 14);
    banner->row()->setSpacing(12);
    // The portrait asset cropped to its circle; without it, the voice-over icon on a dark fill.
    auto *avatar = new QLabel;
    avatar->setObjectName(u"tarvin-book-summaries-avatar"_s);
    avatar->setFixedSize(56, 56);
    if (const std::optional<QPixmap> picture = portrait(56)) {
        avatar->setPixmap(*picture);
        avatar->setStyleSheet(u"background: transparent;"_s);
    } else {
        avatar->setStyleSheet(u"background: #0F172A; border-radius: 28px;"_s);
        auto *voice = new MaterialIcon(songsIcons::voiceOver, 28, Qt::white, avatar);
        voice->setObjectName(u"tarvin-book-summaries-avatar-icon"_s);
        voice->setGeometry(14, 14, 28, 28);
    }
    banner->add(avatar);
    auto *texts = new QWidget;
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    textColumn->addWidget(songsUi::text(KazakhSongsTexts::bannerTitle, 15, 700, Qt::white, 2));
    textColumn->addWidget(songsUi::text(KazakhSongsTexts::bannerLine, 12, 400, songsColors::white(0.8), 2));
    banner->add(texts);
    banner->row()->setStretchFactor(texts, 1);
    auto *go = new SongsButton;
    go->setLook(songsColors::amber, songsColors::amber, 16);
    go->row()->setContentsMargins(10, 6, 8, 6);
    go->add(songsUi::icon(songsIcons::headphones, 16, songsColors::ink));
    go->add(songsUi::label(KazakhSongsTexts::bannerGo, 13, 700, songsColors::ink));
    go->add(songsUi::icon(songsIcons::chevronRight, 16, songsColors::ink));
    banner->add(go);
    banner->row()->setAlignment(go, Qt::AlignVCenter);
    connect(banner, &QAbstractButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(openBookSummariesScreen()); });
    return banner;
}

QCoro::Task<> KazakhSongsPlayerScreen::openBookSummariesScreen()
{
    if (!m_destinations)
        co_return;
    // The user is read from the state when the banner is clicked, not when it was built. The
    // callback is copied rather than moved, so the banner can open the hub again.
    MediaHubOpening hub {.user = m_controller->state().currentUser,
        .startIndex = 0,
        .bookSummaries = true,
        .onBookSummaries = m_onBookSummaries};
    QCoro::Task<> opening = m_destinations->openMediaHub(std::move(hub));
    co_await std::move(opening);
}

QWidget *KazakhSongsPlayerScreen::buildOfflineNotice()
{
    auto *panel = new SongsFrostedPanel(
        {.radius = 22, .tint = QColor(0xF5, 0x9E, 0x0B, 45), .border = QColor(0xF5, 0x9E, 0x0B, 130)});
    panel->setObjectName(u"kazakh-songs-offline-banner"_s);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(songsUi::icon(songsIcons::wifiOff, 24, songsColors::amber), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(songsUi::text(KazakhSongsTexts::offlineTitle, 14, 700, Qt::white, 2));
    m_offlineLine = songsUi::text(QString(), 12, 400, songsColors::white(0.8), 3);
    texts->addWidget(m_offlineLine);
    row->addLayout(texts, 1);
    auto *refresh = new SongsButton;
    refresh->setObjectName(u"kazakh-songs-offline-refresh"_s);
    refresh->setLook(Qt::transparent, Qt::transparent, 12);
    refresh->add(songsUi::label(KazakhSongsTexts::refresh, 13, 700, songsColors::amber));
    connect(refresh, &QAbstractButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller->initializeScreen()); });
    row->addWidget(refresh, 0, Qt::AlignVCenter);
    panel->column()->addLayout(row);
    return panel;
}

QWidget *KazakhSongsPlayerScreen::buildSearchBar()
{
    auto *bar = new SongsFrostedPanel({.radius = 22, .insets = {12, 8, 8, 8}});
    bar->setObjectName(u"kazakh-songs-search-bar"_s);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(songsUi::icon(songsIcons::search, 20, songsColors::white(0.75)));
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(u"kazakh-songs-search-input"_s);
    m_searchField->setStyleSheet(u"QLineEdit { background: transparent; color: white; border: none; }"_s);
    ScriptTexts::setPlaceholder(m_searchField, KazakhSongsTexts::searchHint);
    // textEdited fires for typing, not for setText() or clear(), so refresh() can write the field
    // without the text coming back here. Typing hands over the text alone; Enter and the search
    // button go through submitSearch(), which also applies a filter.
    connect(m_searchField, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_controller->setSearchText(text); });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { submitSearch(m_searchField->text()); });
    row->addWidget(m_searchField, 1);
    m_searchClear = new SongsButton;
    m_searchClear->setObjectName(u"kazakh-songs-search-clear"_s);
    m_searchClear->setLook(Qt::transparent, Qt::transparent, 10);
    m_searchClear->row()->setContentsMargins(4, 4, 4, 4);
    m_searchClear->add(songsUi::icon(songsIcons::close, 16, songsColors::white(0.8)));
    // Undoes a search in full: the field, the controller's text and the applied filter. The filter
    // is copied and only its search term reset, so the other filter choices survive.
    connect(m_searchClear, &QAbstractButton::clicked, this, [this] {
        m_searchField->clear();
        m_controller->setSearchText(QString());
        KazakhSongsFilter filter = m_controller->state().filter;
        filter.search.reset();
        GlobalErrorHandler::startGuarded(m_controller->applyFilter(filter));
    });
    row->addWidget(m_searchClear);
    auto *go = new SongsButton;
    go->setObjectName(u"kazakh-songs-search-btn"_s);
    go->setLook(QColor(0x38, 0xBD, 0xF8, 70), QColor(0x38, 0xBD, 0xF8, 140), 14);
    go->add(songsUi::icon(songsIcons::tune, 16, Qt::white));
    go->add(songsUi::label(KazakhSongsTexts::search, 13, 600, Qt::white));
    connect(go, &QAbstractButton::clicked, this, [this] { submitSearch(m_searchField->text()); });
    row->addWidget(go);
    bar->column()->addLayout(row);
    return bar;
}

// Shared by Enter and the search button. The controller is handed the text as typed, while the
// filter gets it trimmed, so " dala " filters by "dala".
void KazakhSongsPlayerScreen::submitSearch(const QString &text)
{
    m_controller->setSearchText(text);
    // Blanks only make an empty search, which filters nothing.
    KazakhSongsFilter filter = m_controller->state().filter;
    filter.search = text.trimmed();
    GlobalErrorHandler::startGuarded(m_controller->applyFilter(filter));
}

QWidget *KazakhSongsPlayerScreen::buildTrackListHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 4, 0, 0);
    m_heading = songsUi::text(QString(), 17, 700, Qt::white, 1);
    m_heading->setObjectName(u"kazakh-songs-list-heading"_s);
    row->addWidget(m_heading, 1);
    m_playAll = new SongsButton;
    m_playAll->setObjectName(u"kazakh-songs-play-all-btn"_s);
    m_playAll->setLook(QColor(0x38, 0xBD, 0xF8, 70), QColor(0x38, 0xBD, 0xF8, 140), 16);
    m_playAll->add(songsUi::icon(songsIcons::play, 18, Qt::white));
    m_playAll->add(songsUi::label(KazakhSongsTexts::playAll, 13, 600, Qt::white));
    connect(m_playAll, &QAbstractButton::clicked, this, [this] {
        // A copy taken at click time, so the first song and the queue come from the same snapshot.
        // first() requires a non-empty list, hence the check below.
        const QList<KazakhSongItem> songs = m_controller->state().songs;
        if (!songs.isEmpty())
            GlobalErrorHandler::startGuarded(m_controller->playSong(songs.first(), songs));
    });
    row->addWidget(m_playAll);
    return header;
}

void KazakhSongsPlayerScreen::refresh()
{
    const KazakhSongsPlayerState &state = m_controller->state();
    const qsizetype cached = state.cachedEntries.size();
    m_subtitle->setText(state.hasInternet ? KazakhSongsTexts::onlineSubtitle(state.totalCount, cached)
                                          : KazakhSongsTexts::offlineSubtitle(cached));
    m_offline->setVisible(!state.hasInternet);
    m_offlineLine->setText(KazakhSongsTexts::offlineLine(cached));
    m_card->refresh();
    m_search->setVisible(state.hasInternet);
    m_searchClear->setVisible(!state.searchText.isEmpty());
    // setText() moves the cursor to the end and clears the undo history, so equal text is left
    // alone; otherwise an edit in the middle of a word would lose its place.
    if (m_searchField->text() != state.searchText)
        m_searchField->setText(state.searchText);
    m_panel->refresh();
    // Set after the panel's own refresh(), so the connection rule here has the last word on these
    // two widgets; the summary row also needs an active filter.
    m_panel->tabsBar()->setVisible(state.hasInternet);
    m_panel->summaryRow()->setVisible(state.hasInternet && state.filter.hasActiveFilters());
    m_heading->setText(KazakhSongsTexts::listHeading(state.filter.onlyCachedOffline, state.totalCount));
    m_playAll->setVisible(!state.songs.isEmpty());
    m_tracks->refresh();
    followCover();
}

// Picks the cover the backdrop should show: none when offline, without a current song or with a
// blank URL. An unchanged URL returns early, which also means that a failed fetch is not repeated
// until the URL changes.
void KazakhSongsPlayerScreen::followCover()
{
    const KazakhSongsPlayerState &state = m_controller->state();
    const QString url = state.hasInternet && state.currentSong ? state.currentSong->coverUrl.trimmed() : QString();
    if (url == m_backdropUrl)
        return;
    m_backdropUrl = url;
    // The old cover is dropped at once, so the backdrop is plain until the next one arrives. The
    // generation goes up even when no fetch follows, which makes a fetch still under way discard
    // its image.
    m_backdropCover = QImage();
    ++m_coverGeneration;
    update();
    if (!url.isEmpty() && m_covers)
        GlobalErrorHandler::startGuarded(fetchBackdropCover(url));
}

// Takes the URL by value, because the coroutine can outlive the call that started it.
QCoro::Task<> KazakhSongsPlayerScreen::fetchBackdropCover(QString url)
{
    // The screen may be destroyed or move on during the wait, and self is tested first because the
    // generation is the screen's own member. Going from cover A to B and back to A gives
    // generations 1, 2 and 3, so the first A's late image is dropped although its URL matches
    // again.
    QPointer self = this;
    const quint64 generation = m_coverGeneration;
    const std::optional<QImage> image = co_await m_covers(url, 480);
    if (!self || generation != m_coverGeneration || !image)
        co_return;
    m_backdropCover = *image;
    update();
}

void KazakhSongsPlayerScreen::paintEvent(QPaintEvent *)
{
    // Names what the cached images depend on. The flag is 1 without a cover and 0 with one, so the
    // key goes from "url|1|400x800" to "url|0|400x800" when the image arrives, and the backdrop is
    // composed again under the same URL.
    const QString key = m_backdropUrl + u'|' + QString::number(m_backdropCover.isNull()) + u'|'
        + QString::number(width()) + u'x' + QString::number(height());
    if (key != m_backdropKey || m_backdrop.isNull()) {
        m_backdropKey = key;
        // A zero-sized QImage is null and cannot be painted on, so at least 1x1 is used. Both
        // images are renewed in this branch and stay in step; other repaints reuse them without
        // blurring.
        m_backdrop = blurred(composeBackdrop(size().expandedTo(QSize(1, 1)), m_backdropCover));
        // What the panels show through their glass: the backdrop under their own blur.
        m_behindGlass = gaussianBlurred(m_backdrop, kGlassBlur);
    }
    QPainter painter(this);
    painter.fillRect(rect(), songsColors::navy);
    painter.drawImage(0, 0, m_backdrop);
}

void KazakhSongsPlayerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The new size changes the key, so the repaint scheduled here rebuilds the images.
    update();
}

bool KazakhSongsPlayerScreen::event(QEvent *event)
{
    // The follower sees the event first, and its result does not stop QWidget from handling the
    // event too.
    m_display.onEvent(event);
    return QWidget::event(event);
}

void KazakhSongsPlayerScreen::applyScript()
{
    const bool zaze = m_display.useZaze();
    setLayoutDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    m_card->rebuild();
    m_panel->rebuild();
    m_tracks->rebuildAll();
    // Comes last, so that it also reaches the labels created by the three rebuilds above.
    ScriptTexts::refresh(this);
}
