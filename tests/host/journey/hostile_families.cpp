/*
 * Walks a running program through its pages as a reader would, so that it asks for the very routes
 * whose answers a test round is spoiling. reading(), media() and assistants() build lists of
 * families; a round installs the spoiler, calls the family's visit, and then looks for one of its
 * content names or a message. The visits are built from small helpers that poll the event loop and
 * give up quietly, because a spoiled answer may leave a step without its widget. signIn() runs
 * before the rounds, on good answers, and addBooks() must run before reading(), which takes the
 * ids it returns.
 */
#include "tests/host/journey/hostile_families.h"

#include "tests/host/journey/journey_driver.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"
#include "tools/stand_in/stand_in_courses.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace hostileFamilies {
namespace {

// Runs the program until the widget shows or the limit passes, with no failure recorded: a spoiled answer may
// leave nothing to tap, which the round judges on its own.
QWidget *shownWithin(JourneyDriver &journey, const QString &objectName, std::chrono::milliseconds limit = 8s)
{
    // Every limit is stretched by kPaceFactor, so the default is 8 s times that factor. A step
    // whose widget never shows costs the whole of it, which is why the visits return early once a
    // needed widget is missing.
    const QDeadlineTimer deadline(limit * JourneyDriver::kPaceFactor);
    while (!deadline.hasExpired()) {
        if (QWidget *widget = journey.visible(objectName))
            return widget;
        // Handling events here, rather than sleeping, lets the program draw and lets the rounds'
        // 100 ms timer fire: that timer gathers passing messages and tells the watchdog that the
        // UI thread is alive.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() alone leaves deleteLater() objects waiting for an outer event loop, so
        // they are flushed by hand; otherwise pages already given up could still be found by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return nullptr;
}

// The first shown widget whose name starts with the prefix, waited for alike.
QWidget *firstWithin(JourneyDriver &journey, const QString &prefix, std::chrono::milliseconds limit = 8s)
{
    const QDeadlineTimer deadline(limit * JourneyDriver::kPaceFactor);
    while (!deadline.hasExpired()) {
        const QList<QWidget *> shown = journey.visibleWithPrefix(prefix);
        if (!shown.isEmpty())
            return shown.first();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

// Types a short Kazakh line into the field and sends it, as a reader does.
void send(JourneyDriver &journey, const QString &field, const QString &button)
{
    // The cast gives null both for a field that never showed and for one of another class, and
    // either way nothing is typed or sent.
    auto *input = qobject_cast<QPlainTextEdit *>(shownWithin(journey, field));
    if (!input)
        return;
    input->setFocus();
    // Inserts at the cursor and replaces nothing, so text an earlier round left in the field stays
    // beside the new line.
    input->insertPlainText(QStringLiteral("Абайдың қара сөздері туралы"));
    QWidget *sending = shownWithin(journey, button);
    // The button may become enabled only some time after the text went in, so it gets up to 3 s,
    // times the pace factor. One still disabled after that is not clicked.
    const QDeadlineTimer deadline(3s * JourneyDriver::kPaceFactor);
    while (sending && !sending->isEnabled() && !deadline.hasExpired())
        journey.settle(50ms);
    if (sending && sending->isEnabled())
        journey.click(sending);
}

void openTab(JourneyDriver &journey, const char *tab)
{
    // The result is dropped on purpose: a missing tab ends in the round finding no content, not in
    // a failure here.
    tapIfShown(journey, QStringLiteral("home-root-tab-") + QLatin1String(tab));
}

// The home page asks again for its books, articles and courses.
void refreshHome(JourneyDriver &journey)
{
    openTab(journey, "home");
    if (QWidget *scroll = shownWithin(journey, QStringLiteral("home-discovery-scroll")))
        journey.pullToRefresh(scroll);
}

// From the AI tab's tools sheet, the tool of that name.
void openAiTool(JourneyDriver &journey, const QString &tool)
{
    openTab(journey, "ai");
    // Without the tools button there is no sheet to open, so the wait for the tool's entry is
    // skipped.
    if (!tapIfShown(journey, QStringLiteral("ai-chat-tools")))
        return;
    if (QWidget *entry = shownWithin(journey, tool)) {
        journey.reveal(entry);
        journey.clickAt(entry, entry->rect().center());
    }
}

} // namespace

// Uses the driver's own waits instead of shownWithin(), since the sign-in must succeed before any
// round starts; prepare() looks at the test's failures right after it.
void signIn(JourneyDriver &journey)
{
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-profile")));
    journey.click(journey.waitForWidget(QStringLiteral("profile-login")));
    journey.typeInto(journey.waitForWidget(QStringLiteral("login-username-field")), StandInCatalogue::kUsername);
    journey.typeInto(journey.waitForWidget(QStringLiteral("login-password-field")), StandInCatalogue::kPassword);
    journey.click(journey.waitForWidget(QStringLiteral("login-submit-button")));
    // A label that merely exists is not enough: its text must equal the user name, which shows
    // that the account's data has arrived.
    journey.waitUntil(QStringLiteral("the profile to greet the signed-in reader"), [&] {
        const auto *name = qobject_cast<QLabel *>(journey.visible(QStringLiteral("profile-name")));
        return name && name->text() == StandInCatalogue::kUsername;
    });
}

bool tapIfShown(JourneyDriver &journey, const QString &objectName)
{
    QWidget *widget = shownWithin(journey, objectName);
    if (!widget)
        return false;
    journey.reveal(widget);
    // Scrolling may let the page rebuild itself, so the widget is looked up by name again instead
    // of trusting the earlier pointer. If it has gone, nothing is clicked and the result is false.
    if ((widget = journey.visible(objectName)))
        journey.click(widget);
    return widget != nullptr;
}

QStringList addBooks(BackendStandIn &backEnd, const StandInCatalogue &catalogue, int count)
{
    const std::optional<StandInAnswer> listed = catalogue.answerFor(QStringLiteral("/api/Books"));
    if (!listed)
        return {};
    nlohmann::ordered_json books = nlohmann::ordered_json::parse(listed->body.toStdString());
    // A copy of the list as first served: the loop appends to books["items"], and this copy keeps
    // its size and the model references steady, so extras are never made from extras. It must hold
    // at least two books.
    const nlohmann::ordered_json served = books["items"];
    QStringList ids;
    // Counting from 1, odd numbers copy the last book but one and even numbers the last. With five
    // served books, 1 takes index 5 - 1 - 1 = 3 and 2 takes index 4.
    for (int at = 1; at <= count; ++at) {
        // Copies of the last two books, one in each category, so that each shelf row stays short.
        const nlohmann::ordered_json &model = served[served.size() - 1 - size_t(at % 2)];
        const std::optional<StandInAnswer> content = catalogue.answerFor(
            StandInCatalogue::segmentsPath(QString::fromStdString(model["id"].get<std::string>())));
        const QString id = QStringLiteral("stand-in-extra-%1").arg(at);
        // Only the id and the segments path change, so each copy downloads from an address of its
        // own while its other fields match the model's.
        nlohmann::ordered_json book = model;
        book["id"] = id.toStdString();
        book["bookSegmentsPath"] = StandInCatalogue::segmentsPath(id).toStdString();
        books["items"].push_back(book);
        if (content)
            backEnd.route("GET", StandInCatalogue::segmentsPath(id), *content);
        ids.append(id);
    }
    // Published once, after the loop, so the list holds the catalogue's own books followed by all
    // the copies.
    backEnd.route("GET", QStringLiteral("/api/Books"), StandInAnswer::json(QByteArray::fromStdString(books.dump())));
    return ids;
}

std::vector<HostileFamily> reading(const QStringList &fresh)
{
    // Each round downloads a book the device does not have yet.
    const QStringList books = fresh;
    // Shared through a pointer because std::function may be copied: each copy of the visit then
    // goes on with the same count.
    auto next = std::make_shared<int>(0);
    return {
        {QStringLiteral("a book's content"), {QStringLiteral("/uploads/stand-in-")},
            [books, next](JourneyDriver &journey) {
                // Advances even when the card never shows, so the next round still gets another
                // book. The index wraps at the list's end, so `fresh` must not be empty; with
                // three books the fourth round takes the first again.
                const QString card = QStringLiteral("bookshelf-card-") + books.at((*next)++ % books.size());
                openTab(journey, "home");
                tapIfShown(journey, QStringLiteral("home-tab-catalog"));
                QWidget *shown = shownWithin(journey, card);
                if (!shown)
                    return;
                journey.reveal(shown);
                if (auto *download = shown->findChild<QWidget *>(QStringLiteral("bookshelf-card-download"));
                    download && download->isVisible())
                    journey.click(download);
                // Downloaded, the book opens in the reader, and its contents too.
                const QDeadlineTimer deadline(10s * JourneyDriver::kPaceFactor);
                // The card is looked up afresh on each pass, as the shelf may redraw it during the
                // download. A spoiled download may never finish; the loop then runs out and the
                // round judges what is shown.
                while (!deadline.hasExpired()) {
                    QWidget *now = journey.visible(card);
                    if (now && now->findChild<QWidget *>(QStringLiteral("bookshelf-card-downloaded"))) {
                        journey.click(now);
                        if (shownWithin(journey, QStringLiteral("wordViewerScreen")))
                            tapIfShown(journey, QStringLiteral("reader-contents"));
                        return;
                    }
                    journey.settle(100ms);
                }
            },
            {QStringLiteral("wordViewerScreen")},
            // What a book's content holds: numbers, lists of segments and the addresses of its pictures.
            {StandInContentFault::hugeList, StandInContentFault::otherScheme, StandInContentFault::outOfRange,
                StandInContentFault::notANumber, StandInContentFault::swappedType}},
        {QStringLiteral("the catalogue of books"), {QStringLiteral("/api/Books"), QStringLiteral("/api/BookCategory")},
            [](JourneyDriver &journey) {
                // The lists may have been loaded before the spoiler was set, so the page must ask
                // again for this round's answers to be the spoiled ones.
                refreshHome(journey);
                tapIfShown(journey, QStringLiteral("home-tab-catalog"));
            },
            {QStringLiteral("bookshelf-card-stand-in-")}},
        {QStringLiteral("articles"), {QStringLiteral("/api/Articles")},
            [](JourneyDriver &journey) {
                refreshHome(journey);
                if (QWidget *article = firstWithin(journey, QStringLiteral("home-text-stand-in-"))) {
                    journey.reveal(article);
                    journey.click(article);
                }
            },
            {QStringLiteral("article_scroll_"), QStringLiteral("home-text-")}},
        {QStringLiteral("an author's page"), {QStringLiteral("/api/authors")},
            [](JourneyDriver &journey) {
                openTab(journey, "home");
                tapIfShown(journey, QStringLiteral("home-tab-catalog"));
                tapIfShown(journey, QStringLiteral("author-circle-Сервер редакциясы"));
            },
            {QStringLiteral("author-book-")}},
        {QStringLiteral("the reader's profile"), {QStringLiteral("/api/User")},
            [](JourneyDriver &journey) { openTab(journey, "profile"); }, {QStringLiteral("profile-name")}},
        {QStringLiteral("the support chat"), {QStringLiteral("/api/support")},
            [](JourneyDriver &journey) {
                openTab(journey, "profile");
                tapIfShown(journey, QStringLiteral("profile-support-contact"));
                send(journey, QStringLiteral("support-input"), QStringLiteral("support-send"));
            },
            {QStringLiteral("support-chat-introduction"), QStringLiteral("support-message-text")}},
    };
}

std::vector<HostileFamily> media()
{
    // The order matters: a round's form is (family index + fault number) % the fault's form count.
    // For courses, at index 2, fault 3 with four forms gives 5 % 4 = 1, so moving a family changes
    // the forms it meets.
    return {
        {QStringLiteral("songs"), {QStringLiteral("/api/songs")},
            [](JourneyDriver &journey) {
                openTab(journey, "media");
                if (QWidget *tile = firstWithin(journey, QStringLiteral("kazakh-song-tile-"))) {
                    journey.reveal(tile);
                    journey.click(tile);
                }
            },
            {QStringLiteral("kazakh-song-tile-")}},
        {QStringLiteral("the media hub"), {QStringLiteral("/api/media")},
            [](JourneyDriver &journey) {
                openTab(journey, "media");
                tapIfShown(journey, QStringLiteral("tarvin-book-summaries-banner-btn"));
            },
            {QStringLiteral("media-hub-card-")}},
        {QStringLiteral("courses"),
            {QStringLiteral("/api/Course"), QStringLiteral("/api/CourseEnrollment"),
                QStringLiteral("/api/CourseContent")},
            [](JourneyDriver &journey) {
                refreshHome(journey);
                if (QWidget *section = shownWithin(journey, QStringLiteral("home-media-section")))
                    journey.reveal(section);
                // With no card for the course there is nothing to open, and returning saves the
                // wait for its bar button.
                if (!tapIfShown(journey, QStringLiteral("home-summary-course_") + StandInCourses::kCourseId))
                    return;
                tapIfShown(journey, QStringLiteral("course-bar-button"));
            },
            {QStringLiteral("course-bar-button"), QStringLiteral("home-summary-course_")}},
    };
}

std::vector<HostileFamily> assistants()
{
    // The first family's prefix also covers the second's "/api/ai-assistant/book-" routes, so its
    // rounds spoil those answers too, while the translation rounds leave the chat's other routes
    // alone.
    return {
        {QStringLiteral("the AI assistant"), {QStringLiteral("/api/ai-assistant")},
            [](JourneyDriver &journey) {
                openTab(journey, "ai");
                tapIfShown(journey, QStringLiteral("ai-chat-mode-article"));
                send(journey, QStringLiteral("ai-chat-input"), QStringLiteral("ai-chat-send"));
                // A fixed pause, so that an answer to the sent line can arrive and its turn be
                // seen before the history is opened.
                journey.settle(1500ms);
                tapIfShown(journey, QStringLiteral("ai-chat-history"));
            },
            {QStringLiteral("ai-chat-turn-"), QStringLiteral("ai-chat-history-body")}},
        {QStringLiteral("book translation"), {QStringLiteral("/api/ai-assistant/book-")},
            [](JourneyDriver &journey) {
                openAiTool(journey, QStringLiteral("ai-chat-books"));
                // openAiTool() does not report whether it got through, so the search field's
                // absence is what ends the visit.
                QWidget *search = shownWithin(journey, QStringLiteral("ai-book-search"));
                if (!search)
                    return;
                journey.typeInto(search, QStringLiteral("Абай"));
                tapIfShown(journey, QStringLiteral("ai-book-search-button"));
            },
            {QStringLiteral("ai-book-topic-"), QStringLiteral("ai-book-result-"), QStringLiteral("ai-book-job-")}},
        {QStringLiteral("dubbing"), {QStringLiteral("/api/VideoDub")},
            [](JourneyDriver &journey) { openAiTool(journey, QStringLiteral("video-dub-entry")); },
            {QStringLiteral("video-dub-voice")}},
    };
}

} // namespace hostileFamilies
