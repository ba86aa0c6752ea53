#include "app/models/books/book_model.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_book_answers.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ai_book_translation_service_test {
namespace {

const QString kJobsPath = u"/api/ai-assistant/book-translations"_s;
const QString kJobPath = u"/api/ai-assistant/book-translation"_s;
const QString kBooksPath = u"/api/ai-books"_s;
const QString kTranslatePath = u"/api/ai-books/translate"_s;
const QString kSearchPath = u"/api/ai-assistant/book-search"_s;

FakeHttpAnswer jsonAnswer(const ordered_json &value, int status = 200)
{
    return FakeHttpAnswer::json(QByteArray::fromStdString(value.dump()), status);
}

// Padded on both sides, so a body or job showing plain b-1 proves that the service trims what was
// chosen.
AiBookSearchResult abai()
{
    return AiBookSearchResult {u" b-1 "_s, u" Абай жолы "_s, u" Мұхтар Әуезов "_s};
}

class AiBookTranslationServiceTest : public testing::Test, public SessionStandIn {
protected:
    AiBookTranslationServiceTest()
        : users(userServiceOver(userWire))
        , service(*users, AiBookTranslationService::Context {{api, region, deviceIds, clock}, &tokens},
              chainOver(std::make_unique<SharedHttpClient>(wire)), std::make_unique<SharedHttpClient>(catalogueWire))
    {
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }

    // The start's failure text, or "ok".
    QString startOutcome(QString manual, QString instructions, std::optional<AiBookSearchResult> book,
        std::optional<AiBookTranslationTopic> topic = std::nullopt)
    {
        try {
            run(service.startTranslation(manual, instructions, book, topic));
            return u"ok"_s;
        } catch (const UserError &error) {
            return error.message();
        }
    }

    // Listing and search also send GETs over wire, so starts are counted by method. The list
    // covers the whole test so far, which is why callers compare it with an earlier size.
    std::vector<HttpRequest> posts() const
    {
        std::vector<HttpRequest> sent;
        for (const HttpRequest &request : wire.requests()) {
            if (request.method == "POST")
                sent.push_back(request);
        }
        return sent;
    }

    // Declaration order is construction order: service uses users and both clients, users needs
    // userWire, and destruction runs the other way round.
    FakeHttpClient userWire;
    FakeHttpClient wire;
    FakeHttpClient catalogueWire;
    std::unique_ptr<UserService> users;
    AiBookTranslationService service;
};

TEST_F(AiBookTranslationServiceTest, JobFieldsFollowTheirAliasesAndRules)
{
    // 55 is a percentage and becomes 0.55, while 0.4 is already a fraction and stays. The result
    // is held between 0 and 1, so 250 gives 1.0 and -3 gives 0.0. Text that is no number gives no
    // progress instead of 0.
    const struct {
        const char *name;
        ordered_json value;
        std::optional<double> progress;
    } progressRows[] = {
        {"percentage", 55, 0.55},
        {"fraction", 0.4, 0.4},
        {"over", 250, 1.0},
        {"negative", -3, 0.0},
        {"numericText", "80", 0.8},
        {"notANumber", "soon", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto &row : progressRows) {
        SCOPED_TRACE(row.name);
        const std::optional<double> progress = AiBookTranslationJob::parseProgress(row.value);
        ASSERT_EQ(progress.has_value(), row.progress.has_value());
        if (progress)
            EXPECT_DOUBLE_EQ(*progress, *row.progress);
    }
    const QString origin = u"https://site.example"_s;
    EXPECT_EQ(AiBookTranslationJob::fromJson({{"percent", 80}}, origin).progress, 0.8);
    // A null counts as missing, so the search goes on to percentage and finds 30; empty text
    // counts as present and ends it.
    EXPECT_EQ(AiBookTranslationJob::fromJson({{"progress", nullptr}, {"percentage", 30}}, origin).progress, 0.3);
    EXPECT_EQ(AiBookTranslationJob::fromJson({{"progress", ""}, {"percent", 80}}, origin).progress, std::nullopt)
        << "an empty progress hides the later keys";

    // Several keys can feed one field, and a fixed preference decides: bookTitle beats title, and
    // stepName with stepDetails beats message. The status is trimmed and lower-cased, and a cover
    // path is completed with the origin.
    const AiBookTranslationJob job = AiBookTranslationJob::fromJson(
        {{"taskId", 12}, {"state", " Processing "}, {"stepName", "Тарау 3"}, {"stepDetails", "аударылуда"},
            {"message", "ignored"}, {"bookTitle", "Абай"}, {"coverUrl", "/uploads/c.png"}, {"title", "later"},
            {"createdAt", "2025-03-01T08:00:00Z"}, {"updatedAt", nullptr}, {"completedAt", "not a date"}},
        origin);
    EXPECT_EQ(job.id, u"12"_s);
    EXPECT_EQ(job.status, u"processing"_s);
    EXPECT_TRUE(job.isRunning());
    EXPECT_EQ(job.message, u"Тарау 3: аударылуда"_s);
    EXPECT_EQ(job.sourceTitle, u"Абай"_s);
    EXPECT_EQ(job.coverUrl, u"https://site.example/uploads/c.png"_s);
    EXPECT_EQ(job.createdAt, QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(job.updatedAt, std::nullopt);

    // No status reads as queued, which counts as running.
    const AiBookTranslationJob bare = AiBookTranslationJob::fromJson({{"title", "X"}}, origin);
    EXPECT_EQ(bare.status, u"queued"_s);
    EXPECT_TRUE(bare.isRunning());
    // An empty optional keeps the old value, so the title stays X while the book id and topic are
    // replaced.
    const AiBookTranslationJob copied = bare.copyWith(u"b"_s, std::nullopt, u"a"_s, u"t"_s);
    EXPECT_EQ(copied.sourceBookId, u"b"_s);
    EXPECT_EQ(copied.sourceTitle, u"X"_s);
    EXPECT_EQ(copied.topic, u"t"_s);
    EXPECT_TRUE(AiBookTranslationJob::fromJson({{"status", "Canceled"}}, origin).isFailed());
    EXPECT_TRUE(AiBookTranslationJob::fromJson({{"status", "published"}}, origin).isCompleted());
}

TEST_F(AiBookTranslationServiceTest, JobListsAreReadFromEveryShapeAndDeduplicated)
{
    // One job under "data", no list anywhere.
    wire.answer("GET", kJobsPath, jsonAnswer({{"data", {{"jobId", 7}, {"progress", 55}}}, {"ok", true}}));
    QList<AiBookTranslationJob> jobs = run(service.fetchJobs());
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].id, u"7"_s);
    EXPECT_DOUBLE_EQ(jobs[0].progress.value_or(-1), 0.55);

    // Five entries shrink to two. The one with just a translatedBookId and the bare text are
    // dropped; AB-1 and ab-1 are the same id, so the later updatedAt wins. A job with a title but
    // no id is kept.
    wire.answer("GET", kJobsPath,
        jsonAnswer({{"jobs",
            {{{"id", "AB-1"}, {"title", "old"}, {"updatedAt", "2025-01-01T00:00:00Z"}}, {{"translatedBookId", "only"}},
                "text entry", {{"id", "ab-1"}, {"title", "new"}, {"updatedAt", "2025-01-02T00:00:00Z"}},
                {{"title", "undated"}}}}}));
    jobs = run(service.fetchJobs());
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].sourceTitle, u"new"_s) << "the newer of two ids differing in case";
    EXPECT_EQ(jobs[1].sourceTitle, u"undated"_s);
}

TEST_F(AiBookTranslationServiceTest, ListingWalksOnlyReadsAndNeverFails)
{
    signIn();
    // Neither an error status nor an empty list ends the walk: both lead on to the next path until
    // /api/ai-books/jobs yields a job.
    wire.answer("GET", kJobsPath, FakeHttpAnswer::status(500, "<html>oops</html>"));
    wire.answer("GET", kJobPath, jsonAnswer(ordered_json::array()));
    wire.answer("GET", u"/api/ai-books/jobs"_s, jsonAnswer({{"items", {{{"id", "j1"}, {"status", "done"}}}}}));
    const QList<AiBookTranslationJob> jobs = run(service.fetchJobs());
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(jobs[0].isCompleted());

    EXPECT_TRUE(posts().empty()) << "a POST to these paths would start a translation";
    const std::vector<HttpRequest> &sent = wire.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].url.query(), u"take=40"_s);
    EXPECT_EQ(sent[1].url.query(), u"limit=40"_s);
    EXPECT_EQ(sent[0].headers.value("Accept"), "application/json");
    EXPECT_EQ(sent[0].headers.value("X-Device-ID"), run(deviceIds.getDeviceId()).toUtf8());
    EXPECT_TRUE(sent[0].headers.value("Authorization").value_or("").startsWith("Bearer "));
    EXPECT_FALSE(sent[0].headers.contains("Content-Type"));

    // The last endpoint failing by connection error leaves nothing to try, yet the call returns an
    // empty list; a thrown error would escape run and fail the test.
    wire.answer("GET", u"/api/ai-books/jobs"_s, FakeHttpAnswer::error(HttpError::Kind::Network));
    EXPECT_TRUE(run(service.fetchJobs()).isEmpty());
}

TEST_F(AiBookTranslationServiceTest, TopicsAreDeduplicatedOrFallBackToTheBuiltIns)
{
    // A refusal on the first path does not end the search for topics. From the second path's four
    // entries one remains: the blank and the number are dropped, and тарих repeats Тарих once case
    // is ignored, so the first spelling stays.
    wire.answer("GET", u"/api/ai-assistant/book-topics"_s, FakeHttpAnswer::status(403));
    wire.answer("GET", u"/api/ai-assistant/topics"_s, jsonAnswer({{"items", {"Тарих", " ", "тарих", 5}}}));
    const QList<AiBookTranslationTopic> topics = run(service.fetchTopics());
    ASSERT_EQ(topics.size(), 1);
    EXPECT_EQ(topics[0].id, u"Тарих"_s);
    EXPECT_EQ(wire.requests("GET", u"/api/ai-assistant/topics"_s)[0].url.query(), u"kind=book"_s);

    // slug stands in for the id, and without a label the id is shown as the label too.
    const AiBookTranslationTopic named = AiBookTranslationTopic::fromJson({{"slug", "biz"}, {"subtitle", "s"}});
    EXPECT_EQ(named, (AiBookTranslationTopic {u"biz"_s, u"biz"_s, u"s"_s}));

    wire.answer("GET", u"/api/ai-assistant/topics"_s, FakeHttpAnswer::status(200, "<html></html>"));
    const QList<AiBookTranslationTopic> builtIns = run(service.fetchTopics());
    ASSERT_EQ(builtIns.size(), 6);
    EXPECT_EQ(builtIns.first().id, u"self_help"_s);
    EXPECT_EQ(builtIns[3].label, u"Тарих"_s);
    EXPECT_EQ(builtIns.last().label, u"Тәрбие/Білім"_s);
}

// A list is read no further than its first hundred entries: 100,000 topics came back as 100,000 chips, and a
// job's place past the first hundred does not make it the newest shown. The text past them is not read at all, not
// even to see that it is whole: a list of megabytes was parsed whole on the UI thread first.
TEST_F(AiBookTranslationServiceTest, ListsAreReadNoFurtherThanTheirFirstHundredEntries)
{
    ordered_json topics = ordered_json::array();
    for (int at = 0; at < 1'000; ++at)
        topics.push_back("Тақырып " + std::to_string(at));
    wire.answer("GET", u"/api/ai-assistant/book-topics"_s, jsonAnswer({{"items", topics}}));
    EXPECT_EQ(run(service.fetchTopics()).size(), aiBookAnswers::kMaxListEntries);
    // Half of the text leaves the array unclosed, so a parser needing the whole document would
    // reject it. About five hundred entries are still complete, well past the hundred that are
    // read.
    const QByteArray whole = QByteArray::fromStdString(ordered_json({{"items", topics}}).dump());
    wire.answer("GET", u"/api/ai-assistant/book-topics"_s, FakeHttpAnswer::json(whole.left(whole.size() / 2)));
    const QList<AiBookTranslationTopic> cut = run(service.fetchTopics());
    ASSERT_EQ(cut.size(), aiBookAnswers::kMaxListEntries);
    EXPECT_EQ(cut.last().label, u"Тақырып 99"_s);

    // Positions count from 0: place 99 is the hundredth entry and is read, so sorting by date
    // brings it to the front. Place 100 is the first one left unread, and the remaining jobs share
    // one date.
    const struct {
        const char *name;
        int newestAt;
        bool newestFirst;
    } rows[] = {{"withinTheFirst", 99, true}, {"pastThem", 100, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ordered_json jobs = ordered_json::array();
        for (int at = 0; at < 1'000; ++at) {
            jobs.push_back({{"id", "job-" + std::to_string(at)},
                {"updatedAt", at == row.newestAt ? "2026-12-01T00:00:00Z" : "2025-01-01T00:00:00Z"}});
        }
        wire.answer("GET", kJobsPath, jsonAnswer({{"jobs", jobs}}));
        const QList<AiBookTranslationJob> listed = run(service.fetchJobs());
        ASSERT_FALSE(listed.isEmpty());
        EXPECT_EQ(listed.first().id == u"job-"_s + QString::number(row.newestAt), row.newestFirst);
    }
}

TEST_F(AiBookTranslationServiceTest, StartWithNothingChosenSendsNothing)
{
    // Instructions alone do not name a book. With blank manual text and no book the start is
    // refused before a request is sent.
    EXPECT_EQ(
        startOutcome(u"  "_s, u"Терминдерді сақта"_s, std::nullopt), u"Алдымен кітапты таңдаңыз не қолмен жазыңыз"_s);
    EXPECT_TRUE(wire.requests().empty());
}

TEST_F(AiBookTranslationServiceTest, AStartRefusedEverywhereTriesTwelveShapesAndQuotesThreeNotes)
{
    const AiBookTranslationTopic topic {u"history"_s, u" Тарих "_s};
    // Nothing is scripted, so each POST gets a 404. Twelve attempts fail but just the first three
    // are quoted, and those all name the first path because its three bodies are tried before the
    // next path.
    EXPECT_EQ(startOutcome(u" қолмен "_s, u" нұсқау "_s, abai(), topic),
        u"Кітап аудармасын бастау сәтсіз: /api/ai-assistant/book-translations: Exception: HTTP 404 | "
        u"/api/ai-assistant/book-translations: Exception: HTTP 404 | "
        u"/api/ai-assistant/book-translations: Exception: HTTP 404"_s);
    const std::vector<HttpRequest> sent = posts();
    // Four paths times three bodies: 0 to 2 go to the first path, 3 to 5 to the second, and so on
    // up to 11.
    ASSERT_EQ(sent.size(), 12u);
    // The same choices go out under three sets of key names. The first body has the topic's label,
    // the second also its id, and the third calls the label theme and adds a mode. Bytes are
    // compared, so key order matters.
    EXPECT_EQ(sent[0].body,
        R"({"bookId":"b-1","bookTitle":"Абай жолы","author":"Мұхтар Әуезов","topic":"Тарих","prompt":"нұсқау",)"
        R"("manualInput":"қолмен"})");
    EXPECT_EQ(sent[1].body,
        R"({"sourceBookId":"b-1","sourceTitle":"Абай жолы","sourceAuthor":"Мұхтар Әуезов","topicId":"history",)"
        R"("topic":"Тарих","manualPrompt":"нұсқау","query":"қолмен"})");
    EXPECT_EQ(sent[2].body,
        R"({"mode":"translate","id":"b-1","title":"Абай жолы","author":"Мұхтар Әуезов","book":"қолмен",)"
        R"("theme":"Тарих","instructions":"нұсқау"})");
    EXPECT_EQ(sent[0].headers.value("Content-Type"), "application/json");
    EXPECT_EQ(sent[3].url.path(), kJobPath);
    EXPECT_EQ(sent[6].url.path(), kBooksPath);
    EXPECT_EQ(sent[11].url.path(), kTranslatePath);

    // Only the manual text: only the keys that have a value, and mode.
    wire.answer("POST", kJobsPath, jsonAnswer({{"id", "m1"}}));
    const AiBookTranslationJob manual = run(service.startTranslation(u"Қолмен"_s, {}, std::nullopt, std::nullopt));
    EXPECT_EQ(posts().back().body, R"({"manualInput":"Қолмен"})");
    // The answer held just an id, so the typed text becomes the title.
    EXPECT_EQ(manual.sourceTitle, u"Қолмен"_s);
}

TEST_F(AiBookTranslationServiceTest, AStartEndsAtTheFirstAnswerThatMayHaveStartedSomething)
{
    // After a server error, a success without a readable job or a timeout, a job may already
    // exist, and a further shape could start a second one. So each row, the 403 included, expects
    // one POST and an outcome quoting one note.
    const struct {
        const char *name;
        FakeHttpAnswer answer;
        QString outcome;
    } rows[] = {
        {"serverError", jsonAnswer({{"message", "кезек толы"}}, 500),
            u"Кітап аудармасын бастау сәтсіз: /api/ai-assistant/book-translations: Exception: кезек толы"_s},
        {"forbidden", FakeHttpAnswer::status(403),
            u"Кітап аудармасын бастау сәтсіз: /api/ai-assistant/book-translations: Exception: Бұл әрекетке рұқсат "
            u"жоқ (403)"_s},
        {"successWithoutJob", jsonAnswer({{"ok", true}}),
            u"Кітап аудармасын бастау сәтсіз: /api/ai-assistant/book-translations: job parse сәтсіз"_s},
        {"successNotJson", FakeHttpAnswer::status(202, "accepted"),
            u"Кітап аудармасын бастау сәтсіз: /api/ai-assistant/book-translations: JSON емес"_s},
        {"timeout", FakeHttpAnswer::error(HttpError::Kind::Timeout),
            u"Кітап аудармасын бастау сәтсіз: /api/ai-assistant/book-translations: Exception: Жауап уақытында "
            u"келмеді"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = posts().size();
        wire.answer("POST", kJobsPath, row.answer);
        EXPECT_EQ(startOutcome({}, {}, abai()), row.outcome);
        EXPECT_EQ(posts().size(), before + 1);
    }

    // The 300 s limit runs on the injected clock.
    FakeHttpAnswer silent = jsonAnswer({{"id", "late"}});
    silent.held = true;
    wire.answer("POST", kJobsPath, silent);
    const qint64 before300 = clock.nowUtcMs();
    EXPECT_EQ(startOutcome({}, {}, abai()), rows[4].outcome);
    EXPECT_EQ(clock.nowUtcMs() - before300, 300000);

    // Refusals that surely started nothing move on; a long server text is cut before it is shown.
    const size_t before = posts().size();
    wire.answerSequence("POST", kJobsPath,
        {FakeHttpAnswer::status(405), FakeHttpAnswer::status(400),
            FakeHttpAnswer::status(502, QString(400, u'ж').toUtf8())});
    const QString longFailure = startOutcome({}, {}, abai());
    EXPECT_EQ(posts().size(), before + 3);
    EXPECT_TRUE(longFailure.startsWith(
        u"Кітап аудармасын бастау сәтсіз: /api/ai-assistant/book-translations: Exception: HTTP 405 | "_s));
    // The cut applies to the whole sentence, prefix and notes included, at 300 characters. The
    // final ж shows that it fell inside the server's 400-character text, with no ellipsis added.
    EXPECT_EQ(longFailure.size(), 300);
    EXPECT_TRUE(longFailure.endsWith(u"ж"_s));
}

TEST_F(AiBookTranslationServiceTest, AnAcceptedJobComesFromItsHeadersOrItsBody)
{
    const auto answerWith = [](HttpHeaders headers, const ordered_json &body) {
        FakeHttpAnswer answer = jsonAnswer(body);
        for (const auto &[name, value] : headers.fields())
            answer.response.headers.set(name, value);
        return answer;
    };
    // The body has a job in every table row, so the id and status show which source won: a header
    // gives queued, the body pending.
    const ordered_json bodyJob {{"job", {{"id", "from-body"}, {"status", "pending"}}}};
    // Header values are trimmed, and Location gives its last path segment, 77. With a trailing
    // slash that segment is empty, so the body is used. x-request-id names a request and not a
    // job, so it is passed over.
    const struct {
        const char *name;
        HttpHeaders headers;
        QString id;
        QString status;
    } rows[] = {
        {"jobIdHeader", {{"X-Job-Id", " h-1 "}}, u"h-1"_s, u"queued"_s},
        {"taskIdHeader", {{"x-task-id", "t-2"}}, u"t-2"_s, u"queued"_s},
        {"location", {{"Location", "https://api.example/api/jobs/77"}}, u"77"_s, u"queued"_s},
        {"locationEndingInSlash", {{"Location", "/api/jobs/77/"}}, u"from-body"_s, u"pending"_s},
        {"requestIdAlone", {{"x-request-id", "proxy-9"}}, u"from-body"_s, u"pending"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        wire.answer("POST", kJobsPath, answerWith(row.headers, bodyJob));
        const AiBookTranslationJob job
            = run(service.startTranslation({}, {}, abai(), AiBookTranslationTopic {u"h"_s, u"Тарих"_s}));
        EXPECT_EQ(job.id, row.id);
        EXPECT_EQ(job.status, row.status);
        // Neither source carries these fields; they are filled in from the book and topic the
        // caller chose.
        EXPECT_EQ(job.sourceBookId, u"b-1"_s);
        EXPECT_EQ(job.sourceTitle, u"Абай жолы"_s);
        EXPECT_EQ(job.sourceAuthor, u"Мұхтар Әуезов"_s);
        EXPECT_EQ(job.topic, u"Тарих"_s);
    }
    wire.answer("POST", kJobsPath, answerWith({{"x-job-id", "h-3"}}, ordered_json("not a job")));
    const AiBookTranslationJob headerOnly = run(service.startTranslation(u"Қолмен"_s, {}, std::nullopt, std::nullopt));
    EXPECT_EQ(headerOnly.id, u"h-3"_s) << "the body is not read";
    // Equality is exact because the time comes from the injected clock, which does not move during
    // the call.
    EXPECT_EQ(headerOnly.createdAt, clock.nowUtc());
}

TEST_F(AiBookTranslationServiceTest, SearchTakesTheFirstEndpointWithResults)
{
    EXPECT_TRUE(run(service.searchBooks(u"  \t"_s)).isEmpty());
    EXPECT_TRUE(wire.requests().empty());
    EXPECT_TRUE(catalogueWire.requests().empty());

    // One object with a title reads as a one-element list, its id being the title.
    wire.answer("POST", kSearchPath, jsonAnswer({{"title", "Қан мен тер"}, {"coverUrl", "/c/1.png"}}));
    QList<AiBookSearchResult> found = run(service.searchBooks(u" Қан "_s));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, u"Қан мен тер"_s);
    EXPECT_TRUE(found[0].coverUrl.value_or(QString()).endsWith(u"/c/1.png"_s));
    // Both GET forms, with query and with q, were tried and refused before the POST form answered.
    const std::vector<HttpRequest> gets = wire.requests("GET", kSearchPath);
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(QUrlQuery(gets[0].url).queryItemValue(u"query"_s, QUrl::FullyDecoded), u"Қан"_s);
    EXPECT_EQ(QUrlQuery(gets[1].url).queryItemValue(u"q"_s, QUrl::FullyDecoded), u"Қан"_s);
    EXPECT_EQ(wire.requests("POST", kSearchPath)[0].body, R"({"query":"Қан"})");

    wire.answer("POST", kSearchPath, FakeHttpAnswer::status(404));
    // X1 and x1 are one id, and an entry without an id uses its title, so "no id" and "No Id "
    // collapse as well. The twelve entries added below push the total past the limit of 12.
    ordered_json items = ordered_json::array({{{"id", " X1 "}, {"title", "a"}}, {{"id", "x1"}, {"title", "b"}},
        {{"name", "no id"}}, {{"name", "No Id "}}, {{"author", "untitled"}}});
    for (int i = 0; i < 12; ++i)
        items.push_back({{"id", "n" + std::to_string(i)}});
    wire.answer("GET", u"/api/ai-assistant/books"_s, jsonAnswer({{"results", items}}));
    found = run(service.searchBooks(u"x"_s));
    ASSERT_EQ(found.size(), 12);
    EXPECT_EQ(found[0].title, u"a"_s);
    EXPECT_EQ(found[1].title, u"no id"_s);
    EXPECT_EQ(found[2].title, u"Белгісіз кітап"_s);
    EXPECT_TRUE(catalogueWire.requests().empty());
}

TEST_F(AiBookTranslationServiceTest, SearchFallsBackToTheRankedCatalogue)
{
    // The expected order is exact title, title beginning with the query, title containing it, then
    // author match, ignoring case and outer spaces. The entry other matches nowhere and is
    // dropped. The input order differs from the result.
    ordered_json books = ordered_json::array({
        {{"id", "other"}, {"title", "Соқпақ"}, {"author", "Біреу"}},
        {{"id", "mine"}, {"title", "My kit"}},
        {{"id", "exact"}, {"title", " Kit "}},
        {{"id", "kitchen"}, {"title", "Kitchen notes"}},
        {{"id", "author"}, {"title", "Жол"}, {"author", "Kitaev"}},
    });
    catalogueWire.answer("GET", u"/api/Books"_s, jsonAnswer(books));
    const QList<AiBookSearchResult> found = run(service.searchBooks(u"kit"_s));
    QStringList ids;
    for (const AiBookSearchResult &result : found)
        ids.append(result.id);
    EXPECT_EQ(ids, (QStringList {u"exact"_s, u"kitchen"_s, u"mine"_s, u"author"_s}));
    EXPECT_EQ(wire.requests().size(), 19u) << "every shape of the back end's search is tried first";

    QList<BookModel> many;
    // Ranking itself keeps all 13 matches; the limit of 12 is applied by the service, as the
    // search below shows.
    for (int i = 0; i < 13; ++i)
        many.append(BookModel::fromJson({{"id", "k" + std::to_string(i)}, {"title", "Kit " + std::to_string(i)}}));
    EXPECT_EQ(aiBookAnswers::rankFallbackBooks(many, u"kit"_s).size(), 13);
    ordered_json thirteen = ordered_json::array();
    for (const BookModel &book : many)
        thirteen.push_back({{"id", book.id}, {"title", book.title}});
    catalogueWire.answer("GET", u"/api/Books"_s, jsonAnswer(thirteen));
    EXPECT_EQ(run(service.searchBooks(u"kit"_s)).size(), 12);

    catalogueWire.answer("GET", u"/api/Books"_s, FakeHttpAnswer::status(500));
    EXPECT_TRUE(run(service.searchBooks(u"kit"_s)).isEmpty());
}

TEST_F(AiBookTranslationServiceTest, AfterDisposeOperationsEndAsOnFailures)
{
    // After dispose each operation ends as if the network had failed: empty lists, the built-in
    // topics, or the start's usual failure text. No request reaches wire.
    service.dispose();
    EXPECT_TRUE(run(service.fetchJobs()).isEmpty());
    EXPECT_EQ(run(service.fetchTopics()).size(), 6);
    EXPECT_TRUE(startOutcome(u"Абай"_s, {}, std::nullopt).startsWith(u"Кітап аудармасын бастау сәтсіз: "_s));
    EXPECT_TRUE(run(service.searchBooks(u"kit"_s)).isEmpty());
    EXPECT_TRUE(wire.requests().empty());
}

} // namespace
} // namespace ai_book_translation_service_test
