/*
 * Builds the book translation sheet for the gallery from invented data. A real hub controller is
 * created, its state is filled in directly for the requested look, and the app's own widget is
 * then put on top of it. The state must be set before the widget is made, so that the widget
 * starts from the finished picture. Everything hangs from one holder widget, which is what the
 * caller gets.
 */
#include "gallery_ai_books.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/platform/system/system_clock.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_book_translation_mode.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace galleryAiBooks {

namespace {

// One clock for all the pictures. It is static because controllers keep being handed its address
// after the function that made them has returned.
Clock &booksClock()
{
    static SystemClock clock;
    return clock;
}

// Author, topic and time are the same for each job; the arguments carry what differs between the
// cards.
AiBookTranslationJob bookJob(const QString &id, const QString &status, const QString &title, double progress)
{
    AiBookTranslationJob job;
    job.id = id;
    job.status = status;
    job.sourceTitle = title;
    job.sourceAuthor = u"Мұхтар Әуезов"_s;
    job.topic = u"Тарих"_s;
    // A completed job gets a translated title and no message, any other status a progress message
    // and no translated title.
    if (status == u"completed"_s)
        job.translatedTitle = title + u" (қазақша)"_s;
    else
        job.message = u"Тарау 4: аударылуда"_s;
    job.progress = progress;
    // A fixed time, so the picture doesn't change with the day it is made. As local time it reads
    // 9:42 in whatever zone the tool runs.
    job.updatedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 42), Qt::LocalTime);
    return job;
}

} // namespace

// The returned holder has no parent, so the caller owns it. Deleting it also deletes the
// controller and the sheet.
QWidget *bookTranslation(Look look)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    AiHubController::Dependencies deps;
    deps.clock = &booksClock();
    auto *hub = new AiHubController(std::move(deps), holder);
    // The looks build on each other: SignedOut stops after the capability, the next stage adds the
    // user and the topics, and Jobs goes on to fill in search, error and job list.
    hub->updateState([look](AiHubState &state) {
        state.loadingInitial = false;
        state.refreshingHub = false;
        AiAssistantCapability capability;
        capability.limits.textMaxCharacters = 500;
        state.capability = capability;
        if (look == Look::SignedOut)
            return;
        UserModel user;
        user.id = u"u1"_s;
        state.user = user;
        state.bookTopics = AiBookTranslationTopic::builtIns();
        // Takes the fourth topic, so the built-in list must hold at least four.
        state.selectedBookTopic = state.bookTopics[3];
        if (look != Look::Jobs)
            return;
        state.bookSearchInput = u"Абай"_s;
        state.bookInstructionsInput = u"Тарау аттарын қазақшала."_s;
        // The entries differ on purpose in what they leave out: the second has no description, the
        // third no author.
        state.bookSearchResults = {
            {u"b1"_s, u"Абай жолы"_s, u"Мұхтар Әуезов"_s, u"Ұлы ақынның өмірі туралы роман-эпопея."_s},
            {u"b2"_s, u"Абай"_s, u"Мұхтар Әуезов"_s},
            {u"b3"_s, u"Абайдың қара сөздері"_s, std::nullopt, u"Қырық бес қара сөз."_s},
        };
        state.selectedBookResult = state.bookSearchResults.first();
        // Set together with the jobs below, so one picture holds both the error and the list.
        state.bookJobsError = u"Кітап аудармасын бастау сәтсіз: /api/ai-books: Exception: HTTP 500"_s;
        // One job for each status, with progress as a fraction: 0.45 is a job nearly half done,
        // 1.0 a finished one.
        state.bookJobs = {bookJob(u"bt-3"_s, u"running"_s, u"Қан мен тер"_s, 0.45),
            bookJob(u"bt-2"_s, u"queued"_s, u"Көшпенділер"_s, 0.0),
            bookJob(u"bt-1"_s, u"completed"_s, u"Абай жолы"_s, 1.0)};
    });
    // The sheet's title over the whole mode, unscrolled, so the picture shows every part.
    TextStyle titleStyle;
    titleStyle.fontSize = 18;
    titleStyle.fontWeight = 800;
    titleStyle.color = AiChatColors::darkText;
    auto *frame = new QWidget;
    auto *frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(16, 4, 16, 16);
    frameColumn->setSpacing(10);
    frameColumn->addWidget(new ZazeText(u"Кітап аудармасы"_s, titleStyle));
    frameColumn->addWidget(new AiBookTranslationMode(*hub, nullptr));
    auto *panel = new QWidget;
    // The name must match the selector in the style sheet below, which limits the white rounded
    // background to this panel and keeps it off the widgets inside.
    panel->setObjectName(u"gallery-ai-books-sheet"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(u"#gallery-ai-books-sheet { background: white; border-radius: 24px; }"_s);
    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 12, 0, 0);
    inner->addWidget(frame);
    // Adding the panel to the layout makes it a child of the holder.
    column->addWidget(panel);
    return holder;
}

} // namespace galleryAiBooks
