/*
 * Builds the media library page around a MediaHubController. The tab bar and the scroll area stay
 * for the page's life, while everything below the tabs is thrown away and rebuilt by refresh()
 * from the controller's lists and the page's two own choices, tab and category. Controller
 * changes, tab and category clicks and a change of script or theme all end in refresh(). Loading
 * begins with the first show, through start(). Cards and the daily pick run actions carried by
 * their entries, and setOpeners() gives the controller the functions that open items in their
 * players.
 */
#include "app/screens/media/media_hub_screen.h"

#include "app/controllers/navigation/destinations.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/screens/media/media_catalog_navigation.h"
#include "app/screens/media/media_hub_category_chip.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/daily_discovery_service.h"
#include "app/services/images/picture_source_loader.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/confirm_dialog.h"
#include "app/widgets/kit/discovery_backdrop.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

// These two accents are fixed, not taken from DiscoveryColors, so cards keep their video green and
// audio brown in light and dark alike.
const QColor kHubVideoAccent(0x2F, 0x65, 0x4B);
const QColor kHubAudioAccent(0x8A, 0x5A, 0x3B);

// Ends the line under an upload section's title, after the number of its items. All leaves the
// switch for the common return, so the function gives a word whatever the value.
QString hubTabWord(MediaPrimaryTab tab)
{
    switch (tab) {
    case MediaPrimaryTab::Video:
        return u"Video ғана"_s;
    case MediaPrimaryTab::Audio:
        return u"Audio ғана"_s;
    case MediaPrimaryTab::All:
        break;
    }
    return u"Barlik media"_s;
}

// Starts the sentence of the empty message in buildMessage(), so it is the bare noun, without the
// "only" that hubTabWord() adds.
QString hubEmptyTabWord(MediaPrimaryTab tab)
{
    switch (tab) {
    case MediaPrimaryTab::Video:
        return u"Video"_s;
    case MediaPrimaryTab::Audio:
        return u"Audio"_s;
    case MediaPrimaryTab::All:
        break;
    }
    return u"Медиа"_s;
}

// The key goes into object names as it is, so the names of chips and sections end in the raw
// category key.
QString hubObjectKey(const QString &key)
{
    return key;
}

QLabel *hubTextLabel(
    QWidget *parent, const QString &text, const QColor &color, qreal scale = 1.0, bool bold = false, int maxLines = 0)
{
    QLabel *label = ScriptTexts::label(parent, text, scale, bold);
    label->setWordWrap(true);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color.name(QColor::HexArgb)));
    // 0 leaves the height free. Otherwise the cap is a fixed number taken from the font the label
    // has now: with a line spacing of 20, two lines give 20 * 2 + 2 = 42 pixels, and longer text
    // is cut there.
    if (maxLines > 0)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    return label;
}

QPushButton *hubPillButton(QWidget *parent, char16_t icon, const QString &text, const QColor &fill, const QColor &ink)
{
    auto *button = new QPushButton(parent);
    button->setIcon(AuthIcons::glyphIcon(icon, ink, 18));
    button->setCursor(Qt::PointingHandCursor);
    // The disabled state needs its own greys, because the first rule alone would keep the given
    // fill: buildControlPanel() disables its upload buttons while an upload runs.
    button->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                          " padding: 8px 14px; font-weight: 600; }"
                          " QPushButton:disabled { background: #B0B5BD; color: #EEF0F3; }"_s.arg(
                              fill.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
    ScriptTexts::setText(button, text);
    return button;
}

// Made without a parent, for the cover image that takes it as its placeholder. A media type other
// than "audio" gets the video look.
QWidget *hubCoverPlaceholder(const QString &mediaType)
{
    auto *box = new QWidget;
    box->setObjectName(u"media-hub-cover-placeholder"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    const bool audio = mediaType == u"audio"_s;
    box->setStyleSheet(audio ? u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #F3E3D3, stop:1 #E0C3A5);"
                               " border-radius: 14px;"_s
                             : u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #DDEFE4, stop:1 #B6D8C4);"
                               " border-radius: 14px;"_s);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(new MaterialIcon(audio ? MaterialIcons::headphones : MaterialIcons::ondemandVideo, 40,
                          audio ? kHubAudioAccent : kHubVideoAccent, box),
        0, Qt::AlignCenter);
    return box;
}

} // namespace

// Starts painted as not chosen. The screen's first refresh() runs in its constructor, while
// nothing is visible yet, and so marks the chosen tab without a fade.
MediaHubTabButton::MediaHubTabButton(char16_t icon, const QString &label, QWidget *parent)
    : QPushButton(parent)
    , m_icon(icon)
    , m_animation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(42);
    ScriptTexts::setText(this, label);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { paintFill(value.toReal()); });
    paintFill(0);
}

// Asked again at each change of choice instead of being kept, so reduced motion can be switched
// while the page is open. 0 means paint the end state at once.
int MediaHubTabButton::animationDuration()
{
    return ReduceMotion::isEnabled() ? 0 : 180;
}

void MediaHubTabButton::setSelected(bool selected)
{
    // refresh() calls this for every tab on each pass, so an unchanged choice must return here:
    // otherwise a controller update in the middle of a fade would start it anew.
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Stopped before either path: a fade still running would go on painting over the end state set
    // below.
    m_animation->stop();
    const int duration = animationDuration();
    if (duration == 0 || !isVisible()) {
        paintFill(selected ? 1 : 0);
        return;
    }
    m_animation->setDuration(duration);
    // Starts from the fill now on screen, not from 0 or 1, so a choice reversed halfway does not
    // jump: left at 0.4 and chosen again, the tab goes from 0.4 to 1 over the full duration.
    m_animation->setStartValue(m_fill);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

// The colours are written into the icon and the style sheet, so a new theme shows only after a
// repaint. The present fill is kept, and with it the choice.
void MediaHubTabButton::restyle()
{
    paintFill(m_fill);
}

void MediaHubTabButton::paintFill(qreal fill)
{
    // Kept for setSelected(), which starts its next fade here, and for restyle().
    m_fill = fill;
    const DiscoveryColors colors = DiscoveryColors::of(this);
    QColor back = colors.accent();
    back.setAlphaF(fill);
    // The fill is the accent's opacity, and the ink turns past the middle: at 0.25 the accent is
    // still the ink on a faint ground, at 0.75 the ink is the colour meant to stand on the accent.
    // At exactly 0.5 it is still the accent.
    const QColor ink = fill > 0.5 ? colors.onAccent() : colors.accent();
    setIcon(AuthIcons::glyphIcon(m_icon, ink, 18));
    setStyleSheet(u"QPushButton { background: %1; color: %2; border: 1.2px solid %3; border-radius: 14px;"
                  " padding: 8px 10px; font-weight: 600; }"_s.arg(
                      back.name(QColor::HexArgb), ink.name(QColor::HexArgb), colors.accent().name(QColor::HexArgb)));
}

// The order matters. The controller comes first, since setOpeners() and refresh() use it; then the
// header, the tabs and the holder of the body, which refresh() fills; the change callback is set
// once these exist, and the closing refresh() draws the page's state before loading has begun. The
// clock is kept by reference and must outlive the screen.
MediaHubScreen::MediaHubScreen(MediaHubController::Dependencies dependencies, std::optional<UserModel> user,
    std::function<void(QList<MediaBookSummary>)> onBookSummaries, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_scroll(new QScrollArea)
{
    setObjectName(u"media-hub-screen"_s);
    // A loader given by the caller is used as it is. Only without one does the screen make a
    // service of its own, which its destructor then disposes of.
    if (!dependencies.loadDailyReasons) {
        m_dailyDiscoveryService = std::make_shared<DailyDiscoveryService>();
        // The loader is kept by the controller, so it holds the service weakly and does not
        // prolong its life beyond the screen's.
        std::weak_ptr<DailyDiscoveryService> service = m_dailyDiscoveryService;
        dependencies.loadDailyReasons = [service](QList<DailyDiscoveryCandidate> candidates, QDateTime day,
                                            QString owner, QString scope) -> QCoro::Task<DailyDiscoveryCopy> {
            // The strong pointer lives in the coroutine, so the service stays alive through the
            // wait even if the screen goes in the meantime. A call that comes after the service is
            // gone gets an empty copy, which means no reasons.
            const std::shared_ptr<DailyDiscoveryService> held = service.lock();
            if (!held)
                co_return DailyDiscoveryCopy();
            QCoro::Task<DailyDiscoveryCopy> loading
                = held->load(std::move(candidates), std::move(day), std::move(owner), std::move(scope));
            co_return co_await std::move(loading);
        };
    }
    m_controller = std::make_unique<MediaHubController>(
        std::move(dependencies), std::move(user), *this, std::move(onBookSummaries));
    // An empty set makes setOpeners() fill in every default, so the controller has its openers
    // before the first refresh().
    setOpeners({});

    auto *column = new QWidget;
    column->setObjectName(u"media-hub-column"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(18, 14, 18, 24);
    layout->setSpacing(16);
    // A lasting slot for the header: applyScript() replaces the header inside it, and the column's
    // own order is left alone.
    m_headerHolder = new QWidget(column);
    auto *headerLayout = new QVBoxLayout(m_headerHolder);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(buildHeader());
    layout->addWidget(m_headerHolder);
    layout->addWidget(buildTabBar());
    // The same idea for the body: refresh() swaps the one widget in this layout, below the tabs
    // and above the closing stretch.
    m_dynamic = new QWidget(column);
    m_dynamicLayout = new QVBoxLayout(m_dynamic);
    m_dynamicLayout->setContentsMargins(0, 0, 0, 0);
    m_dynamicLayout->setSpacing(16);
    layout->addWidget(m_dynamic);
    layout->addStretch();

    m_scroll->setObjectName(u"media-hub-list"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Without this the scroll area and the column would paint their own ground over the backdrop.
    // The selector reaches the viewport and the column, and stops there.
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_scroll->setWidget(column);
    m_pull = new PullToRefresh(m_scroll, [this] { return m_controller->refreshFromPull(); });

    // From the outside in: the backdrop, the pull-to-refresh, the scroll area, the column.
    // MediaHubCardGrid finds the scroll area by walking up its parents, so the cards must stay
    // inside it.
    auto *backdrop = new DiscoveryBackdrop(m_pull);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);
    m_controller->setOnChanged([this] { refresh(); });
    refresh();
}

// The controller goes quiet before the service its loader calls. Both happen while the child
// widgets still exist, since QWidget deletes those after this body.
MediaHubScreen::~MediaHubScreen()
{
    m_controller->dispose();
    if (m_dailyDiscoveryService)
        m_dailyDiscoveryService->dispose();
}

namespace {

// Gives the shared service's call the shape of MediaCatalogNavigation::CourseTracker. The service
// is reached only when the tracker runs, not when the openers are set.
QCoro::Task<> hubTrackCourseOpen(RecommendedCourse course, QString contentType, QString source)
{
    QCoro::Task<> tracking = RecommendationService::instance().trackCourseOpen(
        std::move(course), std::move(contentType), std::move(source));
    co_await std::move(tracking);
}

} // namespace

// Fills each opener left empty with the default and keeps those given, then replaces the
// controller's whole set; a later call with some left out brings their defaults back. The defaults
// hold the screen by a guarded pointer, so an action run after the page is gone does nothing. The
// clock has no such guard.
void MediaHubScreen::setOpeners(MediaHubController::Openers openers)
{
    Clock *clock = &m_clock;
    QPointer<MediaHubScreen> self(this);
    if (!openers.openCourse)
        openers.openCourse = [self, clock](Course course) {
            // The course is copied into the inner function, because openFrom() gets a task to run
            // and this call's own argument ends with the click.
            if (self)
                GlobalErrorHandler::startGuarded(Destinations::openFrom(self, *clock, [course](Destinations &pages) {
                    return MediaCatalogNavigation::openHubCourse(pages, course, hubTrackCourseOpen);
                }));
        };
    // Differs from openCourse in its target: a video course goes straight to its first playable
    // lesson, the other to its course page.
    if (!openers.openVideoCourse)
        openers.openVideoCourse = [self, clock](Course course) {
            if (self)
                GlobalErrorHandler::startGuarded(Destinations::openFrom(self, *clock, [course](Destinations &pages) {
                    return MediaCatalogNavigation::openHubVideoCourse(pages, course, hubTrackCourseOpen);
                }));
        };
    if (!openers.openUpload)
        openers.openUpload = [self, clock](UploadedMediaItem item) {
            if (!self)
                return;
            // Rights are mapped here: the right to upload video also decides whether the watch
            // screen offers deletion, and the right to see platform names is passed on as isAdmin.
            MediaHubController &hub = self->controller();
            // The entry is composed again from the item at the moment of the click, with the
            // categories and country the hub has then. Just its meta line is used, as the watch
            // screen's subtitle.
            const MediaCatalogEntry entry = MediaHubCatalog::uploadEntry(
                item, hub.configuredCategories(), hub.countryCode(), hub.canSeePlatformNames(), clock->nowUtc());
            MediaHubController *owner = &hub;
            // Runs later, from the watch screen, when the hub may be closed already. The
            // controller belongs to the screen, so the plain owner pointer may be used only after
            // the check of self; without the screen the answer is false, nothing deleted.
            WatchDeleteFlow::DeleteAction onDelete = [self, owner, item]() -> QCoro::Task<bool> {
                if (!self)
                    co_return false;
                QCoro::Task<bool> deleting = owner->deleteUploadedMedia(item);
                co_return co_await std::move(deleting);
            };
            // Every visible badge: the card shows only its first three, the watch screen has room for more.
            GlobalErrorHandler::startGuarded(
                MediaCatalogNavigation::openHubUpload(self, *clock, item, hub.countryCode(), entry.metaLine,
                    MediaHubCatalog::visibleUploadedBadges(item, hub.canSeePlatformNames()), hub.canUploadVideo(),
                    std::move(onDelete), hub.canSeePlatformNames()));
        };
    m_controller->setOpeners(std::move(openers));
}

// Lets the first call through and ignores the rest. Show events come again whenever the page is
// hidden and shown, and without the flag each of them would start the controller anew. It may also
// be called before the page is shown.
void MediaHubScreen::start()
{
    if (m_started)
        return;
    m_started = true;
    m_controller->start();
}

void MediaHubScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
}

// The display helper sees each event first but does not consume it: the base class still handles
// it and gives the result.
bool MediaHubScreen::event(QEvent *event)
{
    m_display.onEvent(event);
    return QWidget::event(event);
}

// Follows a change of script or theme. The direction is set first, then the header is built anew,
// the tabs are repainted in place, the texts are put in the script, and refresh() rebuilds the
// body. A call before the header's holder exists has nothing to change and returns.
void MediaHubScreen::applyScript()
{
    if (!m_headerHolder)
        return;
    const bool zaze = m_display.useZaze();
    setLayoutDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    // The header and the tabs take the page's colours again (light or dark).
    if (QLayoutItem *item = m_headerHolder->layout()->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // The header holds the script toggle, whose click may be what led here, so the old
            // header leaves the page now and is deleted from the event loop.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    // buildHeader() also points m_totalChip and m_shownChip at new, empty labels. The refresh() at
    // the end fills them, so it must not be dropped or moved above this line.
    m_headerHolder->layout()->addWidget(buildHeader());
    for (MediaHubTabButton *tab : std::as_const(m_tabs))
        tab->restyle();
    ScriptTexts::refresh(this);
    refresh();
}

void MediaHubScreen::selectTab(MediaPrimaryTab tab)
{
    m_primaryTab = tab;
    // Goes back to all categories, so a category chosen under one tab does not narrow the next. A
    // click on the tab already chosen clears the category too.
    m_selectedCategoryKey = MediaHubLayout::kAllCategories;
    refresh();
}

void MediaHubScreen::selectCategory(const QString &key)
{
    // This is the choice asked for. The chips are marked by the view's effectiveSelection, which
    // compose() returns, so read that one for what is really shown.
    m_selectedCategoryKey = key;
    refresh();
}

// Returns a header without a parent, for the holder's layout to adopt. Its colours are fixed at
// this moment, which is why applyScript() makes a new one and does not recolour the old.
QWidget *MediaHubScreen::buildHeader()
{
    const DiscoveryColors colors = DiscoveryColors::of(this);
    auto *header = new QWidget;
    header->setObjectName(u"media-hub-header"_s);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *top = new QHBoxLayout;
    auto *back = new QToolButton(header);
    back->setObjectName(u"media-hub-back"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"Артқа"_s);
    back->setIcon(AuthIcons::glyphIcon(MaterialIcons::arrowBack, colors.text(), 22));
    connect(back, &QToolButton::clicked, this, [this] { Navigator::closePage(this); });
    top->addWidget(back);
    auto *emblem = new QLabel(header);
    emblem->setFixedSize(34, 34);
    emblem->setAlignment(Qt::AlignCenter);
    emblem->setPixmap(AuthIcons::glyphIcon(MaterialIcons::playArrow, Qt::white, 20).pixmap(20, 20));
    emblem->setStyleSheet(u"background: %1; border-radius: 17px;"_s.arg(colors.accent().name()));
    top->addWidget(emblem);
    auto *brand = new QLabel(u"zelmora"_s, header);
    brand->setObjectName(u"media-hub-brand"_s);
    // The brand stays left to right when the page turns right to left, and as a plain label it is
    // not handed to ScriptTexts here.
    brand->setLayoutDirection(Qt::LeftToRight);
    QFont serif(u"Serif"_s);
    serif.setStyleHint(QFont::Serif);
    serif.setPointSizeF(font().pointSizeF() * 1.35);
    serif.setBold(true);
    brand->setFont(serif);
    brand->setStyleSheet(u"color: %1;"_s.arg(colors.text().name()));
    top->addWidget(brand);
    top->addStretch();
    top->addWidget(new DiscoveryScriptToggle(header));
    layout->addLayout(top);

    layout->addWidget(hubTextLabel(header, u"Кітапбаян"_s, colors.text(), 1.6, true));
    layout->addWidget(hubTextLabel(header, u"Аудио және видео кітапбаяндар"_s, colors.secondaryText()));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // Builds one pill and returns its label, still empty: the numbers are known only to refresh().
    // The object name goes on the label, not on the pill.
    const auto metric = [&](char16_t icon, const QString &name) {
        auto *pill = new QWidget(header);
        pill->setAttribute(Qt::WA_StyledBackground);
        pill->setStyleSheet(
            u"background: %1; border-radius: 14px;"_s.arg(colors.panelBackground().name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(pill);
        row->setContentsMargins(10, 5, 12, 5);
        row->setSpacing(6);
        row->addWidget(new MaterialIcon(icon, 16, colors.accent(), pill));
        QLabel *text = hubTextLabel(pill, QString(), colors.text(), 0.95, true);
        text->setWordWrap(false);
        text->setObjectName(name);
        row->addWidget(text);
        chips->addWidget(pill);
        return text;
    };
    m_totalChip = metric(MaterialIcons::videoLibrary, u"media-hub-metric-total"_s);
    m_shownChip = metric(MaterialIcons::playCircleOutline, u"media-hub-metric-shown"_s);
    chips->addStretch();
    layout->addLayout(chips);
    return header;
}

QWidget *MediaHubScreen::buildTabBar()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const struct {
        MediaPrimaryTab tab;
        char16_t icon;
        QString label;
        QString name;
    } tabs[] = {{MediaPrimaryTab::All, MaterialIcons::apps, u"Барлығы"_s, u"media-hub-tab-all"_s},
        {MediaPrimaryTab::Video, MaterialIcons::ondemandVideo, u"Видео"_s, u"media-hub-tab-video"_s},
        {MediaPrimaryTab::Audio, MaterialIcons::headphones, u"Аудио"_s, u"media-hub-tab-audio"_s}};
    for (const auto &tab : tabs) {
        auto *button = new MediaHubTabButton(tab.icon, tab.label, row);
        button->setObjectName(tab.name);
        // Copied by value, because the table is local and gone by the time of a click.
        const MediaPrimaryTab which = tab.tab;
        connect(button, &QPushButton::clicked, this, [this, which] { selectTab(which); });
        layout->addWidget(button, 1);
        // The order of this list must match the values of MediaPrimaryTab, because refresh()
        // compares a button's index with the number of the chosen tab. The list is only added to,
        // so the bar may be built just once.
        m_tabs.append(button);
    }
    auto *glass = new DiscoveryGlass(row, DiscoveryGlassOptions {QMargins(8, 8, 8, 8), 20, true, {}});
    glass->setObjectName(u"media-hub-tabs"_s);
    return glass;
}

// Rebuilds the body from the present state: compose the view, update the header's numbers and the
// tabs, build the new body, swap it for the old one and restore the scroll position. It starts no
// loading. Before the body's layout exists it returns at once.
void MediaHubScreen::refresh()
{
    if (!m_dynamicLayout)
        return;
    MediaHubView view = MediaHubLayout::compose(m_controller->courseCatalogEntries(), m_controller->catalogEntries(),
        m_controller->configuredCategories(), m_primaryTab, m_selectedCategoryKey);
    ScriptTexts::setText(m_totalChip, u"Медиа "_s + QString::number(view.totalCount));
    ScriptTexts::setText(m_shownChip, u"Көрсетіліп тұр "_s + QString::number(view.shownEntries.size()));
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setSelected(int(i) == int(m_primaryTab));

    // Read before the swap, because taking the old body out can shorten the column and move the
    // scroll bar.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // Built whole while the old body is still in place, so the page has no empty moment between
    // the two.
    auto *fresh = new QWidget;
    fresh->setObjectName(u"media-hub-body"_s);
    auto *layout = new QVBoxLayout(fresh);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // The pick is made from the entries shown, so it follows both the tab and the category. With
    // nothing shown, or no pick, the body starts with the control panel.
    if (!view.shownEntries.isEmpty()) {
        if (QWidget *card = buildDailyCard(view.shownEntries))
            layout->addWidget(card);
    }
    layout->addWidget(buildControlPanel(view));
    layout->addWidget(buildContent(view));
    // The old body may hold the button whose click is running: it leaves the tree now and goes later.
    while (QLayoutItem *item = m_dynamicLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    m_dynamicLayout->addWidget(fresh);
    // Shown in this turn, not the layout's next one, so that its grids make the cards in sight at once.
    if (isVisible())
        fresh->show();
    ScriptTexts::refresh(fresh);
    // QScrollBar holds the value within the range it has now, so a shorter body does not leave the
    // page scrolled past its end.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Returns null when the controller has no pick, and refresh() then adds no card. The day and the
// reasons come from the controller too, so the card changes only when the page is refreshed.
QWidget *MediaHubScreen::buildDailyCard(const QList<MediaCatalogEntry> &entries)
{
    const std::optional<MediaCatalogEntry> pick = m_controller->dailyPick(entries, m_primaryTab);
    if (!pick)
        return nullptr;
    const DiscoveryColors colors = DiscoveryColors::of(this);
    const QDateTime day = m_controller->dailyDiscoveryDay();
    // Reasons are kept by entry id. Whether one exists for this pick decides two things below: the
    // wording of the badge, and whether the text is the reason or the item's own description.
    const std::optional<QString> reason = m_controller->dailyDiscoveryCopy().reasons.contains(pick->id)
        ? std::optional<QString>(m_controller->dailyDiscoveryCopy().reasons.value(pick->id))
        : std::nullopt;
    const bool audio = pick->mediaType == u"audio"_s;

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    // The date is day and month without leading zeros: 5 March reads 5.3.
    QLabel *line = hubTextLabel(content,
        u"Бүгінгі ұсынылым · "_s + QString::number(day.date().day()) + u'.' + QString::number(day.date().month()),
        colors.secondaryText(), 0.9, true);
    line->setObjectName(u"media-hub-daily-line"_s);
    top->addWidget(line, 1);
    QLabel *badge = hubTextLabel(content, reason ? u"AI іріктеуі"_s : u"Күннің таңдауы"_s, colors.accent(), 0.85, true);
    badge->setObjectName(u"media-hub-daily-badge"_s);
    badge->setWordWrap(false);
    top->addWidget(badge);
    layout->addLayout(top);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(
        new MaterialIcon(audio ? MaterialIcons::headphones : MaterialIcons::playArrow, 26, colors.accent(), content));
    QLabel *title = hubTextLabel(content, pick->title, colors.text(), 1.2, true, 2);
    title->setObjectName(u"media-hub-daily-title"_s);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    // The reason comes first, then the item's description, then a stock line when the item has no
    // description at all.
    const QString body
        = reason ? *reason : pick->description.value_or(u"Бүгінгі таңдауыңызды толықтыратын материал."_s);
    QLabel *text = hubTextLabel(content, body, colors.secondaryText(), 1.0, false, 2);
    text->setObjectName(u"media-hub-daily-text"_s);
    layout->addWidget(text);
    QPushButton *open = hubPillButton(content, audio ? MaterialIcons::headphones : MaterialIcons::playArrow,
        audio ? u"Тыңдау"_s : u"Көру"_s, colors.accent(), colors.onAccent());
    open->setObjectName(u"media-hub-daily-open"_s);
    // The pick is local to this call, so the button keeps its own copy of the action. An entry
    // without an action gives a button that does nothing.
    const std::function<void()> action = pick->onOpen;
    connect(open, &QPushButton::clicked, this, [action] {
        if (action)
            action();
    });
    layout->addWidget(open, 0, Qt::AlignLeading);
    auto *card = new DiscoveryGlass(content, DiscoveryGlassOptions {QMargins(16, 16, 16, 16), 26, true, {}});
    card->setObjectName(u"media-hub-daily-card"_s);
    card->setProperty("entryId", pick->id);
    return card;
}

// Builds the category chips and, for those with the right, the upload buttons. It also moves
// m_lastChosenChip on, so it should run once for each refresh(): a second run would find no change
// and show no fade.
QWidget *MediaHubScreen::buildControlPanel(const MediaHubView &view)
{
    const DiscoveryColors colors = DiscoveryColors::of(this);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(hubTextLabel(content, u"Категориялар"_s, colors.text(), 1.15, true));
    layout->addWidget(hubTextLabel(content, u"Қызығушылығыңызға сай бөлімді таңдаңыз."_s, colors.secondaryText()));
    auto *chips = new QWidget(content);
    auto *flow = new FlowLayout(8, chips);
    // The chip chosen and the one left ease over 180 ms; a first drawing shows the choice at once.
    const std::optional<QString> before = std::exchange(m_lastChosenChip, view.effectiveSelection);
    for (const MediaCategoryChipData &chip : view.chips) {
        const bool selected = chip.key == view.effectiveSelection;
        auto *button = new MediaHubCategoryChip(
            {colors.panelBackground(), colors.text(), colors.panelBorder()}, selected, chips);
        button->setObjectName(u"media-hub-chip-"_s + hubObjectKey(chip.key));
        // The chips are new on each refresh(), so the change is replayed on them: going from A to
        // B, chip A gets true and fades out, chip B gets false and fades in, and the others see no
        // change. A refresh() that leaves the choice alone fades nothing.
        if (before)
            button->fadeFrom(chip.key == *before);
        ScriptTexts::setText(button, chip.label + u"  "_s + QString::number(chip.count));
        button->setProperty("count", chip.count);
        const QString key = chip.key;
        connect(button, &QPushButton::clicked, this, [this, key] { selectCategory(key); });
        flow->addWidget(button);
    }
    layout->addWidget(chips);
    if (m_controller->canUploadVideo()) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // Read once, while the panel is built. The buttons become usable again when a later
        // refresh() finds the upload over.
        const bool busy = m_controller->isUploading();
        // Captures by reference, which holds because it is called only within this block. The
        // click's own function outlives it and copies the type.
        const auto upload = [&](const QString &type, const QString &label, const QString &name, char16_t icon) {
            QPushButton *button = hubPillButton(content, icon, label, colors.accent(), colors.onAccent());
            button->setObjectName(name);
            button->setEnabled(!busy);
            connect(button, &QPushButton::clicked, this,
                [this, type] { GlobalErrorHandler::startGuarded(m_controller->openMediaUploadDialog(type)); });
            buttons->addWidget(button);
        };
        // The tab All offers both buttons, the other two tabs just their own kind.
        if (m_primaryTab != MediaPrimaryTab::Audio)
            upload(u"video"_s, u"Видео қосу"_s, u"media-hub-upload-video"_s, MaterialIcons::videocam);
        if (m_primaryTab != MediaPrimaryTab::Video)
            upload(u"audio"_s, u"Аудио қосу"_s, u"media-hub-upload-audio"_s, MaterialIcons::headphones);
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    auto *panel = new AppPanel(content);
    panel->setObjectName(u"media-hub-panel"_s);
    return panel;
}

// One panel for two cases: with failure, the controller's error text and a retry button; without,
// a note that nothing fits the tab and category, where trying again would not help.
QWidget *MediaHubScreen::buildMessage(bool failure)
{
    const DiscoveryColors colors = DiscoveryColors::of(this);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(12);
    if (failure) {
        layout->addWidget(
            new MaterialIcon(MaterialIcons::errorOutline, 48, QColor(0xFFE57373), content), 0, Qt::AlignHCenter);
        QLabel *text = hubTextLabel(content, m_controller->loadError().value_or(u"Медиа жүктелмеді"_s), colors.text());
        text->setObjectName(u"media-hub-error-text"_s);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        QPushButton *retry
            = hubPillButton(content, MaterialIcons::refresh, u"Қайта жүктеу"_s, colors.accent(), colors.onAccent());
        retry->setObjectName(u"media-hub-retry"_s);
        // Calls loadMediaHub() and not start(), which does nothing after its first call.
        connect(retry, &QPushButton::clicked, this,
            [this] { GlobalErrorHandler::startGuarded(m_controller->loadMediaHub()); });
        layout->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
        QLabel *title = hubTextLabel(content, u"Контент табылмады"_s, colors.text(), 1.15, true);
        title->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        QLabel *text = hubTextLabel(content,
            hubEmptyTabWord(m_primaryTab) + u" фильтріне сәйкес медиа әзірге жоқ. Басқа tab не category таңдаңыз."_s,
            colors.secondaryText());
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
    }
    auto *panel = new AppPanel(content);
    panel->setObjectName(failure ? u"media-hub-error"_s : u"media-hub-empty"_s);
    return panel;
}

// The order of the checks is the order of precedence: the ring hides an error or a list from
// before, and an error hides entries even when there are some. Only then is an empty view told
// apart from a full one, so the empty note does not appear while loading.
QWidget *MediaHubScreen::buildContent(const MediaHubView &view)
{
    if (m_controller->isLoading()) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 40, 0, 40);
        auto *ring = new BusyRing(DiscoveryColors::of(this).accent(), 3, box);
        ring->setObjectName(u"media-hub-loading"_s);
        ring->setFixedSize(36, 36);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        return box;
    }
    if (m_controller->loadError())
        return buildMessage(true);
    if (!view.hasContent())
        return buildMessage(false);
    auto *box = new QWidget;
    box->setObjectName(u"media-hub-sections"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    if (!view.courseEntries.isEmpty()) {
        QWidget *block = buildSection(u"courses"_s, u"Кітапбаяндар"_s,
            QString::number(view.courseEntries.size()) + u" кітапбаян • тыңдаңыз немесе көріңіз"_s, view.courseEntries);
        // Replaces the name buildSection() gave it, so this block is found as
        // "media-hub-course-block" and not as "media-hub-section-courses".
        block->setObjectName(u"media-hub-course-block"_s);
        layout->addWidget(block);
    }
    for (const MediaCatalogSection &section : view.uploadSections) {
        layout->addWidget(buildSection(section.key, section.title,
            QString::number(section.entries.size()) + u" материал • "_s + hubTabWord(m_primaryTab), section.entries));
    }
    return box;
}

QWidget *MediaHubScreen::buildSection(
    const QString &key, const QString &title, const QString &line, const QList<MediaCatalogEntry> &entries)
{
    const DiscoveryColors colors = DiscoveryColors::of(this);
    auto *section = new QWidget;
    section->setObjectName(u"media-hub-section-"_s + hubObjectKey(key));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *heading = hubTextLabel(section, title, colors.text(), 1.2, true);
    heading->setObjectName(u"media-hub-section-title"_s);
    layout->addWidget(heading);
    layout->addWidget(hubTextLabel(section, line, colors.secondaryText(), 0.92));
    layout->addSpacing(6);
    // Cards are made as the page scrolls towards them.
    QPointer<MediaHubScreen> self = this;
    // The grid calls back long after the view is gone, so its function owns a copy of the entries.
    // It must return a widget in each case, because the grid uses the result without a null check:
    // hence the blank one when the screen is gone.
    layout->addWidget(new MediaHubCardGrid(
        int(entries.size()),
        [self, entries](int index) -> QWidget * { return self ? self->buildCard(entries[index]) : new QWidget; },
        section));
    return section;
}

// Called by the grid when a card comes near the visible part, so it takes all it needs from the
// entry and the present theme. The grid sets the card's size; the layout here just divides it.
QWidget *MediaHubScreen::buildCard(const MediaCatalogEntry &entry)
{
    const DiscoveryColors colors = DiscoveryColors::of(this);
    const bool audio = entry.mediaType == u"audio"_s;
    const QColor accent = audio ? kHubAudioAccent : kHubVideoAccent;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *cover = new ResilientNetworkImage(PictureSourceLoader::shared(), content);
    // MediaHubCardGrid looks the cover up by this name to set its height to 16:9, so the two must
    // change together. A card 300 wide has 300 - 20 = 280 for the cover, which gives 280 * 9 / 16
    // = 157.
    cover->setObjectName(u"media-hub-card-cover"_s);
    cover->setFit(PictureFit::Cover);
    cover->setCornerRadius(14);
    cover->setPlaceholder(hubCoverPlaceholder(entry.mediaType));
    // Bytes that came with the entry win over the address and are passed as a data URL, so both go
    // through the same loader. With neither, no source is set and the placeholder stays.
    if (entry.thumbnailBytes && !entry.thumbnailBytes->isEmpty())
        cover->setSources({u"data:image/png;base64,"_s + QString::fromLatin1(entry.thumbnailBytes->toBase64())});
    else if (entry.thumbnailUrl && !entry.thumbnailUrl->trimmed().isEmpty())
        cover->setSources({*entry.thumbnailUrl});
    // Fixed upwards, so that the layout does not stretch the cover beyond the height the grid
    // sets.
    cover->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(cover);

    auto *tags = new QHBoxLayout;
    tags->setSpacing(6);
    const auto tag = [&](const QString &text, bool kind) {
        QLabel *label = hubTextLabel(content, text, kind ? QColor(Qt::white) : colors.text(), 0.8, kind);
        label->setWordWrap(false);
        // Replaces the style that hubTextLabel() set, so the text colour has to be given again
        // along with the fill.
        label->setStyleSheet(u"color: %1; background: %2; border-radius: 8px; padding: 2px 8px;"_s.arg(
            (kind ? QColor(Qt::white) : colors.text()).name(),
            (kind ? accent : colors.panelBackground()).name(QColor::HexArgb)));
        tags->addWidget(label);
    };
    const QString kind = audio ? u"Аудио"_s : u"Видео"_s;
    tag(kind, true);
    QStringList shown;
    for (const QString &badge : entry.badges) {
        // Drops what the card says already: the kind, the category and repeats, whatever their
        // case. For a video, "видео", " HD ", "hd", "4K", "Live" leave HD and 4K as tags; Live is
        // listed as the third but not drawn.
        const QString text = badge.trimmed();
        if (text.isEmpty() || text.compare(kind, Qt::CaseInsensitive) == 0
            || text.compare(entry.categoryLabel, Qt::CaseInsensitive) == 0 || shown.contains(text, Qt::CaseInsensitive))
            continue;
        shown.append(text);
        if (shown.size() <= 2)
            tag(text, false);
    }
    tags->addStretch();
    layout->addLayout(tags);
    QLabel *title = hubTextLabel(content, entry.title, colors.text(), 1.05, true, 2);
    title->setObjectName(u"media-hub-card-title"_s);
    layout->addWidget(title);
    if (entry.description && !entry.description->isEmpty())
        layout->addWidget(hubTextLabel(content, *entry.description, colors.secondaryText(), 0.9, false, 2));
    // Takes up the spare height, so that the meta line and the buttons sit at the bottom of cards
    // of equal height, however long their texts are.
    layout->addStretch();
    QLabel *meta = hubTextLabel(content, entry.metaLine, colors.secondaryText(), 0.82, false, 2);
    meta->setObjectName(u"media-hub-card-meta"_s);
    layout->addWidget(meta);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(6);
    // Grey marks an item that does not play, but the button stays enabled: its click still runs
    // the entry's action, if there is one.
    QPushButton *open = hubPillButton(content, audio ? MaterialIcons::equalizer : MaterialIcons::playArrow,
        entry.actionLabel, entry.isPlayable ? accent : QColor(0xFFB8BEC6), Qt::white);
    open->setObjectName(u"media-hub-card-open"_s);
    const std::function<void()> onOpen = entry.onOpen;
    connect(open, &QPushButton::clicked, this, [onOpen] {
        if (onOpen)
            onOpen();
    });
    actions->addWidget(open, 1);
    // The button exists only where the entry has a delete action, so its click calls the copy
    // without a check, unlike the open button.
    if (entry.onDelete) {
        QPushButton *remove
            = hubPillButton(content, MaterialIcons::deleteIcon, u"Өшіру"_s, QColor(0xFFD32F2F), Qt::white);
        remove->setObjectName(u"media-hub-card-delete"_s);
        const std::function<void()> onDelete = entry.onDelete;
        connect(remove, &QPushButton::clicked, this, [onDelete] { onDelete(); });
        actions->addWidget(remove);
    }
    layout->addLayout(actions);

    // The side margins of 10 and 10 are the 20 that the grid takes off the card's width when it
    // sizes the cover; change them together.
    auto *card = new DiscoveryGlass(content, DiscoveryGlassOptions {QMargins(10, 10, 10, 10), 20, true, {}});
    card->setObjectName(u"media-hub-card-"_s + entry.id);
    card->setCursor(entry.onOpen ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!entry.isPlayable) {
        // Dims the whole card, buttons included. A widget has one graphics effect at a time and
        // owns it, so another effect set on this card would replace the fade.
        auto *fade = new QGraphicsOpacityEffect(card);
        fade->setOpacity(0.72);
        card->setGraphicsEffect(fade);
    }
    return card;
}

QCoro::Task<bool> MediaHubScreen::confirm(MediaHubConfirmation question)
{
    // A handler in m_confirm answers in place of the dialog, and then no dialog is shown.
    if (m_confirm) {
        QCoro::Task<bool> asking = m_confirm(std::move(question));
        co_return co_await std::move(asking);
    }
    QCoro::Task<bool> asking = showConfirmDialog(
        this, ConfirmDialogTexts {question.title, question.text, question.cancelLabel, question.confirmLabel, true});
    co_return co_await std::move(asking);
}

void MediaHubScreen::showMessage(QString text, std::optional<std::chrono::milliseconds> duration)
{
    showInfoSnackBar(this, text, std::nullopt, duration);
}

QCoro::Task<std::optional<MediaInsertResult>> MediaHubScreen::insertMedia(
    QString uploadMediaType, std::function<QCoro::Task<std::optional<QString>>()> tokenResolver)
{
    // Without a dialog set there is nothing to ask with, so the answer is an empty result at once.
    if (!m_insertDialog)
        co_return std::nullopt;
    MediaInsertOptions options;
    options.tokenResolver = std::move(tokenResolver);
    options.initialType = MediaInsertType::Video;
    // The dialog is limited to the video type even for an audio upload; which of the two is being
    // uploaded is told by uploadMediaType alone.
    options.allowedTypes = {MediaInsertType::Video};
    options.enableVideoPublishingWorkflow = true;
    options.enableLibraryMetadata = true;
    options.uploadMediaType = std::move(uploadMediaType);
    QCoro::Task<std::optional<MediaInsertResult>> dialog = m_insertDialog(this, std::move(options));
    co_return co_await std::move(dialog);
}
