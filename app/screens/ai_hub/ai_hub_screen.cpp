#include "app/screens/ai_hub/ai_hub_screen.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/models/segments/text_style.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/ai_hub/ai_chat_attachment_sheet.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_capability_banner.h"
#include "app/widgets/kit/ai_chat_backdrop.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/secretary/ai_voice_note_bubble.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

AiHubScreen::AiHubScreen(Parts parts, bool isActive, int bottomInset, QWidget *parent)
    : QWidget(parent)
    , m_active(isActive)
    , m_bottomInset(bottomInset)
{
    setObjectName(u"ai-hub-screen"_s);
    if (!parts.hub.voice) {
        if (auto *panel = qobject_cast<AiVoiceNotesPanel *>(parts.voiceNotes))
            parts.hub.voice = panel->controller();
    }
    if (!parts.hub.chooseAttachment) {
        QPointer<AiHubScreen> self = this;
        parts.hub.chooseAttachment = [self]() -> QCoro::Task<std::optional<QString>> {
            if (!self)
                return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
            return self->chooseAttachment();
        };
    }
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
    outer->addWidget(frame, 1000);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_progress = new QProgressBar;
    m_progress->setObjectName(u"ai-hub-progress"_s);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    column->addWidget(m_progress);

    // The chat area is placed first, so that the texts made inside it find the settings above the hub.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"ai-hub-timeline"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    column->addWidget(new AiChatBackdrop(scroll), 1);
    auto *content = new QWidget;
    content->setObjectName(u"ai-hub-chat"_s);
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_chat = new QVBoxLayout(content);
    m_chat->setContentsMargins(12, 12, 12, 12);
    m_chat->setSpacing(12);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    if (parts.pieces)
        m_chat->addWidget(parts.pieces);
    if (parts.voiceNotes)
        m_chat->addWidget(parts.voiceNotes);
    TextStyle lineStyle;
    lineStyle.fontSize = 13;
    lineStyle.color = AiChatColors::mutedText;
    auto *coming = new ZazeText(AiHubTexts::chatComing, lineStyle, content);
    coming->setObjectName(u"ai-hub-chat-coming"_s);
    m_chat->addWidget(coming);
    m_chat->addStretch(1);

    auto *strip = new QWidget;
    strip->setObjectName(u"ai-hub-bottom-space"_s);
    strip->setFixedHeight(m_bottomInset);
    column->addWidget(strip);

    connect(m_controller, &AiHubController::changed, this, &AiHubScreen::showState);
    connect(m_controller, &AiHubController::notice, this, &AiHubScreen::showNotice);
    showState();
}

AiHubScreen::~AiHubScreen()
{
    // Voice notes, playback and the services end before the widgets go.
    GlobalErrorHandler::startGuarded(AiVoiceNoteBubble::stopPlayback());
    m_controller->dispose();
}

void AiHubScreen::start()
{
    m_controller->start();
}

void AiHubScreen::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        // Only the voice reacts to the tab: the job poll goes on.
        m_controller->cancelVoice();
        GlobalErrorHandler::startGuarded(AiVoiceNoteBubble::stopPlayback());
    }
}

bool AiHubScreen::event(QEvent *event)
{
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

void AiHubScreen::showState()
{
    const AiHubState &state = m_controller->state();
    m_progress->setVisible(state.loadingInitial || state.refreshingHub);
    const AiHubBanner shown = m_controller->banner();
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
        m_chat->replaceWidget(m_banner, banner);
        m_banner->hide();
        m_banner->deleteLater();
    } else {
        m_chat->insertWidget(0, banner);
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

QCoro::Task<std::optional<QString>> AiHubScreen::chooseAttachment()
{
    auto *choices = new AiChatAttachmentSheet;
    QPointer<DraggableBottomSheet> sheet = new DraggableBottomSheet(window(), choices, {0.3, 0.4, 0.6});
    auto choice = std::make_shared<std::optional<QString>>();
    connect(choices, &AiChatAttachmentSheet::chosen, sheet, [sheet, choice](const QString &id) {
        *choice = id;
        if (sheet)
            sheet->dismiss();
    });
    co_await qCoro(sheet.data(), &DraggableBottomSheet::closed);
    co_return *choice;
}
