#include "gallery_ai_hub.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/models/segments/text_style.h"
#include "app/platform/system_clock.h"
#include "app/screens/ai_hub/ai_hub_screen.h"
#include "app/theme/material_icons.h"
#include "app/widgets/ai_hub/ai_chat_attachment_sheet.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_capability_banner.h"
#include "app/widgets/kit/ai_chat_backdrop.h"
#include "app/widgets/kit/ai_chat_bubble.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace galleryAiHub {

namespace {

Clock &pictureClock()
{
    static SystemClock clock;
    return clock;
}

AiAssistantCapability capability(const QString &tier)
{
    AiAssistantCapability shown;
    shown.tier = tier;
    shown.limits.textDailyLimit = 20;
    shown.limits.textMaxCharacters = 500;
    shown.limits.imageDailyLimit = 5;
    shown.limits.imageMaxDimensionPx = 1024;
    shown.usage.textUsedToday = 3;
    shown.usage.textRemainingToday = 17;
    shown.usage.imageUsedToday = 1;
    shown.usage.imageRemainingToday = 4;
    return shown;
}

ZazeText *body(const QString &text)
{
    TextStyle style;
    style.fontSize = 14;
    style.color = AiChatColors::darkText;
    return new ZazeText(text, style);
}

} // namespace

QWidget *banner(Banner state)
{
    AiHubController::Dependencies deps;
    deps.clock = &pictureClock();
    AiHubController controller(std::move(deps));
    controller.updateState([state](AiHubState &hub) {
        hub.loadingInitial = false;
        hub.refreshingHub = false;
        switch (state) {
        case Banner::NoCapability:
            break;
        case Banner::Guest:
            hub.capability = capability(u"guest"_s);
            break;
        case Banner::Registered:
            hub.capability = capability(u"registered"_s);
            break;
        case Banner::Unlimited:
            hub.capability = capability(u"admin"_s);
            hub.capability->isUnlimited = true;
            break;
        case Banner::ResetTime:
            hub.capability = capability(u"registered"_s);
            hub.capability->usage.resetAtUtc = QDateTime(QDate(2025, 3, 3), QTime(21, 0), Qt::UTC);
            hub.refreshingHub = true;
            break;
        }
    });
    return new AiHubCapabilityBanner(controller.banner(), [] {}, [] {});
}

QWidget *attachmentSheet()
{
    auto *panel = new QWidget;
    panel->setObjectName(u"gallery-ai-sheet"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(u"#gallery-ai-sheet { background: white; border-radius: 24px; }"_s);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 12, 0, 0);
    column->addWidget(new AiChatAttachmentSheet);
    return panel;
}

QWidget *chatPieces()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(14);
    auto *avatars = new QHBoxLayout;
    avatars->addWidget(new AiChatAvatar(28));
    avatars->addWidget(new AiChatAvatar(40));
    avatars->addWidget(new AiChatAvatar(56));
    avatars->addStretch(1);
    column->addLayout(avatars);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(new AiChatActionChip(u"Мақала"_s, MaterialIcons::article, [] {}, true));
    flow->addWidget(new AiChatActionChip(u"Аударма"_s, MaterialIcons::publicGlobe, [] {}, false));
    flow->addWidget(new AiChatActionChip(u"Сурет"_s, MaterialIcons::image, nullptr, false));
    column->addWidget(chips);
    column->addWidget(new AiChatDateLabel(u"Бүгін"_s));
    auto *pills = new QWidget;
    auto *pillFlow = new FlowLayout(8, pills);
    pillFlow->setContentsMargins(0, 0, 0, 0);
    pillFlow->addWidget(new QuotaPill(MaterialIcons::textFields, u"Мәтін: 3/20"_s));
    pillFlow->addWidget(new QuotaPill(MaterialIcons::image, u"Сурет: 1/5"_s));
    column->addWidget(pills);
    return panel;
}

QWidget *chatBubbles()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addWidget(new AiChatDateLabel(u"Бүгін"_s));
    column->addWidget(new AiChatBubble(body(u"Абай туралы қысқа мақала жазып берші."_s), true));
    TextStyle small;
    small.fontSize = 11;
    small.color = AiChatColors::mutedText;
    column->addWidget(new AiChatBubble(
        body(u"Абай Құнанбайұлы — қазақтың ақыны, ағартушысы және қазақ жазба әдебиетінің негізін қалаушы."_s), false,
        new ZazeText(u"09:21"_s, small)));
    column->addStretch(1);
    return new AiChatBackdrop(content);
}

QWidget *screen(QWidget *page)
{
    AiHubScreen::Parts parts;
    parts.hub.clock = &pictureClock();
    auto *hub = new AiHubScreen(std::move(parts), true, 110, page);
    hub->controller().updateState([](AiHubState &state) {
        state.loadingInitial = false;
        state.refreshingHub = false;
    });
    return hub;
}

} // namespace galleryAiHub
