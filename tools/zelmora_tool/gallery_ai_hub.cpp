/*
 * Builds pieces of the AI hub from made-up state, so that they can be drawn with no account or
 * server behind them. A piece that needs state gets a controller first, its fields are written
 * through updateState, and the real widget is then built on that controller. Such controllers are
 * handed a widget of the same picture as their owner, while banner() uses a short-lived one and
 * passes on just what its banner() returns. Pictures with voice notes run on the clock of
 * galleryVoiceNotes, the others on one shared system clock. The remaining builders lay out widgets
 * from fixed texts alone.
 */
#include "gallery_ai_hub.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/desktop/no_haptic_feedback.h"
#include "app/platform/players/silent_audio_player.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/ai_hub/ai_hub_screen.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_chat_attachment_sheet.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_capability_banner.h"
#include "app/widgets/ai_hub/ai_hub_composer.h"
#include "app/widgets/ai_hub/ai_hub_sheets.h"
#include "app/widgets/ai_hub/ai_hub_timeline.h"
#include "app/widgets/ai_hub/ai_voice_dialogs.h"
#include "app/widgets/kit/ai_chat_backdrop.h"
#include "app/widgets/kit/ai_chat_bubble.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "gallery_voice_notes.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace galleryAiHub {

namespace {

// Controllers are given the clock as a plain pointer, so it is a function static that outlives
// whichever widget owns them.
Clock &pictureClock()
{
    static SystemClock clock;
    return clock;
}

// Used and remaining counts add up to the limits: 3 + 17 = 20 texts and 1 + 4 = 5 images. Keep
// them in step when one changes. The tier is the sole difference between callers here; isUnlimited
// has to be set separately, as the admin fixtures do.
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

// The text comes back without a parent, so the caller has to place it in a widget.
ZazeText *body(const QString &text)
{
    TextStyle style;
    style.fontSize = 14;
    style.color = AiChatColors::darkText;
    return new ZazeText(text, style);
}

// A hub that looks loaded, with a registered user's capability. The owner has to live as long as
// the widgets built on the hub, which is why callers pass the holder or content widget of the same
// picture. Callers add their own changes with a second updateState.
AiHubController *fixtureHub(QObject *owner, AiVoiceInputController *voice = nullptr)
{
    AiHubController::Dependencies deps;
    // With voice notes the hub must share the notes' clock, so that both agree on what "now" and
    // "today" are.
    deps.clock = voice ? &galleryVoiceNotes::clock() : &pictureClock();
    deps.voice = voice;
    auto *hub = new AiHubController(std::move(deps), owner);
    hub->updateState([](AiHubState &state) {
        // Both flags are cleared by hand because no load runs here that would end and clear them.
        state.loadingInitial = false;
        state.refreshingHub = false;
        state.capability = capability(u"registered"_s);
        // Languages are added here and not in capability(), so the banner and tools fixtures,
        // which call that directly, carry none.
        state.capability->translationLanguages
            = {{u"kk"_s, u"Қазақша"_s}, {u"en"_s, u"Ағылшынша"_s}, {u"ru"_s, u"Орысша"_s}};
    });
    return hub;
}

// The day is a day of March 2025 at 09:00 UTC, so day 4 gives 2025-03-04 09:00. Result text, error
// and image address stay unset; callers that need them fill them in on the returned job.
AiAssistantTextJob fixtureJob(const QString &id, const QString &type, const QString &status, int progress, int day)
{
    AiAssistantTextJob job;
    job.id = id;
    job.operationType = type;
    job.status = status;
    job.progress = progress;
    // Just "completed" gets the finished text. Queued and failed jobs carry the same in-progress
    // step as a processing one.
    job.currentStep = status == u"completed"_s ? u"Аяқталды"_s : u"Мәтін өңделуде"_s;
    job.createdAtUtc = QDateTime(QDate(2025, 3, day), QTime(9, 0), Qt::UTC);
    return job;
}

// Takes the content into its layout, which makes the panel its parent. The returned panel
// therefore owns everything shown on it.
QWidget *sheetPanel(QWidget *content)
{
    auto *panel = new QWidget;
    panel->setObjectName(u"gallery-ai-sheet"_s);
    // A plain QWidget needs this attribute to be sure of painting its style sheet background. The
    // selector goes by object name, so the white fill and the rounding don't spread to child
    // widgets.
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(u"#gallery-ai-sheet { background: white; border-radius: 24px; }"_s);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 12, 0, 0);
    column->addWidget(content);
    return panel;
}

} // namespace

// The hub and its voice notes both belong to the holder, so one delete of the returned widget ends
// them all. The state is complete before the composer is made, and compactness is set on the
// widget because it is no part of the hub's state.
QWidget *composer(Composer form)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    AiHubController *hub = fixtureHub(holder, galleryVoiceNotes::controllerWithNotes(holder));
    hub->updateState([form](AiHubState &state) {
        state.articleInput = u"Абай Құнанбайұлының өлеңдері туралы қысқа мақала жазып берші"_s;
        if (form == Composer::Selection) {
            state.voiceSelectionMode = true;
            // These ids must belong to notes that controllerWithNotes supplies, otherwise the
            // selection points at nothing.
            state.selectedVoiceNoteIds = {u"note-spoken"_s, u"note-queued"_s};
        } else {
            // Set by hand: the typed text is far shorter than 500 characters and would not cause
            // this error. The number follows textMaxCharacters in capability().
            state.articleError = u"Мәтін көлемі 500 таңбадан аспауы керек"_s;
        }
    });
    // Static because the composer is handed this object without owning it and lives on after the
    // call.
    static NoHapticFeedback haptics;
    auto *made = new AiHubComposer(*hub, haptics, {});
    const bool compact = form == Composer::Compact;
    made->setCompact(compact);
    column->addWidget(made);
    return holder;
}

// Each case prepares the state, a title and a function that builds the sheet's content; the frame
// at the end receives all three. The lambdas capture bare pointers, which stay valid because the
// hub and the screen are children of the same holder as the frame. The local body hides the text
// helper of that name.
QWidget *sheet(Sheet which)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The two tools cases replace this hub with their screen's own, and this one then stays unused
    // under the holder.
    AiHubController *hub = fixtureHub(holder);
    QString title;
    std::function<QWidget *()> body;
    switch (which) {
    case Sheet::ImageSettings:
        // The settings builder is the same for images and translation, so the mode chosen here is
        // what tells the two sheets apart.
        hub->chooseChatMode(u"image"_s);
        title = u"Сурет баптаулары"_s;
        body = [hub] { return buildAiHubSettings(*hub); };
        break;
    case Sheet::TranslationSettings:
        hub->chooseChatMode(u"translate"_s);
        title = u"Аударма тілі"_s;
        body = [hub] { return buildAiHubSettings(*hub); };
        break;
    case Sheet::History:
        // One job for each of four statuses, dated so that the kinds interleave: newest first they
        // run i1 (day 6), a1 (5), t1 (4), a2 (3).
        hub->updateState([](AiHubState &state) {
            state.articleJobs = {fixtureJob(u"a1"_s, u"article"_s, u"processing"_s, 40, 5),
                fixtureJob(u"a2"_s, u"article"_s, u"completed"_s, 100, 3)};
            state.translationJobs = {fixtureJob(u"t1"_s, u"translate"_s, u"failed"_s, 20, 4)};
            state.imageJobs = {fixtureJob(u"i1"_s, u"image"_s, u"queued"_s, 0, 6)};
        });
        title = u"Чат тарихы"_s;
        body = [hub] { return buildAiHubHistory(*hub); };
        break;
    case Sheet::ToolsGuest:
    case Sheet::ToolsAdmin: {
        // buildTools belongs to the screen, so a whole screen is needed just to build this
        // content.
        AiHubScreen::Parts parts;
        parts.hub.clock = &pictureClock();
        auto *screen = new AiHubScreen(std::move(parts), false, 0, holder);
        // The screen is a child of the holder outside its layout. Without an explicit hide it
        // would appear together with the holder, on top of the sheet.
        screen->hide();
        AiHubController *own = &screen->controller();
        const bool admin = which == Sheet::ToolsAdmin;
        // This controller did not come from fixtureHub, so its loading flags have to be cleared
        // here as well.
        own->updateState([admin](AiHubState &state) {
            state.loadingInitial = false;
            state.refreshingHub = false;
            state.capability = capability(admin ? u"admin"_s : u"guest"_s);
            state.capability->isUnlimited = admin;
            // An admin needs the tier, the unlimited flag and a user with the role together; the
            // guest gets no user at all.
            if (admin) {
                UserModel user;
                user.id = u"admin-1"_s;
                user.roles = {u"admin"_s};
                state.user = user;
            }
        });
        title = u"Құралдар"_s;
        // The frame must be given the controller that the tools content works on, not the fixture
        // hub made above.
        hub = own;
        body = [screen] { return screen->buildTools(); };
        break;
    }
    }
    column->addWidget(sheetPanel(new AiHubSheetFrame(*hub, title, body)));
    return holder;
}

// Places turns relative to the notes' clock: two jobs yesterday, an image an hour ago, a script
// turn half an hour ago and the pending turn now. The article alone keeps the fixed 5 March 2025
// from fixtureJob.
QWidget *timeline()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    AiHubController *hub = fixtureHub(content, galleryVoiceNotes::controllerWithNotes(content, 40));
    const QDateTime today = galleryVoiceNotes::clock().nowLocal();
    // Times are worked out in local time, so that "yesterday" is a local day, and converted to UTC
    // for the state.
    const auto at = [](QDateTime time) { return std::optional<QDateTime>(time.toUTC()); };
    hub->updateState([&](AiHubState &state) {
        AiAssistantTextJob article = fixtureJob(u"a1"_s, u"article"_s, u"completed"_s, 100, 5);
        article.resultText = u"Абай Құнанбайұлы — қазақтың ұлы ақыны, ағартушысы."_s;
        AiAssistantTextJob translation = fixtureJob(u"t1"_s, u"translate"_s, u"processing"_s, 45, 5);
        translation.createdAtUtc = at(today.addDays(-1));
        AiAssistantTextJob failed = fixtureJob(u"t2"_s, u"translate"_s, u"failed"_s, 10, 5);
        // Sixty seconds after the other translation, which gives the two a definite order within
        // the day.
        failed.createdAtUtc = at(today.addDays(-1).addSecs(60));
        failed.error = u"Сервер уақытша қолжетімсіз"_s;
        AiAssistantTextJob image = fixtureJob(u"i1"_s, u"image"_s, u"completed"_s, 100, 5);
        image.createdAtUtc = at(today.addSecs(-3600));
        image.imageUrl = u"https://cdn.example/picture.png"_s;
        state.articleJobs = {article};
        state.translationJobs = {translation, failed};
        state.imageJobs = {image};
        // The key must equal the job's id, since that is what joins the user's prompt to the
        // article's answer. The other jobs have no stored prompt.
        state.promptTurnsByJobId.insert(u"a1"_s, {.id = u"local-1"_s, .kind = u"article"_s,
            .prompt = u"Абай туралы қысқа мақала жазып берші"_s});
        // This turn carries its own reply and has no job behind it.
        state.localTurns = {{.id = u"local-2"_s, .kind = u"script"_s, .prompt = u"сәлем әлем"_s,
            .createdAt = at(today.addSecs(-1800)), .reply = u"سالەم الەم"_s}};
        state.pendingTurn = AiChatTurn {.id = u"local-3"_s, .kind = u"article"_s,
            .prompt = u"Наурыз мейрамы туралы жаз"_s, .createdAt = at(today)};
        // Goes with the pending turn, which has a prompt but no reply yet.
        state.sending = true;
    });
    auto *made = new AiHubTimeline(*hub, nullptr);
    made->setVoiceNotes({SilentAudioPlayer::factory(galleryVoiceNotes::clock()), {}});
    column->addWidget(made, 1);
    return new AiChatBackdrop(content);
}

// The prompts write their answers into shared optionals of which no copy is kept here, so a choice
// made in the picture leads nowhere. The context dialog's callback likewise accepts any text.
QWidget *voiceDialog(VoiceDialog which)
{
    QDialog *dialog = nullptr;
    switch (which) {
    case VoiceDialog::PromptFirstDownload:
        dialog = AiVoiceDialogs::buildTranscriptionPrompt(
            nullptr, false, false, std::make_shared<std::optional<AiVoicePromptAnswer>>());
        break;
    case VoiceDialog::Behaviour:
        dialog = AiVoiceDialogs::buildBehaviourPicker(nullptr, AiVoiceTranscribeBehavior::Later, false,
            std::make_shared<std::optional<AiVoiceTranscribeBehavior>>());
        break;
    case VoiceDialog::Context:
        dialog = new AiVoiceContextDialog(
            u"Абай, қара сөз, алгоритм"_s, [](QString) -> QCoro::Task<bool> { co_return true; }, false);
        break;
    }
    // Drawn as a panel of the picture.
    dialog->setWindowFlags(Qt::Widget);
    // The panel owns the dialog from here on, so closing it must not delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return sheetPanel(dialog);
}

// The controller ends with this call and serves just to turn the state into what the banner widget
// takes. Both callbacks are empty, so pressing the banner's controls has no effect.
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
            // The capability stays empty although loading is over.
            break;
        case Banner::Guest:
            hub.capability = capability(u"guest"_s);
            break;
        case Banner::Registered:
            hub.capability = capability(u"registered"_s);
            break;
        case Banner::Unlimited:
            hub.capability = capability(u"admin"_s);
            // The 3 of 20 and 1 of 5 counts are still filled in, so the flag alone marks the
            // limits as not applying.
            hub.capability->isUnlimited = true;
            break;
        case Banner::ResetTime:
            hub.capability = capability(u"registered"_s);
            // The time is in UTC: at UTC+5 it is already 02:00 on 4 March. The refresh flag is
            // raised again below, so this case also has a refresh running over a known capability.
            hub.capability->usage.resetAtUtc = QDateTime(QDate(2025, 3, 3), QTime(21, 0), Qt::UTC);
            hub.refreshingHub = true;
            break;
        }
    });
    return new AiHubCapabilityBanner(controller.banner(), [] {}, [] {});
}

// Repeats the look that sheetPanel gives its panel, so a change of style has to be made in both
// places.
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
    // The stretch takes up the spare width and keeps the avatars at the left.
    avatars->addStretch(1);
    column->addLayout(avatars);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(new AiChatActionChip(u"Мақала"_s, MaterialIcons::article, [] {}, true));
    flow->addWidget(new AiChatActionChip(u"Аударма"_s, MaterialIcons::publicGlobe, [] {}, false));
    // A null callback in place of an empty one: this chip has nothing to call.
    flow->addWidget(new AiChatActionChip(u"Сурет"_s, MaterialIcons::image, nullptr, false));
    column->addWidget(chips);
    column->addWidget(new AiChatDateLabel(u"Бүгін"_s));
    auto *pills = new QWidget;
    auto *pillFlow = new FlowLayout(8, pills);
    pillFlow->setContentsMargins(0, 0, 0, 0);
    // The figures are written out and have to be kept equal to those in capability().
    pillFlow->addWidget(new QuotaPill(MaterialIcons::textFields, u"Мәтін: 3/20"_s));
    pillFlow->addWidget(new QuotaPill(MaterialIcons::image, u"Сурет: 1/5"_s));
    column->addWidget(pills);
    return panel;
}

// The first bubble is the user's and has no extra widget; the second is the answer and gets a
// small time text as well.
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
    // Spare height goes below the bubbles, which keeps them together at the top.
    column->addStretch(1);
    return new AiChatBackdrop(content);
}

// The screen is made directly on the page and is itself the result, with no holder between. Its
// capability is left unset; just the loading flags are cleared, after construction, so that the
// tab shows its opened form.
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
