/*
 * Draws the dubbing page as a column of cards that is discarded and built anew from the
 * controller's state on each change signal. The bar and the scroll area are made once in the
 * constructor and survive the redraws. Card builders read the controller and return widgets that
 * the list layout then takes over. Clicks go to the controller, and its changed signal leads back
 * into rebuild, so what the page shows follows the controller and not the widgets. Long operations
 * are coroutines started from the click handlers, which must allow for the page or controller
 * being gone.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"

#include "app/platform/players/qt_video_player.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/page_standing.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/media/media_video_preview.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The timeline card lists no more passages than this.
constexpr int kTimelineLimit = 200;

// Empties a layout whose items are direct widgets or spacers, which is what rebuild puts into the
// list. takeAt hands the item over to the caller, so it is deleted here; the widget is a separate
// object and needs its own deletion.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of sight at once: it may still be running the handler that asked for the redraw.
            widget->hide();
            // Deletion waits for the event loop, so a button whose click led to this redraw still
            // exists when its handler returns.
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

// The controller must not be null, as it is used at once. m_widgets is built from m_config, so
// m_config has to stay declared before it in the class.
VideoDubScreen::VideoDubScreen(VideoDubConfig config, std::unique_ptr<VideoDubController> controller, QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_controller(std::move(controller))
    , m_widgets(m_config)
{
    setObjectName(u"video-dub-screen"_s);
    // The unique_ptr is the sole owner; a QObject parent would delete the controller a second
    // time.
    m_controller->setParent(nullptr);
    m_controller->setDialogParent(this);
    // The configuration's callbacks open their pages from here.
    *m_config.page = this;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"video-dub-app-bar"_s);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 8);
    // Back asks the navigator, whose guard keeps the page until the job exists.
    auto *back = new QToolButton(bar);
    back->setObjectName(u"video-dub-back"_s);
    back->setAutoRaise(true);
    back->setIcon(AuthIcons::glyphIcon(MaterialIcons::arrowBack, m_config.theme.titleColor, 22));
    connect(back, &QToolButton::clicked, this, [this] {
        // Looked up at the click, because the page need not sit below a navigator yet while it is
        // being constructed.
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    barRow->addWidget(back);
    auto *title = new QLabel(bar);
    title->setObjectName(u"video-dub-title"_s);
    title->setTextFormat(Qt::PlainText);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::WindowText, m_config.theme.titleColor);
    title->setPalette(barPalette);
    QFont titleFont = title->font();
    // The theme's families come first, and the label's own stay behind them as fallbacks for
    // glyphs the theme fonts lack.
    titleFont.setFamilies(AppFonts::familiesFor(m_config.theme.titleFontFamily) + titleFont.families());
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"video-dub-scroll"_s);
    // The content follows the viewport's width, which matters because the horizontal scroll bar is
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(scroll);
    m_content->setObjectName(u"video-dub-list"_s);
    m_list = new QVBoxLayout(m_content);
    m_list->setContentsMargins(16, 16, 16, 24);
    m_list->setSpacing(14);
    scroll->setWidget(m_content);
    outer->addWidget(scroll, 1);
    // The page's gradient shows through the bar, the list and the space between the cards.
    scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    connect(m_controller.get(), &VideoDubController::changed, this, &VideoDubScreen::rebuild);
    // The listenable is optional; with it, a settings change made elsewhere redraws the page too.
    if (m_config.settingsListenable)
        connect(m_config.settingsListenable.data(), &DisplaySettings::changed, this, &VideoDubScreen::rebuild);
    rebuild();
}

// The controller is closed while all members still exist. The members are destroyed after this
// body, and the child widgets go last, with the QWidget base, when the controller is already gone.
VideoDubScreen::~VideoDubScreen()
{
    m_controller->close();
}

void VideoDubScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient is computed over the full widget and not the exposed part, so a partial repaint
    // fits the pixels around it.
    painter.fillRect(rect(), m_config.theme.backgroundGradient.over(rect()));
}

// Ties the controller to the window's lifecycle on show, since the watcher is searched above the
// page and the page may have no ancestors at construction. A show that finds none leaves the flag
// false, so the next show tries again; once connected, the flag prevents a second connection that
// would report each state twice.
void VideoDubScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_followsLifecycle)
        return;
    if (WindowLifecycleWatcher *watcher = pageStanding::lifecycleWatcherAbove(this)) {
        m_followsLifecycle = true;
        // With the controller as context object the connection ends when it is destroyed, so the
        // captured raw pointer is not used after that.
        connect(watcher, &WindowLifecycleWatcher::stateChanged, m_controller.get(),
            [controller = m_controller.get()](AppLifecycleState state) { controller->appLifecycleChanged(state); });
    }
}

bool VideoDubScreen::allowsBack()
{
    if (m_controller->canLeave())
        return true;
    // With no snack bar host above the page, leaving is refused without a message.
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->enqueue({m_widgets.t(VideoDubTexts::waitBeforeLeaving), SnackBarContent::Icon::InfoOutline,
            m_config.theme.brandDark, 3s});
    return false;
}

// Hours are dropped by the modulo: 3 723 000 ms is 3723 s or 62 full minutes, 62 % 60 gives 2 and
// 3723 % 60 gives 3. Parts of a second are cut, so 1999 ms shows "00:01", and a negative time
// shows "00:00".
QString VideoDubScreen::formatMs(qint64 ms)
{
    const qint64 totalSeconds = std::max<qint64>(0, ms / 1000);
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    return u"%1:%2"_s.arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

// Rounds to the nearest whole number after clamping: 0.456 gives "46%", 0.996 already gives
// "100%", and so does 1.7.
QString VideoDubScreen::percentText(double fraction)
{
    const double percent = std::clamp(fraction * 100.0, 0.0, 100.0);
    return QString::number(static_cast<int>(std::lround(percent))) + u"%"_s;
}

// Refreshes the title, replaces the script toggle and builds the cards anew from top to bottom.
// The conditions here are also the preconditions of some card builders, which dereference optional
// controller state without a test of their own.
void VideoDubScreen::rebuild()
{
    if (auto *title = findChild<QLabel *>(u"video-dub-title"_s))
        title->setText(m_widgets.t(VideoDubTexts::screenTitle));
    if (auto *bar = findChild<QWidget *>(u"video-dub-app-bar"_s)) {
        if (QWidget *old = bar->findChild<QWidget *>(u"video-dub-script-toggle"_s)) {
            // The old button lives on until the event loop runs. If it kept its name, a second
            // rebuild before then would find it again and leave the current toggle in the bar
            // beside a new one.
            old->setObjectName(QString());
            old->hide();
            old->deleteLater();
        }
        bar->layout()->addWidget(scriptToggle());
    }
    // Child widgets without a direction of their own inherit this one, so it turns the cards as a
    // whole.
    m_content->setLayoutDirection(m_config.isUsingZazeScript() ? Qt::RightToLeft : Qt::LeftToRight);
    clearLayout(m_list);
    const VideoDubController &c = *m_controller;
    m_list->addWidget(m_widgets.heroCard());
    m_list->addWidget(pickCard());
    m_list->addWidget(languageCard());
    // The voice list can be empty, and then the card is left out rather than shown with an empty
    // box.
    if (VideoDubController::isDubbingLang(c.targetLanguage()) && !c.voices().isEmpty())
        m_list->addWidget(voiceCard());
    if (c.checkingServer() || !c.serverReady())
        m_list->addWidget(serverStatusCard());
    m_list->addWidget(actionArea());
    if (c.error())
        m_list->addWidget(m_widgets.errorBanner(*c.error()));
    // Both are needed: the card's play handler dereferences the player without a check.
    if (c.outputPath() && c.player())
        m_list->addWidget(playerCard());
    // timelineCard dereferences the timeline, so it may be called only after this test.
    if (c.timeline() && !c.timeline()->segments.isEmpty())
        m_list->addWidget(timelineCard());
    // Takes up the spare height, so a few cards stay at the top instead of being spread over the
    // page.
    m_list->addStretch(1);
}

// Shows the picked video, if there is one, above the button that picks one or replaces it.
QWidget *VideoDubScreen::pickCard()
{
    const VideoDubController &c = *m_controller;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_widgets.text(VideoDubTexts::pickTitle, {}, true));
    if (c.videoPath()) {
        // Without a name from the controller the last part of the path is used, so "/a/b.mp4"
        // shows as "b.mp4". The length is rounded to whole seconds: 12.6 becomes 13.
        const QString name = c.videoName().value_or(QFileInfo(*c.videoPath()).fileName());
        column->addWidget(m_widgets.text(
            name + u"  ·  "_s + QString::number(std::lround(c.durationSeconds())) + VideoDubTexts::secondsSuffix,
            u"video-dub-picked"_s));
    }
    QPushButton *button = m_widgets.iconButton(MaterialIcons::videoLibrary, m_config.theme.brand,
        c.videoPath() ? VideoDubTexts::pickOtherVideo : VideoDubTexts::pickVideo, u"video-dub-pick-button"_s);
    button->setEnabled(c.canPickVideo());
    // The pointer turns null when the controller is destroyed, so a late click then does nothing.
    QPointer<VideoDubController> controller = m_controller.get();
    connect(button, &QPushButton::clicked, this, [controller] {
        if (controller)
            GlobalErrorHandler::startGuarded(controller->pickVideo());
    });
    column->addWidget(button);
    return m_widgets.panel(inner, u"video-dub-pick-card"_s);
}

QWidget *VideoDubScreen::languageCard()
{
    const VideoDubController &c = *m_controller;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_widgets.text(VideoDubTexts::languageTitle, {}, true));
    auto *chip = new QPushButton(m_widgets.t(VideoDubTexts::kazakhDubbing));
    chip->setObjectName(u"video-dub-language-chip"_s);
    chip->setCheckable(true);
    // The mark comes from the controller at each redraw. setChecked does not send clicked, so
    // drawing the chip never sets the language.
    chip->setChecked(c.targetLanguage() == VideoDubController::kDubbingLanguage);
    // The choice is open only in a settled phase, the same test by which actionArea offers the
    // start button.
    chip->setEnabled(VideoDubController::isSettled(c.phase()));
    // A choice chip: filled in the brand colour when chosen.
    chip->setStyleSheet(u"QPushButton { border: 1.5px solid %1; border-radius: 16px; padding: 8px 16px; color: %1;"
                        " background: transparent; font-weight: 600; }"
                        " QPushButton:checked { background: %1; color: white; }"
                        " QPushButton:disabled { border-color: %2; color: %2; }"
                        " QPushButton:checked:disabled { background: %2; color: white; }"_s.arg(
                            m_config.theme.brand.name(), m_config.theme.mutedColor.name()));
    connect(chip, &QPushButton::clicked, this,
        [this] { m_controller->setTargetLanguage(VideoDubController::kDubbingLanguage); });
    auto *row = new QHBoxLayout;
    row->addWidget(chip);
    row->addStretch(1);
    column->addLayout(row);
    return m_widgets.panel(inner, u"video-dub-language-card"_s);
}

QWidget *VideoDubScreen::voiceCard()
{
    const VideoDubController &c = *m_controller;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_widgets.text(VideoDubTexts::voiceTitle, {}, true));
    column->addWidget(m_widgets.text(VideoDubTexts::voiceHint, {}, false, m_config.theme.mutedColor));
    auto *field = new QComboBox;
    field->setObjectName(u"video-dub-voice"_s);
    // Adding the first item to an empty box selects it by itself. Setting -1 afterwards leaves the
    // box without a selection when the controller's voice is not in the list, instead of showing a
    // voice nobody chose.
    int current = -1;
    for (const VideoDubVoice &voice : c.voices()) {
        // Read before addItem, the count is the index this voice is about to get.
        if (c.voice() == voice.name)
            current = field->count();
        // The server's label in the reader's script, as every text of the page.
        field->addItem(m_widgets.t(voice.label), voice.name);
    }
    field->setCurrentIndex(current);
    field->setEnabled(VideoDubController::isSettled(c.phase()));
    field->setLayoutDirection(m_config.isUsingZazeScript() ? Qt::RightToLeft : Qt::LeftToRight);
    // activated is sent for the user's choice and not for setCurrentIndex, so a redraw does not
    // call setVoice. The voice's name travels as item data because the visible label is converted
    // for the reader.
    connect(field, &QComboBox::activated, this,
        [this, field](int index) { m_controller->setVoice(field->itemData(index).toString()); });
    column->addWidget(field);
    return m_widgets.panel(inner, u"video-dub-voice-card"_s);
}

// rebuild calls this while the server is being checked or is not ready, so past the first branch
// the server is known not to be ready. The controller's own error text goes before the general
// one.
QWidget *VideoDubScreen::serverStatusCard() const
{
    const VideoDubController &c = *m_controller;
    const VideoDubThemeConfig &theme = m_config.theme;
    if (c.checkingServer())
        return m_widgets.statusBanner(theme.successBackground, theme.successBorder, theme.brand,
            MaterialIcons::autorenew, VideoDubTexts::serverChecking, u"video-dub-server-card"_s,
            u"video-dub-server-message"_s);
    return m_widgets.statusBanner(theme.warningBackground, theme.warningBorder, theme.warningColor,
        MaterialIcons::infoOutline, c.serverError().value_or(VideoDubTexts::serverUnreachable),
        u"video-dub-server-card"_s, u"video-dub-server-message"_s);
}

// Appends to the caller's column, so the running job and the pending assembly show their progress
// alike. Paused monitoring gets a still icon in place of the spinner.
void VideoDubScreen::addProgress(QVBoxLayout *column) const
{
    const VideoDubController &c = *m_controller;
    auto *status = new QHBoxLayout;
    if (c.monitoringPaused()) {
        auto *paused = new MaterialIcon(MaterialIcons::pause, 18, m_config.theme.brand);
        paused->setObjectName(u"video-dub-paused-icon"_s);
        status->addWidget(paused);
    } else {
        auto *spinner = new BusyRing(m_config.theme.brand, 2);
        spinner->setObjectName(u"video-dub-small-spinner"_s);
        spinner->setFixedSize(16, 16);
        status->addWidget(spinner);
    }
    status->addWidget(m_widgets.text(c.stage(), u"video-dub-stage"_s), 1);
    status->addWidget(m_widgets.figure(percentText(c.progress()), u"video-dub-percent"_s, m_config.theme.brand));
    column->addLayout(status);
    auto *bar = new QProgressBar;
    bar->setObjectName(u"video-dub-bar"_s);
    bar->setTextVisible(false);
    // A thousand steps move the bar in tenths of a percent: 0.4567 sets 456, while the text beside
    // it says "46%". At zero the range 0 to 0 makes Qt show a busy bar without a value.
    if (c.progress() > 0) {
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(std::clamp(c.progress(), 0.0, 1.0) * 1000));
    } else {
        bar->setRange(0, 0);
    }
    column->addWidget(bar);
}

// Offers to go on with the kept files or to delete the task. actionArea shows it when a
// finalization is pending and a job id is known.
QWidget *VideoDubScreen::pendingPanel()
{
    const VideoDubController &c = *m_controller;
    // While the assembly runs, its files are in use: no retry, no delete, and its progress shows.
    const bool running = c.assemblyRunning();
    const bool idle = !c.actionBusy() && !running;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_widgets.iconRow(MaterialIcons::save, m_config.theme.warningColor,
        m_widgets.text(VideoDubTexts::pendingFilesKept, {}, false, m_config.theme.warningColor)));
    // The phase is tested as well, so progress also shows in Finalizing when assemblyRunning is
    // false.
    if (running || c.phase() == VideoDubPhase::Finalizing)
        addProgress(column);
    QPointer<VideoDubController> controller = m_controller.get();
    // Unless idle, the button is given an empty function in place of the retry, so no second
    // assembly can be started from here.
    column->addWidget(
        m_widgets.primaryButton(MaterialIcons::movie, VideoDubTexts::continueAssembly, u"video-dub-retry"_s,
            idle ? std::function<void()>([controller] {
                if (controller)
                    GlobalErrorHandler::startGuarded(controller->retryFinalization());
            })
                 : std::function<void()>()));
    QPushButton *remove = m_widgets.iconButton(MaterialIcons::deleteOutline, m_config.theme.dangerColor,
        VideoDubTexts::deleteAndRestart, u"video-dub-delete-task"_s, true);
    remove->setEnabled(idle);
    connect(remove, &QPushButton::clicked, this, [controller] {
        if (controller)
            GlobalErrorHandler::startGuarded(controller->cancelActiveTask());
    });
    column->addWidget(remove);
    return m_widgets.panel(inner, u"video-dub-pending-panel"_s);
}

// Chooses one view by the first test that holds: server check, server not ready, pending assembly,
// settled phase, and otherwise the running job. The order counts: a pending assembly has to come
// before the settled test, or a settled phase would put the start button in place of the panel for
// the kept files.
QWidget *VideoDubScreen::actionArea()
{
    const VideoDubController &c = *m_controller;
    QPointer<VideoDubController> controller = m_controller.get();
    // Wraps a controller operation as a click handler. The coroutine is created at the click and
    // not while drawing, and only if the controller still exists.
    const auto run = [controller](QCoro::Task<> (VideoDubController::*operation)()) {
        return [controller, operation] {
            if (controller)
                GlobalErrorHandler::startGuarded(((*controller).*operation)());
        };
    };
    if (c.checkingServer()) {
        auto *spinner = new BusyRing(m_config.theme.brand, 3);
        spinner->setObjectName(u"video-dub-spinner"_s);
        spinner->setFixedSize(32, 32);
        auto *holder = new QWidget;
        holder->setObjectName(u"video-dub-action-area"_s);
        auto *row = new QHBoxLayout(holder);
        row->addStretch(1);
        row->addWidget(spinner);
        row->addStretch(1);
        return holder;
    }
    if (!c.serverReady())
        return m_widgets.primaryButton(MaterialIcons::refresh, VideoDubTexts::recheckServer, u"video-dub-recheck"_s,
            run(&VideoDubController::initializeServer));
    if (c.finalizationPending() && c.activeJobId())
        return pendingPanel();
    if (VideoDubController::isSettled(c.phase())) {
        // Without a picked video the button gets an empty function, so start is not called without
        // its input.
        return m_widgets.primaryButton(MaterialIcons::autoAwesome,
            c.phase() == VideoDubPhase::Done ? VideoDubTexts::restartButton : VideoDubTexts::startButton,
            u"video-dub-start"_s, c.videoPath() ? run(&VideoDubController::start) : std::function<void()>());
    }

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    addProgress(column);
    // The test also guards the division by the total below.
    if (c.segmentTotal() > 0) {
        auto *counter = new QHBoxLayout;
        counter->addWidget(m_widgets.text(VideoDubTexts::segmentCounterPrefix + QString::number(c.segmentReady())
                                   + u"/"_s + QString::number(c.segmentTotal()),
                               u"video-dub-segment-counter"_s),
            1);
        // Integer division rounds down, so 2 of 3 segments give "66%" and "100%" does not appear
        // before all are ready.
        counter->addWidget(m_widgets.figure(QString::number(c.segmentReady() * 100 / c.segmentTotal()) + u"%"_s,
            u"video-dub-segment-percent"_s, m_config.theme.successColor));
        column->addLayout(counter);
        auto *segmentBar = new QProgressBar;
        segmentBar->setObjectName(u"video-dub-segment-bar"_s);
        segmentBar->setTextVisible(false);
        segmentBar->setRange(0, static_cast<int>(c.segmentTotal()));
        // QProgressBar ignores a value outside its range, so a ready count above the total is cut
        // to the total to fill the bar.
        segmentBar->setValue(static_cast<int>(std::min(c.segmentReady(), c.segmentTotal())));
        QPalette green = segmentBar->palette();
        green.setColor(QPalette::Highlight, m_config.theme.successColor);
        segmentBar->setPalette(green);
        column->addWidget(segmentBar);
    }
    // Pausing and cancelling act on a job, so the buttons wait until there is an id.
    if (c.activeJobId()) {
        auto *buttons = new QHBoxLayout;
        QPushButton *toggle = c.monitoringPaused() ? m_widgets.iconButton(MaterialIcons::playArrow,
                                  m_config.theme.brand, VideoDubTexts::resumeButton, u"video-dub-toggle"_s)
                                                   : m_widgets.iconButton(MaterialIcons::pause, m_config.theme.brand,
                                                       VideoDubTexts::pauseButton, u"video-dub-toggle"_s);
        // The toggle is locked while another action is under way; the cancel button stays enabled.
        toggle->setEnabled(!c.actionBusy());
        connect(toggle, &QPushButton::clicked, this, run(&VideoDubController::toggleMonitoring));
        QPushButton *cancel = m_widgets.iconButton(
            MaterialIcons::cancel, m_config.theme.dangerColor, VideoDubTexts::cancelButton, u"video-dub-cancel"_s);
        connect(cancel, &QPushButton::clicked, this, run(&VideoDubController::cancelActiveTask));
        buttons->addWidget(toggle);
        buttons->addWidget(cancel);
        column->addLayout(buttons);
        column->addWidget(m_widgets.text(c.monitoringPaused() ? VideoDubTexts::pausedNote : VideoDubTexts::leaveNote,
            u"video-dub-note"_s, false, m_config.theme.mutedColor));
    }
    return m_widgets.panel(inner, u"video-dub-progress-panel"_s);
}

QWidget *VideoDubScreen::playerCard()
{
    const VideoDubController &c = *m_controller;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    auto *preview = new MediaVideoPreview;
    preview->setObjectName(u"video-dub-preview"_s);
    preview->setMinimumHeight(180);
    // The click handler below keeps its own share of the player, so the player stays valid for
    // this preview even if the controller lets go of it before the card is replaced.
    std::shared_ptr<VideoPlayer> player = c.player();
    preview->setPlayer(player, true);
    connect(preview, &MediaVideoPreview::toggleRequested, this, [player] {
        if (player->isPlaying())
            player->pause();
        else
            player->play();
    });
    column->addWidget(preview);
    QPushButton *saved = m_widgets.iconButton(
        MaterialIcons::folder, m_config.theme.brand, VideoDubTexts::savedButton, u"video-dub-saved"_s, true);
    // The path is copied into the handler, so the message names the file this card was drawn for.
    const QString output = c.outputPath().value_or(QString());
    connect(saved, &QPushButton::clicked, this, [this, output] { showInfo(VideoDubTexts::savedInfoPrefix + output); });
    column->addWidget(saved, 0, m_config.isUsingZazeScript() ? Qt::AlignRight : Qt::AlignLeft);
    return m_widgets.panel(inner, u"video-dub-player-card"_s);
}

// Lists the passages from the start of the timeline: of 1000 segments the first 200 are drawn,
// which bounds the number of labels made at each redraw.
QWidget *VideoDubScreen::timelineCard() const
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_widgets.text(VideoDubTexts::timelineTitle, {}, true));
    const QList<DubSegment> &segments = m_controller->timeline()->segments;
    for (qsizetype i = 0; i < std::min<qsizetype>(segments.size(), kTimelineLimit); ++i) {
        const DubSegment &segment = segments.at(i);
        // The start time is added even when both texts are empty, so such a passage still has its
        // line.
        QLabel *time = m_widgets.figure(formatMs(segment.startMs), u"video-dub-timeline-time"_s, m_config.theme.brand);
        QFont small = time->font();
        small.setWeight(QFont::DemiBold);
        time->setFont(small);
        column->addWidget(time);
        if (!segment.sourceText.isEmpty())
            column->addWidget(m_widgets.text(segment.sourceText, {}, false, m_config.theme.mutedColor));
        if (!segment.translatedText.isEmpty())
            column->addWidget(m_widgets.text(segment.translatedText, u"video-dub-timeline-text"_s));
    }
    return m_widgets.panel(inner, u"video-dub-timeline-card"_s);
}

QWidget *VideoDubScreen::scriptToggle()
{
    // The state at drawing time decides both the letter shown, which belongs to the script a click
    // switches to, and the value the click asks for.
    const bool zaze = m_config.isUsingZazeScript();
    auto *button = new QToolButton;
    button->setObjectName(u"video-dub-script-toggle"_s);
    button->setText(zaze ? u"Қ"_s : u"ق"_s);
    QFont glyph = button->font();
    glyph.setFamilies(AppFonts::familiesFor(m_config.theme.bodyFontFamily) + glyph.families());
    glyph.setPixelSize(20);
    glyph.setWeight(QFont::Black);
    button->setFont(glyph);
    button->setToolTip(m_widgets.t(zaze ? VideoDubTexts::plainScript : VideoDubTexts::zazeScript));
    QPointer<VideoDubScreen> self = this;
    connect(button, &QToolButton::clicked, this, [self, zaze] {
        if (!self || !self->m_config.onZazeScriptChanged)
            return;
        // The screen and the flag are passed as parameters because a coroutine copies those into
        // its frame. Captures would stay in the temporary lambda, which is gone once the coroutine
        // has suspended.
        GlobalErrorHandler::startGuarded([](QPointer<VideoDubScreen> screen, bool on) -> QCoro::Task<> {
            QCoro::Task<> changing = screen->m_config.onZazeScriptChanged(on);
            co_await std::move(changing);
            // The page may have been closed during the wait, so the pointer is tested again.
            // Redrawing here shows the new script even when no settings listenable is configured.
            if (screen)
                screen->rebuild();
        }(self, !zaze));
    });
    return button;
}

// Shows the message without blocking: open returns at once, and the box deletes itself when
// closed.
void VideoDubScreen::showInfo(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(), m_widgets.t(message), QMessageBox::NoButton, this);
    // The text can hold a file path, and plain format keeps characters such as "<" from being read
    // as markup.
    box->setTextFormat(Qt::PlainText);
    box->addButton(m_widgets.t(VideoDubTexts::okButton), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
