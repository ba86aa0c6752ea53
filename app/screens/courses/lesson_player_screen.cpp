#include "app/screens/courses/lesson_player_screen.h"

#include "app/controllers/courses/lesson_player_texts.h"
#include "app/platform/qt_clipboard.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/shell/navigator.h"
#include "app/shell/page_standing.h"
#include "app/shell/window_lifecycle_watcher.h"
#include "app/theme/material_icons.h"
#include "app/widgets/account/auth_icons.h"
#include "app/widgets/courses/lesson_error_details_dialog.h"
#include "app/widgets/courses/lesson_player_card.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

LessonPlayerScreen::LessonPlayerScreen(Clock &clock, SourcesMaker sources, LessonPlayerOpening opening, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_makeSources(std::move(sources))
    , m_controller(std::make_shared<LessonPlayerController>(m_makeSources(), clock, std::move(opening)))
    , m_scroll(new QScrollArea)
    , m_column(new QWidget)
    , m_card(new LessonPlayerCard)
    , m_title(new QLabel)
{
    setObjectName(u"lesson-player-screen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QWidget;
    toolbar->setObjectName(u"lesson-player-toolbar"_s);
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(10, 8, 10, 8);
    auto *back = new GlassIconButton(
        QString(), [this] { Navigator::closePage(this); }, LessonPlayerTexts::back);
    back->setIcon(AuthIcons::glyph(MaterialIcons::arrowBack), AuthIcons::families());
    back->setObjectName(u"lesson-player-back"_s);
    row->addWidget(back);
    m_title->setObjectName(u"lesson-player-page-title"_s);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ScriptTexts::setText(m_title, m_controller->opening().content.title);
    row->addWidget(m_title, 1);
    layout->addWidget(toolbar);

    QWidget *column = m_column;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(12, 4, 12, 12);
    columnLayout->addWidget(m_card);
    columnLayout->addStretch();
    m_scroll->setObjectName(u"lesson-player-scroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(column);
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    layout->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int offset) { m_controller->onScroll(offset); });

    LessonPlayerController *controller = m_controller.get();
    connect(m_card, &LessonPlayerCard::minimizeRequested, this, [controller] { controller->minimize(); });
    connect(m_card, &LessonPlayerCard::playToggled, this, [controller] { controller->togglePlay(); });
    connect(m_card, &LessonPlayerCard::seekRequested, this,
        [controller](std::chrono::milliseconds position) { controller->seekTo(position); });
    connect(m_card, &LessonPlayerCard::backRequested, this, [controller] { controller->seekBack(); });
    connect(m_card, &LessonPlayerCard::forwardRequested, this, [controller] { controller->seekForward(); });
    connect(m_card, &LessonPlayerCard::speedChosen, this, [controller](double speed) { controller->setSpeed(speed); });
    connect(m_card, &LessonPlayerCard::retryRequested, this,
        [controller] { GlobalErrorHandler::startGuarded(controller->initializePlayer()); });
    connect(m_card, &LessonPlayerCard::detailsRequested, this, &LessonPlayerScreen::showErrorDetails);

    LessonPlayerController::Page page;
    page.notify = [this](LessonPlayerNotice notice) { showNotice(notice); };
    page.replaceWith = [this](LessonPlayerOpening next) { replaceWith(std::move(next)); };
    m_controller->setPage(std::move(page));
    connect(m_controller.get(), &LessonPlayerController::changed, this, &LessonPlayerScreen::showState);
    showState();
}

LessonPlayerScreen::~LessonPlayerScreen()
{
    m_controller->setPage({});
    m_controller->dispose();
}

QCoro::Task<> LessonPlayerScreen::open(QWidget *context, Clock &clock, LessonPlayerOpening opening)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    Clock *shared = &clock;
    auto *screen = new LessonPlayerScreen(
        clock, [shared] { return LessonPlayerController::Sources::process(*shared); }, std::move(opening));
    ScriptTexts::refresh(screen);
    QCoro::Task<QVariant> pushing = navigator->pushForResult(screen);
    co_await std::move(pushing);
}

void LessonPlayerScreen::start()
{
    if (m_started)
        return;
    m_started = true;
    m_controller->initState();
}

void LessonPlayerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        // A hidden or minimised window saves the progress at once.
        if (WindowLifecycleWatcher *watcher = pageStanding::lifecycleWatcherAbove(this)) {
            LessonPlayerController *controller = m_controller.get();
            connect(watcher, &WindowLifecycleWatcher::stateChanged, this, [controller](AppLifecycleState state) {
                if (state == AppLifecycleState::Hidden || state == AppLifecycleState::Paused)
                    controller->applicationHidden(true);
                else if (state == AppLifecycleState::Resumed)
                    controller->applicationHidden(false);
            });
        }
    }
    start();
}

void LessonPlayerScreen::showState()
{
    const LessonPlayerController &state = *m_controller;
    LessonPlayerCardModel model;
    if (state.isAccessDenied())
        model.mode = LessonPlayerCardModel::Mode::AccessDenied;
    else if (state.hasError())
        model.mode = LessonPlayerCardModel::Mode::Error;
    else if (state.isLoading())
        model.mode = LessonPlayerCardModel::Mode::Loading;
    else if (state.isPlayerMinimized())
        model.mode = LessonPlayerCardModel::Mode::Minimized;
    else
        model.mode = LessonPlayerCardModel::Mode::Full;
    model.title = state.opening().content.title;
    model.showVideo = state.shouldUseVideoPlayer();
    model.hasAudio = state.hasAudioPlayer();
    model.video = state.sharedVideoPlayer();
    model.aspectRatio = state.currentAspectRatio();
    model.isPlaying = state.isPlaying();
    model.position = state.position();
    model.duration = state.duration();
    model.speed = state.playbackSpeed();
    model.errorMessage = state.errorMessage();
    model.detailsEnabled = !state.errorDetails().isEmpty();
    model.accessDeniedMessage = state.accessDeniedMessage();
    // The column keeps its height while the player is small, so the scroll that minimised it is not undone by the
    // column shrinking under it.
    const bool minimizing = model.mode == LessonPlayerCardModel::Mode::Minimized
        && m_card->model().mode != LessonPlayerCardModel::Mode::Minimized;
    if (minimizing)
        m_column->setMinimumHeight(m_column->height());
    else if (model.mode != LessonPlayerCardModel::Mode::Minimized)
        m_column->setMinimumHeight(0);
    m_card->setModel(model);
}

void LessonPlayerScreen::showNotice(const LessonPlayerNotice &notice)
{
    SnackBarContent content;
    content.message = notice.text;
    content.duration = notice.duration;
    switch (notice.tone) {
    case LessonPlayerNotice::Tone::Success:
        content.icon = SnackBarContent::Icon::CheckCircle;
        content.background = QColor::fromRgba(0xFF1C9B63);
        break;
    case LessonPlayerNotice::Tone::Error:
        content.icon = SnackBarContent::Icon::ErrorOutline;
        content.background = QColor::fromRgba(0xFFD32F2F);
        break;
    case LessonPlayerNotice::Tone::Info:
        content.background = QColor::fromRgba(0xFF2C3E50);
        break;
    }
    if (SnackBarHost *host = SnackBarHost::of(this))
        host->enqueue(std::move(content));
}

void LessonPlayerScreen::showErrorDetails()
{
    const QString details = m_controller->errorDetails();
    if (details.isEmpty())
        return;
    auto *dialog = new LessonErrorDetailsDialog(details, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::weak_ptr<LessonPlayerController> controller = m_controller;
    QPointer<LessonPlayerScreen> self = this;
    connect(dialog, &LessonErrorDetailsDialog::sendRequested, this, [controller] {
        if (const auto live = controller.lock())
            GlobalErrorHandler::startGuarded(live->sendErrorReport());
    });
    connect(dialog, &LessonErrorDetailsDialog::copyRequested, this, [self] {
        if (!self)
            return;
        QtClipboard clipboard;
        clipboard.setText(self->m_controller->errorDetails());
        self->showNotice({LessonPlayerNotice::Tone::Info, LessonPlayerTexts::detailsCopied, 2s});
    });
    dialog->open();
}

void LessonPlayerScreen::replaceWith(LessonPlayerOpening next)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    auto *screen = new LessonPlayerScreen(m_clock, m_makeSources, std::move(next));
    ScriptTexts::refresh(screen);
    navigator->push(screen);
    navigator->pop(this);
}
