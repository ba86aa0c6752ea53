#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"

#include "app/platform/qt_video_player.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/shell/navigator.h"
#include "app/shell/page_standing.h"
#include "app/theme/material_icons.h"
#include "app/widgets/account/auth_icons.h"
#include "app/shell/window_lifecycle_watcher.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/memory_store.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/confirm_dialog.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/media/media_video_preview.h"
#include "engine/private_temp_dir.h"
#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_service.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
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

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of sight at once: it may still be running the handler that asked for the redraw.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

std::unique_ptr<VideoDubController> makeVideoDubController(
    const VideoDubConfig &config, FileDialogs &fileDialogs, Clock &clock, const QString &documentsDir)
{
    return std::make_unique<VideoDubController>(VideoDubController::Dependencies {
        VideoDubService::create(config),
        MediaTools::create(),
        // Without the program's store (not opened yet) the task lives as long as the process.
        std::make_unique<VideoDubTaskStore>(
            KvStoreFactory::instance().store() ? KvStoreFactory::instance().store() : std::make_shared<MemoryStore>()),
        fileDialogs,
        QtVideoPlayer::factory(),
        clock,
        documentsDir,
        privateTempDir(),
        config.onSignInRequired,
        [](QWidget *window) -> QCoro::Task<bool> {
            QCoro::Task<bool> asking = showConfirmDialog(window,
                {VideoDubTexts::cancelQuestion, VideoDubTexts::cancelExplanation, VideoDubTexts::noButton,
                    VideoDubTexts::cancelButton});
            const bool answer = co_await std::move(asking);
            co_return answer;
        },
    });
}

VideoDubScreen::VideoDubScreen(VideoDubConfig config, std::unique_ptr<VideoDubController> controller, QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_controller(std::move(controller))
{
    setObjectName(u"video-dub-screen"_s);
    m_controller->setParent(nullptr);
    m_controller->setDialogParent(this);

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
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    barRow->addWidget(back);
    auto *title = new QLabel(bar);
    title->setObjectName(u"video-dub-title"_s);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, m_config.theme.background);
    barPalette.setColor(QPalette::WindowText, m_config.theme.titleColor);
    bar->setPalette(barPalette);
    bar->setAutoFillBackground(true);
    title->setPalette(barPalette);
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"video-dub-scroll"_s);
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

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, m_config.theme.background);
    setPalette(palette);
    setAutoFillBackground(true);

    connect(m_controller.get(), &VideoDubController::changed, this, &VideoDubScreen::rebuild);
    if (m_config.settingsListenable)
        connect(m_config.settingsListenable.data(), &DisplaySettings::changed, this, &VideoDubScreen::rebuild);
    rebuild();
}

VideoDubScreen::~VideoDubScreen()
{
    m_controller->close();
}

void VideoDubScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_followsLifecycle)
        return;
    if (WindowLifecycleWatcher *watcher = pageStanding::lifecycleWatcherAbove(this)) {
        m_followsLifecycle = true;
        connect(watcher, &WindowLifecycleWatcher::stateChanged, m_controller.get(),
            [controller = m_controller.get()](AppLifecycleState state) { controller->appLifecycleChanged(state); });
    }
}

bool VideoDubScreen::allowsBack()
{
    if (m_controller->canLeave())
        return true;
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->enqueue(
            {t(VideoDubTexts::waitBeforeLeaving), SnackBarContent::Icon::InfoOutline, m_config.theme.brandDark, 3s});
    return false;
}

QString VideoDubScreen::formatMs(qint64 ms)
{
    const qint64 totalSeconds = std::max<qint64>(0, ms / 1000);
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    return u"%1:%2"_s.arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString VideoDubScreen::percentText(double fraction)
{
    const double percent = std::clamp(fraction * 100.0, 0.0, 100.0);
    return QString::number(static_cast<int>(std::lround(percent))) + u"%"_s;
}

QString VideoDubScreen::t(const QString &value) const
{
    return m_config.localize(value);
}

QWidget *VideoDubScreen::text(
    const QString &value, const QString &objectName, bool title, std::optional<QColor> color) const
{
    auto *label = new QLabel(t(value));
    label->setWordWrap(true);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    QFont font = label->font();
    font.setFamily(title ? u"VarureZedIvi"_s : u"DurAra"_s);
    font.setWeight(title ? QFont::Bold : QFont::Medium);
    if (title)
        font.setPixelSize(16);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(
        QPalette::WindowText, color.value_or(title ? m_config.theme.titleColor : m_config.theme.bodyColor));
    label->setPalette(palette);
    label->setLayoutDirection(m_config.isUsingZazeScript() ? Qt::RightToLeft : Qt::LeftToRight);
    return label;
}

QWidget *VideoDubScreen::panel(QWidget *child, const QString &objectName) const
{
    AppPanelOptions options;
    options.color = m_config.theme.surfaceSoft;
    auto *box = new AppPanel(child, options);
    box->setObjectName(objectName);
    return box;
}

void VideoDubScreen::rebuild()
{
    if (auto *title = findChild<QLabel *>(u"video-dub-title"_s))
        title->setText(t(VideoDubTexts::screenTitle));
    if (auto *bar = findChild<QWidget *>(u"video-dub-app-bar"_s)) {
        if (QWidget *old = bar->findChild<QWidget *>(u"video-dub-script-toggle"_s)) {
            old->setObjectName(QString());
            old->hide();
            old->deleteLater();
        }
        bar->layout()->addWidget(scriptToggle());
    }
    m_content->setLayoutDirection(m_config.isUsingZazeScript() ? Qt::RightToLeft : Qt::LeftToRight);
    clearLayout(m_list);
    const VideoDubController &c = *m_controller;
    m_list->addWidget(heroCard());
    m_list->addWidget(pickCard());
    m_list->addWidget(languageCard());
    if (VideoDubController::isDubbingLang(c.targetLanguage()) && !c.voices().isEmpty())
        m_list->addWidget(voiceCard());
    if (c.checkingServer() || !c.serverReady())
        m_list->addWidget(serverStatusCard());
    m_list->addWidget(actionArea());
    if (c.error())
        m_list->addWidget(errorBanner(*c.error()));
    if (c.outputPath() && c.player())
        m_list->addWidget(playerCard());
    if (c.timeline() && !c.timeline()->segments.isEmpty())
        m_list->addWidget(timelineCard());
    m_list->addStretch(1);
}

QWidget *VideoDubScreen::heroCard() const
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text(VideoDubTexts::screenTitle, u"video-dub-hero-title"_s, true, QColor(Qt::white)));
    column->addWidget(text(VideoDubTexts::heroLine, {}, false, QColor(255, 255, 255, 220)));
    AppPanelOptions options;
    options.color = m_config.theme.brandDark;
    auto *box = new AppPanel(inner, options);
    box->setObjectName(u"video-dub-hero"_s);
    return box;
}

QWidget *VideoDubScreen::pickCard()
{
    const VideoDubController &c = *m_controller;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text(VideoDubTexts::pickTitle, {}, true));
    if (c.videoPath()) {
        const QString name = c.videoName().value_or(QFileInfo(*c.videoPath()).fileName());
        column->addWidget(
            text(name + u"  ·  "_s + QString::number(std::lround(c.durationSeconds())) + VideoDubTexts::secondsSuffix,
                u"video-dub-picked"_s));
    }
    auto *button = new QPushButton(t(c.videoPath() ? VideoDubTexts::pickOtherVideo : VideoDubTexts::pickVideo));
    button->setObjectName(u"video-dub-pick-button"_s);
    button->setEnabled(VideoDubController::isSettled(c.phase()));
    QPointer<VideoDubController> controller = m_controller.get();
    connect(button, &QPushButton::clicked, this, [controller] {
        if (controller)
            GlobalErrorHandler::startGuarded(controller->pickVideo());
    });
    column->addWidget(button);
    return panel(inner, u"video-dub-pick-card"_s);
}

QWidget *VideoDubScreen::languageCard()
{
    const VideoDubController &c = *m_controller;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text(VideoDubTexts::languageTitle, {}, true));
    auto *chip = new QPushButton(t(VideoDubTexts::kazakhDubbing));
    chip->setObjectName(u"video-dub-language-chip"_s);
    chip->setCheckable(true);
    chip->setChecked(c.targetLanguage() == VideoDubController::kDubbingLanguage);
    chip->setEnabled(VideoDubController::isSettled(c.phase()));
    connect(chip, &QPushButton::clicked, this,
        [this] { m_controller->setTargetLanguage(VideoDubController::kDubbingLanguage); });
    auto *row = new QHBoxLayout;
    row->addWidget(chip);
    row->addStretch(1);
    column->addLayout(row);
    return panel(inner, u"video-dub-language-card"_s);
}

QWidget *VideoDubScreen::voiceCard()
{
    const VideoDubController &c = *m_controller;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text(VideoDubTexts::voiceTitle, {}, true));
    column->addWidget(text(VideoDubTexts::voiceHint, {}, false, m_config.theme.mutedColor));
    auto *field = new QComboBox;
    field->setObjectName(u"video-dub-voice"_s);
    int current = -1;
    for (const VideoDubVoice &voice : c.voices()) {
        if (c.voice() == voice.name)
            current = field->count();
        field->addItem(voice.label, voice.name);
    }
    field->setCurrentIndex(current);
    field->setEnabled(VideoDubController::isSettled(c.phase()));
    connect(field, &QComboBox::activated, this,
        [this, field](int index) { m_controller->setVoice(field->itemData(index).toString()); });
    column->addWidget(field);
    return panel(inner, u"video-dub-voice-card"_s);
}

QWidget *VideoDubScreen::serverStatusCard() const
{
    const VideoDubController &c = *m_controller;
    const bool checking = c.checkingServer();
    const QString message
        = checking ? VideoDubTexts::serverChecking : c.serverError().value_or(VideoDubTexts::serverUnreachable);
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(text(message, u"video-dub-server-message"_s, false,
                       checking ? m_config.theme.brand : m_config.theme.warningColor),
        1);
    AppPanelOptions options;
    options.color = checking ? m_config.theme.successBackground : m_config.theme.warningBackground;
    options.border = qMakePair(checking ? m_config.theme.successBorder : m_config.theme.warningBorder, 1.0);
    options.radius = 16;
    options.padding = QMargins(14, 12, 14, 12);
    auto *box = new AppPanel(inner, options);
    box->setObjectName(u"video-dub-server-card"_s);
    return box;
}

QWidget *VideoDubScreen::primaryButton(const QString &label, const QString &objectName, std::function<void()> onTap)
{
    auto *caption = new QLabel(t(label));
    caption->setAlignment(Qt::AlignCenter);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    auto *button = new GradientButton(std::move(onTap), caption);
    button->setObjectName(objectName);
    return button;
}

QWidget *VideoDubScreen::actionArea()
{
    const VideoDubController &c = *m_controller;
    QPointer<VideoDubController> controller = m_controller.get();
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
        return primaryButton(
            VideoDubTexts::recheckServer, u"video-dub-recheck"_s, run(&VideoDubController::initializeServer));
    if (c.finalizationPending() && c.activeJobId()) {
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(text(VideoDubTexts::pendingFilesKept, {}, false, m_config.theme.warningColor));
        column->addWidget(primaryButton(VideoDubTexts::continueAssembly, u"video-dub-retry"_s,
            c.actionBusy() ? std::function<void()>() : run(&VideoDubController::retryFinalization)));
        auto *remove = new QPushButton(t(VideoDubTexts::deleteAndRestart));
        remove->setObjectName(u"video-dub-delete-task"_s);
        remove->setFlat(true);
        remove->setEnabled(!c.actionBusy());
        connect(remove, &QPushButton::clicked, this, run(&VideoDubController::cancelActiveTask));
        column->addWidget(remove);
        return panel(inner, u"video-dub-pending-panel"_s);
    }
    if (VideoDubController::isSettled(c.phase())) {
        return primaryButton(
            c.phase() == VideoDubPhase::Done ? VideoDubTexts::restartButton : VideoDubTexts::startButton,
            u"video-dub-start"_s, c.videoPath() ? run(&VideoDubController::start) : std::function<void()>());
    }

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    auto *status = new QHBoxLayout;
    if (c.monitoringPaused()) {
        status->addWidget(text(u"❚❚"_s, u"video-dub-paused-icon"_s, false, m_config.theme.brand));
    } else {
        auto *spinner = new BusyRing(m_config.theme.brand, 2);
        spinner->setObjectName(u"video-dub-small-spinner"_s);
        spinner->setFixedSize(16, 16);
        status->addWidget(spinner);
    }
    status->addWidget(text(c.stage(), u"video-dub-stage"_s), 1);
    auto *percent = new QLabel(percentText(c.progress()));
    percent->setObjectName(u"video-dub-percent"_s);
    status->addWidget(percent);
    column->addLayout(status);
    auto *bar = new QProgressBar;
    bar->setObjectName(u"video-dub-bar"_s);
    bar->setTextVisible(false);
    if (c.progress() > 0) {
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(std::clamp(c.progress(), 0.0, 1.0) * 1000));
    } else {
        bar->setRange(0, 0);
    }
    column->addWidget(bar);
    if (c.segmentTotal() > 0) {
        auto *counter = new QHBoxLayout;
        counter->addWidget(text(VideoDubTexts::segmentCounterPrefix + QString::number(c.segmentReady()) + u"/"_s
                + QString::number(c.segmentTotal()),
            u"video-dub-segment-counter"_s));
        auto *segmentPercent = new QLabel(QString::number(c.segmentReady() * 100 / c.segmentTotal()) + u"%"_s);
        segmentPercent->setObjectName(u"video-dub-segment-percent"_s);
        counter->addWidget(segmentPercent);
        column->addLayout(counter);
        auto *segmentBar = new QProgressBar;
        segmentBar->setObjectName(u"video-dub-segment-bar"_s);
        segmentBar->setTextVisible(false);
        segmentBar->setRange(0, static_cast<int>(c.segmentTotal()));
        segmentBar->setValue(static_cast<int>(std::min(c.segmentReady(), c.segmentTotal())));
        column->addWidget(segmentBar);
    }
    if (c.activeJobId()) {
        auto *buttons = new QHBoxLayout;
        auto *toggle
            = new QPushButton(t(c.monitoringPaused() ? VideoDubTexts::resumeButton : VideoDubTexts::pauseButton));
        toggle->setObjectName(u"video-dub-toggle"_s);
        toggle->setEnabled(!c.actionBusy());
        connect(toggle, &QPushButton::clicked, this, run(&VideoDubController::toggleMonitoring));
        auto *cancel = new QPushButton(t(VideoDubTexts::cancelButton));
        cancel->setObjectName(u"video-dub-cancel"_s);
        connect(cancel, &QPushButton::clicked, this, run(&VideoDubController::cancelActiveTask));
        buttons->addWidget(toggle);
        buttons->addWidget(cancel);
        column->addLayout(buttons);
        column->addWidget(text(c.monitoringPaused() ? VideoDubTexts::pausedNote : VideoDubTexts::leaveNote,
            u"video-dub-note"_s, false, m_config.theme.mutedColor));
    }
    return panel(inner, u"video-dub-progress-panel"_s);
}

QWidget *VideoDubScreen::errorBanner(const QString &message) const
{
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(text(message, u"video-dub-error-message"_s, false, m_config.theme.dangerColor), 1);
    AppPanelOptions options;
    options.color = m_config.theme.dangerBackground;
    options.border = qMakePair(m_config.theme.dangerBorder, 1.0);
    options.radius = 16;
    options.padding = QMargins(14, 12, 14, 12);
    auto *box = new AppPanel(inner, options);
    box->setObjectName(u"video-dub-error"_s);
    return box;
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
    std::shared_ptr<VideoPlayer> player = c.player();
    preview->setPlayer(player, true);
    connect(preview, &MediaVideoPreview::toggleRequested, this, [player] {
        if (player->isPlaying())
            player->pause();
        else
            player->play();
    });
    column->addWidget(preview);
    auto *saved = new QPushButton(t(VideoDubTexts::savedButton));
    saved->setObjectName(u"video-dub-saved"_s);
    saved->setFlat(true);
    const QString output = c.outputPath().value_or(QString());
    connect(saved, &QPushButton::clicked, this, [this, output] { showInfo(VideoDubTexts::savedInfoPrefix + output); });
    column->addWidget(saved);
    return panel(inner, u"video-dub-player-card"_s);
}

QWidget *VideoDubScreen::timelineCard() const
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text(VideoDubTexts::timelineTitle, {}, true));
    const QList<DubSegment> &segments = m_controller->timeline()->segments;
    for (qsizetype i = 0; i < std::min<qsizetype>(segments.size(), kTimelineLimit); ++i) {
        const DubSegment &segment = segments.at(i);
        auto *time = new QLabel(formatMs(segment.startMs));
        time->setObjectName(u"video-dub-timeline-time"_s);
        QPalette palette = time->palette();
        palette.setColor(QPalette::WindowText, m_config.theme.brand);
        time->setPalette(palette);
        column->addWidget(time);
        if (!segment.sourceText.isEmpty())
            column->addWidget(text(segment.sourceText, {}, false, m_config.theme.mutedColor));
        if (!segment.translatedText.isEmpty())
            column->addWidget(text(segment.translatedText));
    }
    return panel(inner, u"video-dub-timeline-card"_s);
}

QWidget *VideoDubScreen::scriptToggle()
{
    const bool zaze = m_config.isUsingZazeScript();
    auto *button = new QToolButton;
    button->setObjectName(u"video-dub-script-toggle"_s);
    button->setText(zaze ? u"Қ"_s : u"ق"_s);
    button->setToolTip(t(zaze ? VideoDubTexts::plainScript : VideoDubTexts::zazeScript));
    QPointer<VideoDubScreen> self = this;
    connect(button, &QToolButton::clicked, this, [self, zaze] {
        if (!self || !self->m_config.onZazeScriptChanged)
            return;
        GlobalErrorHandler::startGuarded([](QPointer<VideoDubScreen> screen, bool on) -> QCoro::Task<> {
            QCoro::Task<> changing = screen->m_config.onZazeScriptChanged(on);
            co_await std::move(changing);
            if (screen)
                screen->rebuild();
        }(self, !zaze));
    });
    return button;
}

void VideoDubScreen::showInfo(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(), t(message), QMessageBox::NoButton, this);
    box->addButton(t(VideoDubTexts::okButton), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
