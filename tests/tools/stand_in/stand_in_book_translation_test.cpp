#include "app/platform/http/qt_http_client.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_book_translation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace stand_in_book_translation_test {
namespace {

ApiSettings settingsOf(const BackendStandIn &backEnd)
{
    ApiSettings settings;
    settings.primaryBaseUrl = backEnd.url({}).toString();
    return settings;
}

// The book translation client against the stand-in's workflow, over the platform's HTTP client.
class StandInBookTranslationTest : public testing::Test {
protected:
    StandInBookTranslationTest() { workflow.serve(backEnd); }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        // The clock does not drive requests on the two real clients, so their count tells
        // runTask() that work is still under way outside it.
        RunTaskOptions options;
        options.outsideWorkPending = [this] { return wire.activeRequestCount() + catalogue.activeRequestCount() > 0; };
        return runTask(session.clock, std::move(task), options);
    }

    // Declaration order matters: the session and both clients are built from the back end, and the
    // service refers to the users and clients above it. Destruction runs the other way, so the
    // service goes first.
    BackendStandIn backEnd;
    // Identifiers and titles pair up by position: b1 is the first title, b2 the second.
    StandInBookTranslation workflow {{u"b1"_s, u"b2"_s}, {u"Абай жолы"_s, u"Қан мен тер"_s}};
    SessionStandIn session {settingsOf(backEnd)};
    QtHttpClient wire {backEnd.clientOptions()};
    QtHttpClient catalogue {backEnd.clientOptions()};
    FakeHttpClient userWire;
    std::unique_ptr<UserService> users = session.userServiceOver(userWire);
    AiBookTranslationService service {*users,
        AiBookTranslationService::Context {
            {session.api, session.region, session.deviceIds, session.clock}, &session.tokens},
        session.chainOver(std::make_unique<SharedHttpClient>(wire)), std::make_unique<SharedHttpClient>(catalogue)};
};

TEST_F(StandInBookTranslationTest, ABookFoundThereIsTranslatedStepByStep)
{
    const QList<AiBookTranslationTopic> topics = run(service.fetchTopics());
    // ASSERT rather than EXPECT, as here and below, ends the test before an index could reach past
    // a short list.
    ASSERT_EQ(topics.size(), 3);
    EXPECT_EQ(topics[0].label, u"Тарих"_s);

    // The lower-case query must still match the capitalised title, and only that one of the two
    // books.
    const QList<AiBookSearchResult> found = run(service.searchBooks(u"абай"_s));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, u"b1"_s);

    const AiBookTranslationJob started = run(service.startTranslation({}, u"Атауларды сақта"_s, found[0], topics[0]));
    EXPECT_EQ(started.id, u"bt-1"_s);
    EXPECT_EQ(started.status, u"queued"_s);
    const std::vector<StandInRequest> posts = backEnd.requests("POST", u"/api/ai-assistant/book-translations"_s);
    ASSERT_EQ(posts.size(), 1u);
    // Compared as exact text, so the order of the keys and the spacing count too.
    EXPECT_EQ(posts[0].body, R"({"bookId":"b1","bookTitle":"Абай жолы","topic":"Тарих","prompt":"Атауларды сақта"})");

    QStringList statuses;
    // Each look is a separate fetch, and the job moves on between them: queued once, running three
    // times, completed on the fifth.
    for (int look = 0; look < 5; ++look) {
        const QList<AiBookTranslationJob> jobs = run(service.fetchJobs());
        ASSERT_EQ(jobs.size(), 1);
        statuses.append(jobs[0].status);
    }
    EXPECT_EQ(statuses, (QStringList {u"queued"_s, u"running"_s, u"running"_s, u"running"_s, u"completed"_s}));
    // A sixth fetch, which expects the finished job to remain listed and to carry its translated
    // title.
    EXPECT_EQ(run(service.fetchJobs())[0].translatedTitle, u"Абай жолы (қазақша)"_s);
}

} // namespace
} // namespace stand_in_book_translation_test
