/*
 * Drives the chat composer together with a real hub controller: text, keys and clicks go into the
 * widgets, and the results are read from the hub state and from the labels and accessible names.
 * The hub is never started, so the fixture clears its loading flags and the tests write capability
 * and mode into the state themselves. A fake clock and a fake voice controller stand behind both,
 * which lets tasks be run to their end inside a test. Widgets that the composer or a sheet
 * replaces go away by deferred delete, so some lookups flush those events first.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/platform/desktop/no_haptic_feedback.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/ai_hub/ai_hub_composer.h"
#include "app/widgets/ai_hub/ai_hub_sheets.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_composer_test {
namespace {

// Sends press and release synchronously, so the hub state can be checked on the next line. Return
// carries the text "\r" as a real key press does; other keys carry none.
void key(QWidget *target, Qt::Key which, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, which, modifiers, which == Qt::Key_Return ? u"\r"_s : QString());
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, which, modifiers);
    QApplication::sendEvent(target, &release);
}

void click(QWidget *target)
{
    const QPointF at = QRectF(target->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(target, &press);
    // On release the button that changed is the left one, while the set of buttons still held is
    // already empty.
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(target, &release);
}

// An empty optional means the server reported no number, which is not the same as 0: the send
// button shows "∞" for the first and "0" for the second.
AiAssistantCapability capability(std::optional<qint64> textLeft, std::optional<qint64> imageLeft,
    std::optional<qint64> maxCharacters = std::nullopt, std::optional<qint64> maxImage = std::nullopt)
{
    AiAssistantCapability made;
    made.tier = u"registered"_s;
    made.usage.textRemainingToday = textLeft;
    made.usage.imageRemainingToday = imageLeft;
    made.limits.textMaxCharacters = maxCharacters;
    made.limits.imageMaxDimensionPx = maxImage;
    made.translationLanguages = {{u"kk"_s, u"Қазақша"_s}, {u"en"_s, u"Ағылшынша"_s}};
    return made;
}

// A composer over a hub that was never started (no server), with a fake voice controller.
class AiHubComposerTest : public testing::Test {
protected:
    AiHubComposerTest()
    {
        // The voice controller comes first because the hub receives it as a raw pointer.
        voice = voiceInput.make();
        AiHubController::Dependencies deps;
        deps.clock = &clock;
        deps.services = std::make_shared<AiHubServices>();
        // The stub answers with the same word for any input, so a test can tell a converted reply
        // from the text that was typed.
        deps.services->convertToKazakh = [](QString) -> QCoro::Task<QString> { co_return u"қазақша"_s; };
        deps.voice = voice.get();
        hub = std::make_unique<AiHubController>(std::move(deps));
        // Nothing will load here, so the flags that a started hub would clear are cleared by hand.
        hub->updateState([](AiHubState &state) {
            state.loadingInitial = false;
            state.refreshingHub = false;
        });
        composer = std::make_unique<AiHubComposer>(*hub, haptics, AiHubComposer::Actions {});
        composer->resize(480, 300);
        composer->show();
    }
    ~AiHubComposerTest() override
    {
        // Users go before what they use: the composer refers to the hub, and the hub points to the
        // voice controller. The clock runs out last, while it is still alive as a member.
        composer.reset();
        hub.reset();
        voice.reset();
        clock.runOut();
    }

    // Goes through updateState() rather than touching the state directly, so the composer is told
    // of the change as in real use.
    void setCapability(std::optional<AiAssistantCapability> given)
    {
        hub->updateState([&](AiHubState &state) { state.capability = given; });
    }
    QString requests() const
    {
        return composer->findChild<ZazeText *>(u"ai-chat-requests-remaining"_s)->sourceText();
    }
    // Returns null when the line is hidden. isVisibleTo() asks whether it would show inside the
    // composer, so the answer does not depend on the window itself being on screen.
    const ZazeText *characters() const
    {
        const auto *line = composer->findChild<ZazeText *>(u"ai-chat-characters-remaining"_s);
        return line->isVisibleTo(composer.get()) ? line : nullptr;
    }
    // Inserts at the cursor as one edit, so it behaves like a paste and not like single key
    // presses.
    void type(const QString &text) { composer->input()->insertPlainText(text); }

    // Order matters: the voice input takes the clock and a path inside the scratch folder, so both
    // are declared before it.
    FakeClock clock;
    QTemporaryDir scratch;
    FakeVoiceInput voiceInput {clock, scratch.filePath(u"notes"_s)};
    std::unique_ptr<AiVoiceInputController> voice;
    NoHapticFeedback haptics;
    std::unique_ptr<AiHubController> hub;
    std::unique_ptr<AiHubComposer> composer;
};

TEST_F(AiHubComposerTest, TheSendFaceCountsRequestsByModeAndQuota)
{
    struct Case {
        const char *name;
        std::optional<AiAssistantCapability> capability;
        QString mode;
        QString requests;
    };
    // Both counts are 0 on purpose: the unlimited flag has to win over them and show "∞".
    AiAssistantCapability unlimited = capability(0, 0);
    unlimited.isUnlimited = true;
    // Article and translate read the text count and image reads the image count, so (7, 3) shows 3
    // in image mode. A count of -4 is shown as 0. Script shows "∞" even without a capability,
    // while article without one shows "…".
    const QList<Case> cases {
        {"no capability yet", std::nullopt, u"article"_s, u"…"_s},
        {"script never counts", std::nullopt, u"script"_s, u"∞"_s},
        {"negative shows 0", capability(-4, 3), u"translate"_s, u"0"_s},
        {"none reported", capability(std::nullopt, 3), u"article"_s, u"∞"_s},
        {"image mode counts images", capability(7, 3), u"image"_s, u"3"_s},
        {"unlimited", unlimited, u"image"_s, u"∞"_s},
    };
    for (const Case &given : cases) {
        SCOPED_TRACE(given.name);
        setCapability(given.capability);
        hub->chooseChatMode(given.mode);
        EXPECT_EQ(requests(), given.requests);
    }
    EXPECT_FALSE(composer->findChild<QWidget *>(u"ai-chat-send-spinner"_s)->isVisibleTo(composer.get()));
    // While a request is being sent, the spinner takes the place of the count, so exactly one of
    // the two is visible.
    hub->updateState([](AiHubState &state) { state.sending = true; });
    EXPECT_TRUE(composer->findChild<QWidget *>(u"ai-chat-send-spinner"_s)->isVisibleTo(composer.get()));
    EXPECT_FALSE(composer->findChild<QWidget *>(u"ai-chat-requests-remaining"_s)->isVisibleTo(composer.get()));
}

TEST_F(AiHubComposerTest, TheCharacterLimitCountsGraphemesAndStopsTypingAtTheLimit)
{
    // Five requests of each kind and at most 3 characters per text.
    setCapability(capability(5, 5, 3));
    ASSERT_TRUE(characters());
    EXPECT_EQ(characters()->sourceText(), u"3"_s);
    // An emoji with a skin tone and a letter with a combining accent are one character each.
    type(u"а👍🏽е\u0301"_s);
    // The text holds three graphemes but seven UTF-16 units (1 + 2 + 2 + 1 + 1), so counting
    // QString units would go past the limit of 3; here 3 - 3 leaves 0.
    EXPECT_EQ(characters()->sourceText(), u"0"_s);
    EXPECT_EQ(hub->state().articleInput, u"а👍🏽е\u0301"_s);
    EXPECT_EQ(composer->sendButton()->accessibleName(), u"Қалған сұраныс: 5. Қалған таңба: 0."_s);
    type(u"б"_s);
    // At the limit a further letter is dropped and the text before it stays untouched.
    EXPECT_EQ(composer->input()->toPlainText(), u"а👍🏽е\u0301"_s);

    // A longer paste into a field with room is cut at the limit.
    composer->input()->clear();
    type(u"абвгд"_s);
    EXPECT_EQ(composer->input()->toPlainText(), u"абв"_s);

    // The image and script modes have no limit and no characters line.
    hub->chooseChatMode(u"image"_s);
    // Null here means that the line exists but is hidden in this mode.
    EXPECT_FALSE(characters());
    type(u"абвгд"_s);
    EXPECT_EQ(hub->state().imagePrompt, u"абвгд"_s);
    // Without a character limit the second sentence is left out of the spoken name, not read as
    // zero.
    EXPECT_EQ(composer->sendButton()->accessibleName(), u"Қалған сұраныс: 5."_s);
    // Each mode keeps its own text.
    hub->chooseChatMode(u"article"_s);
    EXPECT_EQ(composer->input()->toPlainText(), u"абв"_s);
}

TEST_F(AiHubComposerTest, ControlEnterSendsAndEnterBreaksTheLine)
{
    hub->chooseChatMode(u"script"_s);
    hub->chooseScriptDirection(ScriptDirection::ZazeToKyr);
    composer->input()->setFocus();
    // With an empty field Control+Enter must start nothing: no sending flag, no output, and the
    // button stays disabled.
    key(composer->input(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(hub->state().sending);
    EXPECT_FALSE(hub->state().scriptOutput);
    EXPECT_FALSE(composer->sendButton()->isEnabled());

    type(u"сәлем"_s);
    key(composer->input(), Qt::Key_Return);
    // Plain Enter becomes part of the text, so the input now ends in a line break.
    EXPECT_EQ(hub->state().scriptInput, u"сәлем\n"_s);
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    key(composer->input(), Qt::Key_Return, Qt::ControlModifier);
    // The conversion is a coroutine; running the clock out lets it finish before the output is
    // read.
    clock.runOut();
    // The stub's fixed word shows that the text went through the conversion service in this
    // direction.
    EXPECT_EQ(hub->state().scriptOutput, u"қазақша"_s);
    EXPECT_EQ(hub->state().localTurns.size(), 1);
    // A sent text leaves the field, so the next message starts empty.
    EXPECT_TRUE(composer->input()->toPlainText().isEmpty());
}

TEST_F(AiHubComposerTest, ModeChipsLeaveTheBookModeButNotWhileRecording)
{
    // Looks the chip up anew each time. Chips may be rebuilt after a state change, and one
    // awaiting deletion would still be found under the same name, so deferred deletes are
    // delivered first.
    const auto chip = [this](const QString &key) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return composer->findChild<AiChatActionChip *>(u"ai-chat-mode-"_s + key);
    };
    for (const QString &key : {u"article"_s, u"translate"_s, u"image"_s, u"script"_s}) {
        SCOPED_TRACE(key.toStdString());
        // Every pass starts from the book mode again, since the click of the pass before has left
        // it.
        hub->updateState([](AiHubState &state) {
            state.section = AiHubSection::Article;
            state.textMode = AiTextMode::Books;
        });
        chip(key)->click();
        EXPECT_NE(hub->state().textMode, AiTextMode::Books);
        EXPECT_EQ(hub->state().modeKey(), key);
        EXPECT_TRUE(chip(key)->isSelected());
    }

    // The notes are initialized before recording begins, and each task is run to its end on the
    // fake clock.
    runTask(clock, voice->initializeNotes());
    runTask(clock, voice->begin());
    ASSERT_EQ(voice->phase(), AiVoicePhase::Recording);
    EXPECT_FALSE(composer->input()->isEnabled());
    chip(u"article"_s)->click();
    // The loop ended on script, so an unchanged "script" shows that the tap on article was ignored
    // during the recording.
    EXPECT_EQ(hub->state().modeKey(), u"script"_s);
    // Ends the recording, so the fixture is not torn down in the middle of one.
    runTask(clock, voice->cancel());
}

TEST_F(AiHubComposerTest, ImageSizesFollowTheServersMaximum)
{
    struct Case {
        qint64 maximum;
        QList<int> offered;
    };
    // Sizes above the maximum fall away and the maximum itself is offered as the largest. For 300
    // that gives 256 and 300; for 256 it is listed once, not twice; for 200 no smaller size
    // remains, so 200 stands alone.
    for (const Case &given : QList<Case> {{512, {256, 512}}, {300, {256, 300}}, {256, {256}}, {200, {200}}}) {
        SCOPED_TRACE(given.maximum);
        setCapability(capability(1, 1, std::nullopt, given.maximum));
        EXPECT_EQ(hub->imageDimensionOptions(), given.offered);
    }

    hub->chooseChatMode(u"image"_s);
    // The settings body is built without a parent, so the test owns it and deletes it.
    std::unique_ptr<QWidget> body(buildAiHubSettings(*hub));
    auto *small = body->findChild<QAbstractButton *>(u"ai-image-size-200"_s);
    ASSERT_TRUE(small);
    // The last row above left a maximum of 200, so the only size on offer must also be the chosen
    // one.
    EXPECT_TRUE(small->isChecked());
    EXPECT_EQ(composer->findChild<QPushButton *>(u"ai-chat-settings"_s)->accessibleName(), u"Сурет: 200 px · Баптау"_s);
}

TEST_F(AiHubComposerTest, TheLanguageSheetChangesOnlyOnAnUnselectedRow)
{
    setCapability(capability(1, 1));
    hub->chooseChatMode(u"translate"_s);
    // The sheet gets a builder, not a finished body, so it can build its content again after the
    // state changes.
    AiHubSheetFrame sheet(*hub, u"Аударма тілі"_s, [this] { return buildAiHubSettings(*hub); });
    sheet.show();
    // The revision tells whether the state was updated at all, even by an update that wrote equal
    // values.
    const int revision = hub->state().stateRevision;
    QWidget *selected = sheet.findChild<QWidget *>(u"ai-language-kk"_s);
    ASSERT_TRUE(selected);
    click(selected);
    EXPECT_EQ(hub->state().stateRevision, revision);
    // The same pointer means the sheet was not rebuilt for a tap on the language already chosen.
    EXPECT_EQ(sheet.findChild<QWidget *>(u"ai-language-kk"_s), selected);

    click(sheet.findChild<QWidget *>(u"ai-language-en"_s));
    EXPECT_EQ(hub->state().targetLanguage, u"en"_s);
    // The rows of the previous body must be gone before the lookup, or the old "en" row could be
    // found instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The open sheet and the composer's button show the choice at once.
    EXPECT_TRUE(sheet.findChild<QWidget *>(u"ai-language-en"_s)->property("selected").toBool());
    EXPECT_EQ(composer->findChild<QPushButton *>(u"ai-chat-settings"_s)->accessibleName(), u"Аудару: Ағылшынша"_s);
}

} // namespace
} // namespace ai_hub_composer_test
