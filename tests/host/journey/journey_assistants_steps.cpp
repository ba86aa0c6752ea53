// The AI hub and the voice secretary, signed in, against the stand-in's assistant.
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/secretary/ai_voice_note_bubble.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/journey_wave_steps.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_assistant.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The label of the hub's quota pill of that kind ("tier", "text", "limit"), empty when it is not shown.
QString pillLabel(JourneyDriver &journey, const QString &kind)
{
    const auto *pill = dynamic_cast<QuotaPill *>(journey.visible(QStringLiteral("ai-hub-pill-") + kind));
    return pill ? pill->label() : QString();
}

// Whether a shown widget of that name, or a text inside it, shows the text.
bool showsText(JourneyDriver &journey, const QString &objectName, const QString &text)
{
    for (QWidget *widget : journey.visibleWithPrefix(objectName)) {
        if (widget->objectName() != objectName)
            continue;
        if (JourneyDriver::shownText(widget).contains(text))
            return true;
        for (ZazeText *inner : widget->findChildren<ZazeText *>()) {
            if (inner->isVisible() && inner->shownText().contains(text))
                return true;
        }
    }
    return false;
}

// Whether a chat bubble shows exactly the text (the reader's own request).
bool outputIs(JourneyDriver &journey, const QString &text)
{
    const QList<QWidget *> outputs = journey.visibleWithPrefix(QStringLiteral("ai-chat-output"));
    return std::any_of(outputs.cbegin(), outputs.cend(),
        [&](QWidget *output) { return JourneyDriver::shownText(output).trimmed() == text; });
}

// The secretary's history row that shows the title, or null.
QWidget *historyRow(JourneyDriver &journey, const QString &title)
{
    for (QWidget *row : journey.visibleWithPrefix(QStringLiteral("ai-secretary-history-row"))) {
        for (ZazeText *inner : row->findChildren<ZazeText *>()) {
            if (inner->shownText().contains(title))
                return row;
        }
    }
    return nullptr;
}

// The speech model catalogue's requests that carried the reader's token.
int signedModelChecks(const BackendStandIn &backEnd)
{
    int count = 0;
    for (const StandInRequest &request : backEnd.requests()) {
        if (request.path.endsWith(QStringLiteral("/models/manifest")) && request.headers.contains("Authorization"))
            ++count;
    }
    return count;
}

// The voice notes the chat shows.
QList<AiVoiceNote> voiceNotes()
{
    QList<AiVoiceNote> notes;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *bubble = qobject_cast<AiVoiceNoteBubble *>(widget); bubble && bubble->isVisible())
            notes.append(bubble->note());
    }
    return notes;
}

QStringList voiceNoteIds()
{
    QStringList ids;
    for (const AiVoiceNote &note : voiceNotes())
        ids.append(note.id);
    return ids;
}

// From the hub: the tools sheet, and the secretary from its card.
void openSecretaryFromTools(JourneyDriver &journey)
{
    journey.click(journey.waitForWidget(QStringLiteral("ai-chat-tools")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("ai-chat-tools-body")));
    EXPECT_TRUE(journey.visible(QStringLiteral("ai-chat-books")))
        << "a signed-in reader's tools offer book translation";
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("ai-secretary-entry")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the secretary's page over the hub, the tools sheet gone"), [&] {
        return journey.visible(QStringLiteral("ai-secretary-screen"))
            && !journey.visible(QStringLiteral("ai-chat-tools-body"));
    }));
}

} // namespace

namespace journeySteps {

void visitAssistants(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue)
{
    Q_UNUSED(catalogue);

    journey.beginStep(QStringLiteral("5. the AI tab: the reader's quota loads from the server, with no error"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("home-content")));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-ai")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("ai-hub-screen")));
    const QString maxCharacters = QString::number(StandInAssistant::kTextMaxCharacters);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the registered reader's quota in the hub's pills"), [&] {
        return pillLabel(journey, QStringLiteral("tier")).contains(AiHubTexts::tierRegistered)
            && pillLabel(journey, QStringLiteral("limit")).contains(maxCharacters)
            && !journey.visible(QStringLiteral("ai-hub-progress"));
    })) << journey.visibleNames(QStringLiteral("ai-hub-")).join(u' ').toStdString();
    const QString textQuota = QStringLiteral("0/%1").arg(StandInAssistant::kTextDailyLimit);
    EXPECT_TRUE(pillLabel(journey, QStringLiteral("text")).endsWith(textQuota))
        << pillLabel(journey, QStringLiteral("text")).toStdString();
    EXPECT_FALSE(journey.visible(QStringLiteral("ai-chat-error")))
        << JourneyDriver::shownText(journey.visible(QStringLiteral("ai-chat-error"))).toStdString();
    EXPECT_FALSE(backEnd.requests("GET", AiAssistantService::kCapabilitiesPath).empty());
    journey.screenshot(QStringLiteral("step-5-ai-hub.png"));

    journey.beginStep(QStringLiteral("5. the AI hub: a request in the article mode is answered in the chat"));
    journey.click(journey.waitForWidget(QStringLiteral("ai-chat-mode-article")));
    auto *input = journey.waitFor<QPlainTextEdit>(QStringLiteral("ai-chat-input"));
    ASSERT_TRUE(input);
    const QString prompt = QStringLiteral("Абайдың қара сөздері");
    input->setFocus();
    input->insertPlainText(prompt);
    const QPointer<QWidget> send = journey.waitForWidget(QStringLiteral("ai-chat-send"));
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the send button to take the request"), [&] { return send && send->isEnabled(); }));
    journey.click(send);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the request to reach the server"),
        [&] { return backEnd.requests("POST", AiAssistantService::kArticleJobsPath).size() == 1; }));
    // The job is queued at first; the hub's poll (every 6 s) finds it done.
    const QString answer = StandInAssistant::articleAnswer(prompt);
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the server's answer under the request in the chat"),
        [&] { return showsText(journey, QStringLiteral("ai-chat-output"), answer) && outputIs(journey, prompt); }, 30s))
        << journey.visibleNames(QStringLiteral("ai-chat-")).join(u' ').toStdString();
    EXPECT_TRUE(input->toPlainText().isEmpty()) << "the input empties once sent";
    EXPECT_TRUE(pillLabel(journey, QStringLiteral("text"))
                    .endsWith(QStringLiteral("1/%1").arg(StandInAssistant::kTextDailyLimit)))
        << "the request counts against the day's quota: " << pillLabel(journey, QStringLiteral("text")).toStdString();
    EXPECT_FALSE(journey.visible(QStringLiteral("ai-chat-error")))
        << JourneyDriver::shownText(journey.visible(QStringLiteral("ai-chat-error"))).toStdString();
    journey.screenshot(QStringLiteral("step-5-ai-hub-answer.png"));

    journey.beginStep(
        QStringLiteral("5. the AI hub's history lists the answered request; deleted, it leaves the chat"));
    journey.click(journey.waitForWidget(QStringLiteral("ai-chat-history")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("ai-chat-history-body")));
    QList<QWidget *> cards;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the one request's card in the history"), [&] {
        cards = journey.visibleWithPrefix(QStringLiteral("ai-job-card-"));
        return cards.size() == 1;
    })) << journey.visibleNames(QStringLiteral("ai-job-")).join(u' ').toStdString();
    const QString jobId = cards.first()->objectName().mid(QStringLiteral("ai-job-card-").size());
    ASSERT_TRUE(journey.visible(QStringLiteral("ai-chat-turn-") + jobId)) << "the card's job is the chat's turn";
    journey.screenshot(QStringLiteral("step-5-ai-hub-history.png"));
    journey.click(cards.first()->findChild<QAbstractButton *>(QStringLiteral("ai-job-delete")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the request gone from the history and the chat"), [&] {
        return journey.visibleWithPrefix(QStringLiteral("ai-job-card-")).isEmpty()
            && !journey.visible(QStringLiteral("ai-chat-turn-") + jobId);
    }));
    EXPECT_EQ(backEnd.requests("DELETE", AiAssistantService::kJobsPath + u'/' + jobId).size(), 1u);
    journey.click(journey.waitForWidget(QStringLiteral("ai-hub-sheet-close")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the history sheet to close"),
        [&] { return !journey.visible(QStringLiteral("ai-chat-history-body")); }));

    journey.beginStep(QStringLiteral("5. the AI hub's script mode writes the reader's line in Zaze, on the device"));
    journey.click(journey.waitForWidget(QStringLiteral("ai-chat-mode-script")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the script mode's empty input"),
        [&] { return journey.visible(QStringLiteral("ai-chat-input")) && input->toPlainText().isEmpty(); }));
    const QString line = QStringLiteral("Кітап – білім бұлағы.");
    const QString zaze = Kz2ZazeService::kz2zaze(line);
    ASSERT_NE(zaze, line);
    input->setFocus();
    input->insertPlainText(line);
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the send button to take the line"), [&] { return send && send->isEnabled(); }));
    journey.click(send);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the line and its Zaze form in the chat"), [&] {
        return outputIs(journey, line) && outputIs(journey, zaze);
    })) << journey.visibleNames(QStringLiteral("ai-chat-")).join(u' ').toStdString();
    EXPECT_FALSE(journey.visible(QStringLiteral("ai-chat-error")))
        << JourneyDriver::shownText(journey.visible(QStringLiteral("ai-chat-error"))).toStdString();
    journey.screenshot(QStringLiteral("step-5-ai-hub-script.png"));
    journey.click(journey.waitForWidget(QStringLiteral("ai-chat-mode-article")));

    journey.beginStep(QStringLiteral("5. the AI hub takes a WAV file as a voice note, with no microphone"));
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString wav = files.filePath(QStringLiteral("jinalys.wav"));
    writePcm16Wav(wav.toStdString(), pcm16Tone(2.0, 16000), 16000);
    const QStringList notesBefore = voiceNoteIds();
    journey.click(journey.waitForWidget(QStringLiteral("ai-chat-attach")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("ai-chat-attach-audio")));
    QPointer<QFileDialog> dialog;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the file dialog"), [&] {
        dialog = qobject_cast<QFileDialog *>(journey.visible(QStringLiteral("file-dialog")));
        return dialog != nullptr;
    }));
    // The file's path typed into the name field, then Open.
    auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(fileName);
    fileName->setText(wav);
    static_cast<QDialog *>(dialog.data())->accept();
    AiVoiceNote added;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the file's voice note in the chat"), [&] {
        for (const AiVoiceNote &note : voiceNotes()) {
            if (!notesBefore.contains(note.id))
                added = note;
        }
        return !added.id.isEmpty();
    })) << journey.visibleNames(QStringLiteral("ai-")).join(u' ').toStdString();
    EXPECT_EQ(added.name, QStringLiteral("jinalys.wav"));
    EXPECT_TRUE(QFileInfo(added.path).size() > 0) << "the note keeps its own copy: " << added.path.toStdString();
    EXPECT_FALSE(journey.visible(QStringLiteral("ai-voice-error")))
        << JourneyDriver::shownText(journey.visible(QStringLiteral("ai-voice-error"))).toStdString();
    journey.screenshot(QStringLiteral("step-5-ai-hub-voice-note.png"));

    journey.beginStep(QStringLiteral("5. the voice secretary from the hub's tools: a typed text is saved"));
    openSecretaryFromTools(journey);
    if (testing::Test::HasFatalFailure())
        return;
    // The check at start ran offline and signed out; the page asks the server again, as the signed-in reader.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the speech model panel to ask the server with the reader's token"),
        [&] {
            return signedModelChecks(backEnd) > 0 && !journey.visible(QStringLiteral("aiSecretaryModelProgress"))
                && !journey.visible(QStringLiteral("aiSecretaryModelError"));
        }))
        << JourneyDriver::shownText(journey.visible(QStringLiteral("aiSecretaryModelError"))).toStdString();
    const QString title = QStringLiteral("Жиналыс жазбасы");
    const QString text = QStringLiteral("Ертең сағат онда кітапхана жиналысы болады.");
    journey.typeInto(journey.waitForWidget(QStringLiteral("ai-secretary-title")), title);
    auto *editor = journey.waitFor<QTextEdit>(QStringLiteral("ai-secretary-text"));
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->insertPlainText(text);
    const QPointer<QWidget> save = journey.waitForWidget(QStringLiteral("ai-secretary-save"));
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the save button to take the text"), [&] { return save && save->isEnabled(); }));
    journey.click(save);
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the text saved (nothing left to save)"), [&] { return save && !save->isEnabled(); }));
    journey.screenshot(QStringLiteral("step-5-secretary.png"));
    journey.click(journey.waitForWidget(QStringLiteral("ai-secretary-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the hub again"), [&] {
        return journey.visible(QStringLiteral("ai-hub-screen"))
            && !journey.visible(QStringLiteral("ai-secretary-screen"));
    }));

    journey.beginStep(QStringLiteral("5. the voice secretary opened again lists the saved text and opens it"));
    openSecretaryFromTools(journey);
    if (testing::Test::HasFatalFailure())
        return;
    QWidget *history = nullptr;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the history button to be ready"), [&] {
        history = journey.visible(QStringLiteral("ai-secretary-history"));
        return qobject_cast<QAbstractButton *>(history) && history->isEnabled();
    }));
    journey.click(history);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the saved text listed in the secretary's history"), [&] {
        return historyRow(journey, title) != nullptr;
    })) << journey.visibleNames(QStringLiteral("ai-secretary-")).join(u' ').toStdString();
    journey.screenshot(QStringLiteral("step-5-secretary-history.png"));
    journey.click(historyRow(journey, title));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the saved text in the editor, the history closed"), [&] {
        const auto *shownTitle = qobject_cast<QLineEdit *>(journey.visible(QStringLiteral("ai-secretary-title")));
        const auto *shownText = qobject_cast<QTextEdit *>(journey.visible(QStringLiteral("ai-secretary-text")));
        return !historyRow(journey, title) && shownTitle && shownTitle->text() == title && shownText
            && shownText->toPlainText() == text;
    }));
    journey.click(journey.waitForWidget(QStringLiteral("ai-secretary-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the hub again"), [&] {
        return journey.visible(QStringLiteral("ai-hub-screen"))
            && !journey.visible(QStringLiteral("ai-secretary-screen"));
    }));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page again"), [&] {
        return journey.visible(QStringLiteral("home-content")) && !journey.visible(QStringLiteral("ai-hub-screen"));
    }));
}

} // namespace journeySteps
