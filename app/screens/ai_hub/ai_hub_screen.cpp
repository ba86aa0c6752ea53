/*
 * Puts the assistant's chat page together and links its controller to the widgets and sheets
 * around it. The constructor completes the supplied parts, makes the controller from them and
 * stacks header, timeline, recording overlay and composer; from then on the controller's change
 * signal redraws the state. Buttons start coroutines that open sheets, dialogs or other pages, and
 * those which could clash with a recording cancel it first or refuse to run. Since the hub can be
 * destroyed during any wait, coroutines watch it through a QPointer and test it before going on.
 * The destructor stops playback, exports and sheets before disposing of the controller.
 */
#include "app/screens/ai_hub/ai_hub_screen.h"

#include "app/controllers/ai_hub/ai_book_texts.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/navigation/destinations.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/desktop/haptic_feedback.h"
#include "app/platform/files/url_opener.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/secretary/ai_voice_audio_exporter.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_chat_attachment_sheet.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_capability_banner.h"
#include "app/widgets/ai_hub/ai_hub_composer.h"
#include "app/widgets/ai_hub/ai_hub_icons.h"
#include "app/widgets/ai_hub/ai_hub_sheets.h"
#include "app/widgets/ai_hub/ai_hub_timeline.h"
#include "app/widgets/ai_hub/ai_voice_dialogs.h"
#include "app/widgets/kit/ai_chat_backdrop.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/secretary/ai_voice_export_actions.h"
#include "app/widgets/secretary/ai_voice_input.h"
#include "app/widgets/secretary/ai_voice_note_bubble.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"
#include "app/widgets/speech_models/ai_secretary_model_panel.h"
#include "app/widgets/support/support_avatar.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

TextStyle headerStyle(double size, int weight, const QColor &color)
{
    TextStyle style;
    style.fontSize = size;
    style.fontWeight = weight;
    style.color = color;
    return style;
}

// The button has no text of its own, so the tooltip also serves as its accessible name for screen
// readers.
QToolButton *headerButton(const QString &name, const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setIconSize({24, 24});
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A tappable row of the tools sheet: an icon, a title over a subtitle, and a trailing icon.
QPushButton *toolRow(
    const QString &name, char16_t icon, const QString &title, const QString &subtitle, char16_t trailing)
{
    auto *row = new QPushButton;
    row->setObjectName(name);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(title);
    row->setMinimumHeight(56);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    line->addWidget(new MaterialIcon(icon, 24, AiChatColors::accent));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ZazeText(title, headerStyle(15, 700, AiChatColors::darkText)));
    auto *sub = new ZazeText(subtitle, headerStyle(12, 400, AiChatColors::mutedText));
    // buildTools() finds the subtitle of the voice behaviour row by this name in order to update
    // it, so the suffix has to match the name used there.
    sub->setObjectName(name + u"-subtitle"_s);
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    line->addWidget(new MaterialIcon(trailing, 20, AiChatColors::mutedText));
    // Icons and texts let the mouse through, so a press anywhere on the row lands on the button
    // itself. The loop has to come after everything was added, as it reaches just the children
    // present now.
    for (QWidget *inner : row->findChildren<QWidget *>())
        inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

QString behaviourSubtitle(AiVoiceTranscribeBehavior behaviour)
{
    switch (behaviour) {
    case AiVoiceTranscribeBehavior::Now:
        return AiHubTexts::behaviourNow;
    case AiVoiceTranscribeBehavior::Later:
        return AiHubTexts::behaviourLater;
    case AiVoiceTranscribeBehavior::Ask:
        break;
    }
    // Ask leaves the switch and ends here, as would a value outside the enumeration.
    return AiHubTexts::behaviourAsk;
}

} // namespace

AiHubScreen::AiHubScreen(Parts parts, bool isActive, int bottomInset, QWidget *parent)
    : QWidget(parent)
    , m_active(isActive)
    , m_bottomInset(bottomInset)
    , m_clock(parts.hub.clock)
    , m_makeTools(std::move(parts.makeTools))
    , m_pictures(parts.pictures)
    , m_urlOpener(parts.urlOpener)
    , m_siteOrigin(parts.siteOrigin)
    , m_openSupportChat(std::move(parts.openSupportChat))
{
    setObjectName(u"ai-hub-screen"_s);
    // The voice notes panel lends the hub its controller, exporter and player; the timeline draws the notes.
    auto *panel = qobject_cast<AiVoiceNotesPanel *>(parts.voiceNotes);
    // The panel fills gaps alone: a controller, exporter or player already supplied in the parts
    // is kept. This has to happen before the hub's controller is made, because that takes over
    // parts.hub with the voice controller in it.
    if (panel) {
        if (!parts.hub.voice)
            parts.hub.voice = panel->controller();
        if (!parts.voiceExporter)
            parts.voiceExporter = panel->exporter();
        if (!parts.makeVoicePlayer)
            parts.makeVoicePlayer = panel->playerFactory();
        panel->setParent(this);
        panel->handOverView();
    } else if (parts.voiceNotes) {
        // A widget of another type is still adopted, so that it is destroyed with the hub, but it
        // stays hidden and lends nothing.
        parts.voiceNotes->setParent(this);
        parts.voiceNotes->hide();
    }
    m_voiceExporter = std::move(parts.voiceExporter);
    m_chooseExportOrder = std::move(parts.chooseExportOrder);
    // The default choice is the hub's own attachment sheet. The controller keeps this function, so
    // it tests whether the hub still exists; if not, it answers with a task that yields none, the
    // same answer as a sheet closed without a choice.
    if (!parts.hub.chooseAttachment) {
        QPointer<AiHubScreen> self = this;
        parts.hub.chooseAttachment = [self]() -> QCoro::Task<std::optional<QString>> {
            if (!self)
                return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
            return self->chooseAttachment();
        };
    }
    if (!parts.hub.promptTranscription) {
        QPointer<AiHubScreen> self = this;
        // The script is read when the question is asked, so the dialog follows a switch made after
        // the hub was built.
        parts.hub.promptTranscription = [self](bool modelReady) -> QCoro::Task<std::optional<AiVoicePromptAnswer>> {
            if (!self)
                return []() -> QCoro::Task<std::optional<AiVoicePromptAnswer>> { co_return std::nullopt; }();
            return AiVoiceDialogs::askTranscription(self, modelReady, self->controller().state().useZazeScript);
        };
    }
    // parts.hub is moved away here. Everything that reads or completes it must stand above this
    // line; m_clock was taken from it in the initialiser list for that reason.
    m_controller = new AiHubController(std::move(parts.hub), this);

    // A centred column at most 900 wide.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *frame = new QWidget;
    frame->setObjectName(u"ai-hub-frame"_s);
    frame->setMaximumWidth(kMaxWidth);
    // The frame takes the room up to its limit; the sides share the rest.
    outer->addStretch(1);
    // Stretch 1 : 1000 : 1 gives the frame nearly all the width until its maximum stops it. In a
    // window 800 wide it gets about 798; with the limit at 900, a window 1400 wide leaves 500, or
    // 250 on each side.
    outer->addWidget(frame, 1000);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: the assistant, the sending line and the support chat, history and tools buttons.
    auto *header = new QWidget;
    header->setObjectName(u"ai-chat-header"_s);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(u"#ai-chat-header { background: white; border-bottom: 1px solid #DCE5DF; }"_s);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 8, 8);
    headerRow->setSpacing(10);
    headerRow->addWidget(new AiChatAvatar(36));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(new ZazeText(AiHubTexts::headerTitle, headerStyle(17, 800, AiChatColors::darkText)));
    m_subtitle = new ZazeText(AiHubTexts::headerIdle, headerStyle(12, 400, AiChatColors::mutedText));
    m_subtitle->setObjectName(u"ai-chat-header-subtitle"_s);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles, 1);
    QPointer<AiHubScreen> owner = this;
    auto *contact = headerButton(u"ai-contact-admin"_s, AiHubTexts::contactAdmin);
    auto *contactFace = new QHBoxLayout(contact);
    contactFace->setContentsMargins(4, 4, 4, 4);
    auto *supportFace = new SupportAvatar(28);
    supportFace->setAttribute(Qt::WA_TransparentForMouseEvents);
    contactFace->addWidget(supportFace);
    // The face is 28 wide with margins of 4 on both sides: 4 + 28 + 4 = 36. The button has neither
    // text nor icon, so this minimum keeps room for the face.
    contact->setMinimumSize(36, 36);
    // A slot cannot wait for a coroutine, so the task is handed to GlobalErrorHandler and the
    // click returns at once. The other buttons here work the same way.
    connect(contact, &QToolButton::clicked, this, [owner] {
        if (owner)
            GlobalErrorHandler::startGuarded(owner->openSupportChat());
    });
    headerRow->addWidget(contact);
    auto *history = headerButton(u"ai-chat-history"_s, AiHubTexts::historyTitle);
    history->setIcon(materialIconImage(MaterialIcons::history, 24, AiChatColors::darkText));
    connect(history, &QToolButton::clicked, this, [owner] {
        // The sheet frame receives a function that builds the body, not the body itself. The
        // function can run after the click has ended, so it tests the hub again and returns an
        // empty widget when the hub is gone.
        if (owner)
            GlobalErrorHandler::startGuarded(owner->openChatSheet(AiHubTexts::historyTitle,
                [owner]() -> QWidget * { return owner ? buildAiHubHistory(owner->controller()) : new QWidget; }));
    });
    headerRow->addWidget(history);
    auto *tools = headerButton(u"ai-chat-tools"_s, AiHubTexts::toolsTitle);
    tools->setIcon(materialIconImage(AiHubIcons::gridView, 24, AiChatColors::darkText));
    connect(tools, &QToolButton::clicked, this, [owner] {
        if (owner)
            GlobalErrorHandler::startGuarded(owner->openChatSheet(
                AiHubTexts::toolsTitle, [owner]() -> QWidget * { return owner ? owner->buildTools() : new QWidget; }));
    });
    headerRow->addWidget(tools);
    column->addWidget(header);

    m_progress = new QProgressBar;
    m_progress->setObjectName(u"ai-hub-progress"_s);
    // A range from 0 to 0 puts a Qt progress bar in its busy state, moving without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    column->addWidget(m_progress);

    // The timeline under the recording overlay, on the chat backdrop.
    auto *chatArea = new QWidget;
    chatArea->setObjectName(u"ai-hub-chat"_s);
    auto *stack = new QStackedLayout(chatArea);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_timeline = new AiHubTimeline(*m_controller, parts.pictures);
    QPointer<AiHubScreen> sharer = this;
    m_timeline->setVoiceNotes({parts.makeVoicePlayer, [sharer](QStringList ids, QRect anchor) {
                                   if (sharer)
                                       GlobalErrorHandler::startGuarded(
                                           sharer->shareVoiceNotes(std::move(ids), anchor));
                               }});
    stack->addWidget(m_timeline);
    // Without a voice controller no overlay is made and the timeline stands alone in the stack.
    if (AiVoiceInputController *voice = m_controller->voice()) {
        auto *overlay = new AiVoiceRecordingOverlay(voice);
        overlay->setObjectName(u"ai-voice-recording-overlay"_s);
        stack->addWidget(overlay);
        // All are shown; the current one is raised above the timeline.
        stack->setCurrentWidget(overlay);
    }
    column->addWidget(new AiChatBackdrop(chatArea), 1);
    // The pieces join the leading column now; showState() later inserts the banner at index 0,
    // which puts it above them.
    if (parts.pieces)
        m_timeline->leadingColumn()->addWidget(parts.pieces);
    // The newest turn is at the bottom.
    connect(m_controller, &AiHubController::scrollToLatest, m_timeline, &AiHubTimeline::scrollToLatest);

    AiHubComposer::Actions actions;
    QPointer<AiHubScreen> self = this;
    actions.openSettings = [self](const QString &title) {
        if (!self)
            return;
        GlobalErrorHandler::startGuarded(self->openChatSheet(
            title, [self]() -> QWidget * { return self ? buildAiHubSettings(self->controller()) : new QWidget; }));
    };
    actions.openModelSheet = [self] {
        if (!self)
            return;
        GlobalErrorHandler::startGuarded(self->openChatSheet(
            AiHubTexts::voiceInput, [] { return new AiSecretaryModelPanel(&AiSecretaryModelService::instance()); }));
    };
    actions.openVoiceContext = [self] {
        if (self)
            GlobalErrorHandler::startGuarded(self->openVoiceContext());
    };
    actions.mergeSelected = [self](QRect anchor) {
        if (self)
            GlobalErrorHandler::startGuarded(self->mergeSelectedVoiceNotes(anchor));
    };
    m_composer = new AiHubComposer(*m_controller, HapticFeedback::platform(), std::move(actions));
    column->addWidget(m_composer);

    auto *strip = new QWidget;
    strip->setObjectName(u"ai-hub-bottom-space"_s);
    strip->setFixedHeight(m_bottomInset);
    column->addWidget(strip);

    connect(m_controller, &AiHubController::changed, this, &AiHubScreen::showState);
    connect(m_controller, &AiHubController::notice, this, &AiHubScreen::showNotice);
    // The signal reports later changes, so the first state is drawn by hand. It needs the progress
    // bar, the subtitle and the timeline, all made above.
    showState();
}

AiHubScreen::~AiHubScreen()
{
    // Voice notes, playback and the services end before the widgets go.
    GlobalErrorHandler::startGuarded(AiVoiceNoteBubble::stopPlayback());
    // shareVoiceNotes() keeps this count. The exporter is passed to the coroutine by value, so the
    // coroutine's frame keeps it alive until cancel() has finished, although the hub and its own
    // reference are gone by then.
    if (m_runningExports > 0 && m_voiceExporter) {
        // The merge ends with a failure once the native side has answered; the voice controller waits for it.
        const auto cancelling
            = [](std::shared_ptr<AiVoiceAudioExporter> exporter) -> QCoro::Task<> { co_await exporter->cancel(); };
        GlobalErrorHandler::startGuarded(cancelling(m_voiceExporter));
    }
    // Its sheets go with the hub (another user's hub takes its place).
    for (const QPointer<DraggableBottomSheet> &sheet : std::as_const(m_sheets)) {
        // A sheet that was closed and destroyed earlier leaves a null pointer in the list and is
        // passed over.
        if (sheet)
            sheet->dismiss();
    }
    // The controller is a child of this widget, so Qt deletes the object later, after this
    // destructor's body; here it is told to end its work.
    m_controller->dispose();
}

void AiHubScreen::keepSheet(DraggableBottomSheet *sheet)
{
    // Entries of destroyed sheets are dropped on each addition, so the list does not grow with
    // every sheet the reader opens.
    m_sheets.removeIf([](const QPointer<DraggableBottomSheet> &kept) { return kept.isNull(); });
    m_sheets.append(sheet);
}

void AiHubScreen::start()
{
    m_controller->start();
}

void AiHubScreen::setActive(bool active)
{
    // Setting the same value again does nothing, so a repeated false does not cancel or stop
    // anything a second time.
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        // Only the voice reacts to the tab: the job poll goes on.
        m_controller->cancelVoice();
        GlobalErrorHandler::startGuarded(AiVoiceNoteBubble::stopPlayback());
    }
}

void AiHubScreen::applyScript()
{
    // The shown script comes from the settings above the hub once it is in the window; a hub taken out of the
    // window keeps its script.
    if (m_display.settings() != nullptr)
        m_controller->setUseZazeScript(m_display.useZaze());
}

bool AiHubScreen::event(QEvent *event)
{
    // The voice stops when the application leaves the foreground: the window's lifecycle, from the application's
    // wrapper above the page.
    if (event->type() == QEvent::Show) {
        // The search runs on show because the hub has its place among the page's parents by then,
        // which it need not have in the constructor. It climbs from the parent and stops at the
        // nearest listener.
        if (AiVoiceInputController *voice = m_controller->voice()) {
            for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
                if (auto *listener = qobject_cast<AppLifecycleListener *>(above)) {
                    voice->observeLifecycle(listener->watcher());
                    break;
                }
            }
        }
    }
    m_display.onEvent(event);
    // A host can switch the hub with setProperty("active", ...) without knowing this class.
    // Removing the property also sends this event; the value then reads as false and the hub
    // becomes inactive.
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "active")
        setActive(property("active").toBool());
    return QWidget::event(event);
}

void AiHubScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Another tab or a pushed page; a minimised window is no reason to stop.
    if (!event->spontaneous())
        m_controller->cancelVoice();
}

QCoro::Task<> AiHubScreen::openSupportChat()
{
    QPointer<AiHubScreen> self = this;
    // A recording in progress is cancelled before the page changes. The cancel is awaited, and the
    // hub may be gone afterwards, hence the test that follows.
    if (AiVoiceInputController *voice = m_controller->voice(); voice && voice->phase() != AiVoicePhase::Idle)
        co_await voice->cancel();
    if (!self)
        co_return;
    // A supplied opener takes precedence. Otherwise the destinations open the chat, which needs
    // the clock; with neither, nothing opens.
    if (m_openSupportChat) {
        co_await m_openSupportChat(this);
    } else if (m_clock) {
        co_await Destinations::openFrom(
            this, *m_clock, [](Destinations &destinations) { return destinations.openSupportChat(std::nullopt); });
    }
}

// Makes a fresh body on each call, reading the user's rights at that moment: the book row appears
// for those who may manage translations, the model panel for administrators. The sheet therefore
// shows a change of user once its body is built again.
QWidget *AiHubScreen::buildTools()
{
    auto *body = new QWidget;
    body->setObjectName(u"ai-chat-tools-body"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (m_makeTools)
        column->addWidget(m_makeTools(nullptr));
    AiVoiceInputController *voice = m_controller->voice();
    // Without a voice controller the row shows the Ask text and stays enabled; pressing it then
    // ends at the null test in openVoiceBehaviorPicker().
    auto *behaviour = toolRow(u"ai-voice-behavior-setting"_s, MaterialIcons::mic, AiHubTexts::behaviourTitle,
        behaviourSubtitle(voice ? voice->transcribeBehavior() : AiVoiceTranscribeBehavior::Ask),
        MaterialIcons::chevronRight);
    behaviour->setEnabled(!voice || voice->phase() == AiVoicePhase::Idle);
    if (voice) {
        // Follows the voice controller between rebuilds of the sheet.
        QPointer<QPushButton> row = behaviour;
        // The row is the connection's context, so the connection ends when the sheet's body is
        // destroyed. The raw `voice` is the sender and hence alive whenever the slot runs.
        connect(voice, &AiVoiceInputController::changed, behaviour, [row, voice] {
            if (!row)
                return;
            row->setEnabled(voice->phase() == AiVoicePhase::Idle);
            if (auto *sub = row->findChild<ZazeText *>(u"ai-voice-behavior-setting-subtitle"_s))
                sub->setText(behaviourSubtitle(voice->transcribeBehavior()));
        });
    }
    QPointer<AiHubScreen> self = this;
    connect(behaviour, &QPushButton::clicked, this, [self] {
        if (self)
            GlobalErrorHandler::startGuarded(self->openVoiceBehaviorPicker());
    });
    column->addWidget(behaviour);
    if (m_controller->canManageBookTranslations()) {
        auto *books = toolRow(u"ai-chat-books"_s, MaterialIcons::menuBook, AiBookTexts::toolTitle,
            AiBookTexts::toolSubtitle, MaterialIcons::chevronRight);
        connect(books, &QPushButton::clicked, this, [self] {
            if (self)
                GlobalErrorHandler::startGuarded(self->openBookTranslation());
        });
        column->addWidget(books);
    }
    const std::optional<UserModel> &user = m_controller->state().user;
    if (user && user->isAdmin()) {
        auto *inner = new QWidget;
        auto *panelColumn = new QVBoxLayout(inner);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        panelColumn->addWidget(new ZazeText(AiHubTexts::adminHeading, headerStyle(15, 700, AiChatColors::darkText)));
        auto *models = toolRow(u"ai-secretary-admin-models"_s, AiHubIcons::memory, AiHubTexts::adminModels,
            AiHubTexts::adminModelsSubtitle, MaterialIcons::openInNew);
        connect(models, &QPushButton::clicked, this, [self] {
            if (self)
                self->openAdminModels();
        });
        panelColumn->addWidget(models);
        column->addWidget(new AppPanel(inner));
    }
    // The banner's buttons belong to a sheet, whose life is not tied to the controller, so they
    // hold it through a QPointer and do nothing once it is gone.
    QPointer<AiHubController> controller = m_controller;
    column->addWidget(new AiHubCapabilityBanner(
        m_controller->banner(),
        [controller] {
            if (controller)
                GlobalErrorHandler::startGuarded(controller->openLogin());
        },
        [controller] {
            if (controller)
                GlobalErrorHandler::startGuarded(controller->refreshHubData());
        }));
    return body;
}

bool AiHubScreen::openAdminModels()
{
    const QUrl address(m_siteOrigin + kAdminModelsPath);
    bool opened = false;
    try {
        // The tests run from left to right and stop at the first failure, so open() is reached
        // just for a valid https address with a host. An origin starting with http: fails at the
        // scheme, and the reader gets the message instead. An exception from the opener counts as
        // a failed open.
        opened = m_urlOpener && address.isValid() && address.scheme() == u"https"_s && !address.host().isEmpty()
            && m_urlOpener->open(address);
    } catch (...) {
        opened = false;
    }
    if (!opened)
        showInfoSnackBar(this, AiHubTexts::adminModelsFailed, std::nullopt, kAdminFailureShown);
    return opened;
}

QCoro::Task<> AiHubScreen::openVoiceBehaviorPicker()
{
    QPointer<AiHubScreen> self = this;
    QPointer<AiVoiceInputController> voice = m_controller->voice();
    if (!voice)
        co_return;
    co_await voice->initializeNotes();
    // While the notes were loading the hub or the voice controller may have gone, or a recording
    // may have begun; the picker opens in none of these cases.
    if (!self || !voice || voice->phase() != AiVoicePhase::Idle)
        co_return;
    const std::optional<AiVoiceTranscribeBehavior> chosen = co_await AiVoiceDialogs::chooseBehaviour(
        this, voice->transcribeBehavior(), m_controller->state().useZazeScript);
    // Closing the picker without a choice gives none and leaves the behaviour as it was. The
    // controller is tested again because the dialog can stay open for any length of time.
    if (chosen && self && voice)
        co_await voice->setTranscribeBehavior(*chosen);
}

QCoro::Task<> AiHubScreen::openVoiceContext()
{
    QPointer<AiHubScreen> self = this;
    QPointer<AiVoiceInputController> voice = m_controller->voice();
    if (!voice)
        co_return;
    // The notes are initialised first, and the context is read afterwards for the dialog's
    // starting text.
    co_await voice->initializeNotes();
    if (!self || !voice || voice->phase() != AiVoicePhase::Idle)
        co_return;
    auto *dialog = new AiVoiceContextDialog(
        voice->contextPrompt(),
        [voice](QString text) -> QCoro::Task<bool> {
            // Runs when the dialog saves, possibly after the voice controller has gone; false then
            // tells the dialog that nothing was stored.
            if (!voice)
                co_return false;
            co_return co_await voice->setTranscriptionContext(std::move(text));
        },
        m_controller->state().useZazeScript, this);
    // open() returns at once and this coroutine ends with the dialog still on screen, so the
    // dialog has to delete itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void AiHubScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_composer->setCompact(isCompact());
}

// Cancels a running recording, then shows the body in a sheet over the whole window. Title and
// body are taken by value because the cancel can suspend the coroutine, and references to the
// caller's objects might no longer hold afterwards.
QCoro::Task<> AiHubScreen::openChatSheet(QString title, std::function<QWidget *()> body)
{
    QPointer<AiHubScreen> self = this;
    if (AiVoiceInputController *voice = m_controller->voice(); voice && voice->phase() != AiVoicePhase::Idle)
        co_await voice->cancel();
    if (!self)
        co_return;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    auto *frame = new AiHubSheetFrame(*m_controller, title, std::move(body));
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(frame, 0, Qt::AlignHCenter);
    // The frame gets the window's width less 16, up to its own limit: a window 400 wide gives 384
    // if the limit allows it. The inner max() keeps a window narrower than 16 from giving a
    // negative width.
    frame->setMinimumWidth(std::min(AiHubSheetFrame::kMaxWidth, std::max(0, window()->width() - 16)));
    QPointer<DraggableBottomSheet> sheet = new DraggableBottomSheet(window(), holder, {0.3, 0.8, 0.8});
    m_openSheet = sheet;
    keepSheet(sheet);
    // The sheet is the context of this connection and of the navigator's below, so both end with
    // it.
    connect(frame, &AiHubSheetFrame::closeRequested, sheet, [sheet] {
        if (sheet)
            sheet->dismiss();
    });
    // A page opened from the sheet (the secretary, the dubbing page) comes above the hub: the sheet goes.
    if (Navigator *navigator = Navigator::of(this)) {
        connect(navigator, &QStackedWidget::currentChanged, sheet, [sheet] {
            if (sheet)
                sheet->dismiss();
        });
    }
    // Done once shown: nothing waits for the sheet to close, and a wait for it would be lost with the window, which
    // takes the sheet with it at exit.
}

void AiHubScreen::showState()
{
    const AiHubState &state = m_controller->state();
    m_progress->setVisible(state.loadingInitial || state.refreshingHub);
    m_subtitle->setText(state.sending ? AiHubTexts::headerSending : AiHubTexts::headerIdle);
    const AiHubBanner shown = m_controller->banner();
    // On the first call m_banner is null, so a banner is made whatever m_shownBanner holds. Later
    // calls replace it when its kind changes, which spares a rebuild on every other change of
    // state.
    if (m_banner && m_shownBanner == shown)
        return;
    m_shownBanner = shown;
    QPointer<AiHubController> controller = m_controller;
    auto *banner = new AiHubCapabilityBanner(
        shown,
        [controller] {
            if (controller)
                GlobalErrorHandler::startGuarded(controller->openLogin());
        },
        [controller] {
            if (controller)
                GlobalErrorHandler::startGuarded(controller->refreshHubData());
        });
    if (m_banner) {
        // replaceWidget() hands back the layout item of the old banner, and the caller has to
        // delete it. That frees the item but not the banner widget.
        delete m_timeline->leadingColumn()->replaceWidget(m_banner, banner);
        // The change may have been started by the old banner's own button, whose click can still
        // be running. It is therefore hidden now and destroyed once control is back in the event
        // loop.
        m_banner->hide();
        m_banner->deleteLater();
    } else {
        m_timeline->leadingColumn()->insertWidget(0, banner);
    }
    m_banner = banner;
}

void AiHubScreen::showNotice(const QString &text, bool isError)
{
    if (isError)
        showErrorSnackBar(this, text);
    else
        showInfoSnackBar(this, text);
}

QCoro::Task<> AiHubScreen::mergeSelectedVoiceNotes(QRect anchor)
{
    QPointer<AiHubScreen> self = this;
    // A raw pointer is enough here, because `voice` is not used after the first wait.
    AiVoiceInputController *voice = m_controller->voice();
    if (!voice || voice->phase() != AiVoicePhase::Idle)
        co_return;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    const QStringList selected = m_controller->selectedVoiceNotesInOrder();
    QList<AiVoiceNote> notes;
    // The loop follows the order of the voice controller's notes, not that of the selection: with
    // the third and the first note selected, the list holds the first, then the third. The reader
    // can rearrange it in the next step.
    for (const AiVoiceNote &note : voice->notes()) {
        if (selected.contains(note.id))
            notes << note;
    }
    QCoro::Task<std::optional<QList<AiVoiceNote>>> choosing
        = m_chooseExportOrder ? m_chooseExportOrder(notes) : chooseVoiceExportOrder(this, notes);
    const std::optional<QList<AiVoiceNote>> ordered = co_await std::move(choosing);
    // No order means the reader backed out, and nothing is exported.
    if (!ordered || !self)
        co_return;
    QStringList ids;
    for (const AiVoiceNote &note : *ordered)
        ids << note.id;
    co_await shareVoiceNotes(ids, anchor);
}

QCoro::Task<> AiHubScreen::shareVoiceNotes(QStringList ids, QRect anchor)
{
    QPointer<AiHubScreen> self = this;
    QPointer<AiVoiceInputController> voice = m_controller->voice();
    // Playback ends before the export starts. Both the hub and the voice controller are tested
    // after the wait.
    co_await AiVoiceNoteBubble::stopPlayback();
    if (!self || !voice)
        co_return;
    // This local reference keeps the exporter alive through the export even if the hub is
    // destroyed and drops its own.
    const std::shared_ptr<AiVoiceAudioExporter> exporter = m_voiceExporter;
    // Raised before exportNotes() is called, because a QCoro task starts running at once and the
    // destructor uses the count to decide whether there is an export to cancel.
    ++m_runningExports;
    QCoro::Task<bool> exporting
        = voice->exportNotes(std::move(ids), [self, exporter, anchor](QList<AiVoiceNote> notes) -> QCoro::Task<> {
              // With no exporter the exception ends the job inside exportNotes(), before a null
              // pointer could be used.
              if (!exporter)
                  throw std::runtime_error("no exporter");
              const AiVoiceExportFile file = co_await exporter->prepare(std::move(notes));
              // Preparing the file can take a while. If the hub went away meanwhile, the file is
              // not offered for sharing.
              if (self)
                  co_await exporter->share(file, anchor);
          });
    co_await std::move(exporting);
    // The count is a member of the hub, so it is touched just while the hub exists.
    if (self)
        --m_runningExports;
}

QCoro::Task<std::optional<QString>> AiHubScreen::chooseAttachment()
{
    auto *choices = new AiChatAttachmentSheet;
    QPointer<DraggableBottomSheet> sheet = new DraggableBottomSheet(window(), choices, {0.3, 0.4, 0.6});
    keepSheet(sheet);
    // The slot and this coroutine share the choice. It starts as none, so a sheet dismissed
    // without a pick returns none. The slot stores the id before it dismisses the sheet, since
    // closing is what ends the wait below.
    auto choice = std::make_shared<std::optional<QString>>();
    connect(choices, &AiChatAttachmentSheet::chosen, sheet, [sheet, choice](const QString &id) {
        *choice = id;
        if (sheet)
            sheet->dismiss();
    });
    co_await DraggableBottomSheet::untilClosed(sheet);
    // Only the local choice is read after the wait, so this line holds even if the hub was
    // destroyed together with the sheet.
    co_return *choice;
}
