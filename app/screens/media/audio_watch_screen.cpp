/*
 * Builds the page for one audio item and mirrors the controller's state in it. The constructor
 * lays out the widgets, registers refresh as the controller's change callback and then calls it
 * once, so the widgets must exist by then. The first show starts the controller and later shows
 * leave it running. Slider, button and delete actions go out as tasks through run, and changes
 * come back through refresh, which picks the loading, error or player page.
 */
#include "app/screens/media/audio_watch_screen.h"

#include "app/config/api_settings.h"
#include "app/controllers/media/watch_layout_rules.h"
#include "app/controllers/media/watch_texts.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/screens/media/watch_page_parts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/material_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb kAudioGreen = 0xFF2F9E5B;
// The slider counts whole steps while the controller works with a fraction of the length, so step
// 250 stands for 0.25. A seek divides by this number and refresh multiplies by it; both must use
// the same one.
constexpr int kSliderSteps = 1000;

// The cover's stand-in: pale green to pale yellow with a large green headphones icon.
QWidget *coverPlaceholder()
{
    auto *placeholder = new QLabel;
    placeholder->setObjectName(u"audio-watch-cover-placeholder"_s);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #DFF5E6, "
                               "stop:1 #FFF7D1); border-radius: 20px;"_s);
    placeholder->setPixmap(AuthIcons::glyphIcon(MaterialIcons::headphones, QColor(kAudioGreen), 72).pixmap(72, 72));
    return placeholder;
}

} // namespace

AudioWatchScreen::AudioWatchScreen(AudioWatchController::Dependencies dependencies, std::unique_ptr<AudioPlayer> player,
    AudioWatchOpening opening, WatchDeleteFlow::Confirm confirm, QWidget *parent)
    : QWidget(parent)
    , m_controller(
          std::make_unique<AudioWatchController>(std::move(dependencies), std::move(player), std::move(opening)))
    , m_confirm(std::move(confirm))
{
    setObjectName(u"audio-watch-screen"_s);
    // The controller already exists here because the member initialisers ran first, so it can say
    // whether the bar offers deletion.
    const WatchPageFrame frame = buildWatchPageFrame(this, u"audio-watch"_s, WatchTexts::audioTitle,
        QColor(kAudioGreen), m_controller->canDelete(), [this] { run(deleteAudio()); });
    m_delete = frame.bar.remove;
    m_deleting = frame.bar.removing;

    auto *panel = new QWidget;
    panel->setObjectName(u"audio-watch-panel"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    // A translucent white panel; on a dark page only a faint one, so its light texts stay readable.
    const bool dark = isDarkWatchPage(this);
    panel->setStyleSheet(dark ? u"#audio-watch-panel { background: rgba(255,255,255,0.08); border-radius: 24px; }"_s
                              : u"#audio-watch-panel { background: rgba(255,255,255,0.72); border-radius: 24px; }"_s);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(buildCover());

    const AudioWatchOpening &given = m_controller->opening();
    if (const QStringList badges = m_controller->shownBadges(); !badges.isEmpty())
        column->addWidget(buildWatchBadges(panel, u"audio-watch"_s, badges, dark));
    QLabel *itemTitle = ScriptTexts::label(panel, given.title, 1.6, true);
    itemTitle->setObjectName(u"audio-watch-item-title"_s);
    itemTitle->setWordWrap(true);
    column->addWidget(itemTitle);
    QLabel *meta = ScriptTexts::label(panel, given.subtitle, 0.9);
    meta->setObjectName(u"audio-watch-meta"_s);
    meta->setWordWrap(true);
    column->addWidget(meta);
    // A missing introduction and one of blanks only both end up empty after trimming, and then no
    // label is added, so no gap is left in the column.
    if (const QString intro = given.introduction.value_or(QString()).trimmed(); !intro.isEmpty()) {
        QLabel *label = ScriptTexts::label(panel, intro);
        label->setWordWrap(true);
        column->addWidget(label);
    }

    m_controls = new QStackedWidget(panel);
    m_controls->setObjectName(u"audio-watch-controls"_s);
    // The Maximum policy keeps the stack from growing past its size hint; spare height goes to the
    // stretch at the end of the column.
    m_controls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_controls->setLayoutDirection(Qt::LeftToRight); // the timeline runs left to right in both scripts
    auto *ringPage = new QWidget;
    auto *ringLayout = new QHBoxLayout(ringPage);
    auto *ring = new BusyRing(QColor(kAudioGreen), 3, ringPage);
    ring->setObjectName(u"audio-watch-loading"_s);
    ring->setFixedSize(32, 32);
    ringLayout->addWidget(ring, 0, Qt::AlignCenter);
    // The page around the ring is kept, not the ring itself, because setCurrentWidget accepts only
    // widgets that were added to the stack directly.
    m_ring = ringPage;
    // Created without a parent; the stack takes ownership when the label is added below.
    m_error = ScriptTexts::label(nullptr, QString(), 1.0, true);
    m_error->setObjectName(u"audio-watch-error"_s);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(u"color: #C62828;"_s);
    auto *controls = new QWidget;
    auto *playerColumn = new QVBoxLayout(controls);
    playerColumn->setContentsMargins(0, 0, 0, 0);
    m_slider = new QSlider(Qt::Horizontal, controls);
    m_slider->setObjectName(u"audio-watch-slider"_s);
    m_slider->setRange(0, kSliderSteps);
    // sliderMoved fires only while the user drags the handle, not on setValue, so the updates made
    // by refresh do not come back as seeks. Dragging to 250 asks for 0.25.
    connect(m_slider, &QSlider::sliderMoved, this,
        [this](int value) { run(m_controller->seek(double(value) / kSliderSteps)); });
    playerColumn->addWidget(m_slider);
    auto *times = new QHBoxLayout;
    m_position = new QLabel(controls);
    m_position->setObjectName(u"audio-watch-position"_s);
    m_length = new QLabel(controls);
    m_length->setObjectName(u"audio-watch-length"_s);
    times->addWidget(m_position);
    times->addStretch();
    times->addWidget(m_length);
    playerColumn->addLayout(times);
    m_toggle = new QPushButton(controls);
    m_toggle->setObjectName(u"audio-watch-toggle"_s);
    m_toggle->setStyleSheet(u"QPushButton { background: #2F9E5B; color: white; border-radius: 20px; "
                            "padding: 10px 22px; font-weight: bold; }"_s);
    connect(m_toggle, &QPushButton::clicked, this, [this] { run(m_controller->togglePlayback()); });
    playerColumn->addWidget(m_toggle, 0, Qt::AlignHCenter);
    // The order matters: the ring gets index 0, the error 1 and the player controls 2, and refresh
    // selects the controls by that last number since no member points to them.
    m_controls->addWidget(m_ring);
    m_controls->addWidget(m_error);
    m_controls->addWidget(controls);
    column->addWidget(m_controls);
    column->addStretch();

    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(12, 4, 12, 12);
    holderLayout->addWidget(panel);
    frame.scroll->setWidget(holder);

    // Registered only after the last widget is in place, because refresh uses them without null
    // checks. The direct call that follows fills the page with the controller's state before any
    // change is reported.
    m_controller->setOnChanged([this] { refresh(); });
    refresh();
}

AudioWatchScreen::~AudioWatchScreen()
{
    // The destructor's body runs before the members are destroyed, so the controller is still
    // whole when it is told to finish.
    m_controller->dispose();
}

QWidget *AudioWatchScreen::buildCover()
{
    const AudioWatchOpening &given = m_controller->opening();
    auto *cover = new ResilientNetworkImage(PictureSourceLoader::shared());
    cover->setObjectName(u"audio-watch-cover"_s);
    cover->setFit(PictureFit::Cover);
    cover->setCornerRadius(20);
    cover->setMinimumHeight(120);
    cover->setMaximumHeight(280);
    cover->setFixedHeight(240);
    cover->setPlaceholder(coverPlaceholder());
    // Missing and empty bytes both fall through to the address that the controller works out from
    // the primary base URL. If there is none either, no source is set and the cover has only its
    // placeholder.
    if (given.thumbnailBytes && !given.thumbnailBytes->isEmpty()) {
        // Local bytes win over the address: shown through a data address of their own.
        cover->setSources({u"data:image/png;base64,"_s + QString::fromLatin1(given.thumbnailBytes->toBase64())});
    } else if (const std::optional<QString> url = m_controller->coverUrl(ApiSettings::current().primaryBaseUrl)) {
        cover->setSources({*url});
    }
    return cover;
}

void AudioWatchScreen::start()
{
    // Callers may start the page by hand and showEvent calls this on every show, so the flag lets
    // only the first call through. It is set before the controller starts, which makes a nested
    // call return as well.
    if (m_started)
        return;
    m_started = true;
    m_controller->start();
}

void AudioWatchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
}

void AudioWatchScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A page hidden before it was started has nothing to report; after the start, every hide is
    // passed on.
    if (m_started)
        m_controller->applicationHidden();
}

void AudioWatchScreen::run(QCoro::Task<> task)
{
    // Signal handlers cannot await a task, so it is handed to the global error handler and the
    // caller goes on at once.
    GlobalErrorHandler::startGuarded(std::move(task));
}

void AudioWatchScreen::refresh()
{
    const AudioWatchController &state = *m_controller;
    // Loading is tested first, so an error text left while loading is true stays out of sight
    // until loading ends.
    if (state.isLoading()) {
        m_controls->setCurrentWidget(m_ring);
    } else if (state.errorText()) {
        ScriptTexts::setText(m_error, *state.errorText());
        m_controls->setCurrentWidget(m_error);
    } else {
        m_controls->setCurrentIndex(2);
    }
    // While the user holds the handle, its value is left alone, or playback progress would pull it
    // away mid-drag. Otherwise the fraction is scaled and cut to a whole step: 0.4567 becomes 456.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(watchLayout::audioSliderValue(state.position(), state.duration()) * kSliderSteps));
    m_position->setText(watchLayout::formatAudioDuration(state.position()));
    m_length->setText(watchLayout::formatAudioDuration(state.duration()));
    m_toggle->setIcon(
        AuthIcons::glyphIcon(state.isPlaying() ? MaterialIcons::pause : MaterialIcons::playArrow, Qt::white, 20));
    ScriptTexts::setText(m_toggle, state.isPlaying() ? WatchTexts::stop : WatchTexts::listen);
    showWatchDeleting(m_delete, m_deleting, state.isDeleting());
}

QCoro::Task<> AudioWatchScreen::deleteAudio()
{
    // The lambda captures just this plain pointer; ownership stays with the screen.
    AudioWatchController *controller = m_controller.get();
    QCoro::Task<> deleting = deleteWatchedAndClose(this, m_confirm,
        [controller](WatchDeleteFlow::Confirm confirm) { return controller->handleDelete(std::move(confirm)); });
    co_await std::move(deleting);
}
