#include "app/platform/http/qt_http_client.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/articles/article_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Passes requests on to the wire and keeps the URL of each exactly as it was sent, query order included (the
// stand-in's log gives the query as a sorted map).
class UrlRecorder final : public HttpClient {
public:
    UrlRecorder(std::unique_ptr<HttpClient> wire, std::vector<QUrl> &urls)
        : m_wire(std::move(wire))
        , m_urls(urls)
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // The URL has to be copied before the request is moved on, since the moved-from request
        // may no longer hold it. This is a plain function returning the wire's task, so the note
        // is made at the call itself.
        m_urls.push_back(request.url);
        return m_wire->send(std::move(request));
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        m_urls.push_back(request.url);
        return m_wire->open(std::move(request));
    }

private:
    std::unique_ptr<HttpClient> m_wire;
    std::vector<QUrl> &m_urls;
};

// A base class of its own, listed before SessionStandIn, because bases are built in that order:
// settings() is called to construct SessionStandIn and needs a server that already has an address.
struct StandInServer {
    BackendStandIn standIn;

    ApiSettings settings() const
    {
        ApiSettings settings;
        settings.primaryBaseUrl = standIn.url({}).toString();
        return settings;
    }
};

// The article service and its user service over the platform client, against the HTTPS stand-in.
class ArticleServiceStandIn : public testing::Test, public StandInServer, public SessionStandIn {
protected:
    ArticleServiceStandIn()
        : SessionStandIn(settings())
    {
        auto userWire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        // The raw pointer is taken before ownership moves into the service. It is valid only as
        // long as the service keeps the client, and run() reads it.
        m_userWire = userWire.get();
        user = std::make_unique<UserService>(userContext(), std::move(userWire));
        auto wire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        m_wire = wire.get();
        // The recorder wraps the article client alone, so requests sent by the user service never
        // appear in sentUrls.
        service = std::make_unique<ArticleService>(
            ArticleService::Context {{api, region, deviceIds, clock}, preferences, &tokens, nullptr, nullptr},
            user.get(), std::make_unique<UrlRecorder>(std::move(wire), sentUrls));
    }

    // heldAtServer: how many of the requests under way the server holds on purpose.
    template<typename T>
    T run(QCoro::Task<T> task, std::function<int()> heldAtServer = {})
    {
        RunTaskOptions options;
        options.outsideWorkPending = [this, heldAtServer] {
            // The allowance is asked again at each check, because the number of held requests
            // changes during a run. With one request held and another travelling, 2 > 1 keeps the
            // clock still; with the held one alone, 1 > 1 is false and the clock may move on. The
            // user client gets no such allowance.
            const int held = heldAtServer ? heldAtServer() : 0;
            return m_wire->activeRequestCount() > held || m_userWire->activeRequestCount() > 0;
        };
        return runTask(clock, std::move(task), options);
    }

    // The refresh endpoint hands out this token.
    QString routeRefresh()
    {
        // The exp claim counts seconds, hence the division by 1000. The token expires two hours
        // after the fake clock's present, so it must be judged by that clock and not by the real
        // one.
        const QString fresh = unsignedJwt({{"sub", "7"}, {"exp", clock.nowUtcMs() / 1000 + 7200}, {"n", 2}});
        standIn.route("POST", u"/api/Auth/refresh-token"_s,
            StandInAnswer::json(QByteArray::fromStdString(ordered_json {{"accessToken", fresh}}.dump())));
        return fresh;
    }

    // Declared before the service, and so destroyed after it, because the recorder inside the
    // service writes through a reference to this list.
    std::vector<QUrl> sentUrls;
    std::unique_ptr<UserService> user;
    std::unique_ptr<ArticleService> service;

private:
    QtHttpClient *m_wire = nullptr;
    QtHttpClient *m_userWire = nullptr;
};

// Keeps the order of the list, so comparing the result checks the order of the articles as well as
// their presence.
QStringList idsOf(const QList<ArticleModel> &articles)
{
    QStringList ids;
    for (const ArticleModel &article : articles)
        ids << article.id;
    return ids;
}

TEST_F(ArticleServiceStandIn, ListsSendTheirQueryInOrderWithoutAuthorisation)
{
    // Signed in on purpose: a token is at hand, so the missing Authorization header below is the
    // list request's own doing.
    signIn();
    standIn.route("GET", u"/api/Articles"_s, StandInAnswer::json(R"([{"id":"a","title":"A"}])"));
    // A skip of 0 and an empty category slug leave no key in the query. The author holds an
    // ampersand, which must travel as %26 or the server would see the name end there and a new key
    // begin.
    const struct {
        const char *name;
        int take;
        ArticleListQuery query;
        QString sent;
    } rows[] = {
        {"takeOnly", 8, {.skip = 0}, u"take=8"_s},
        {"everyKeyInOrder", 8,
            {.skip = 16, .includeContent = true, .categorySlug = u""_s, .type = u"story"_s, .author = u"Әуезов & Co"_s},
            u"take=8&skip=16&includeContent=true&type=story&author=%D3%98%D1%83%D0%B5%D0%B7%D0%BE%D0%B2%20%26%20Co"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Both logs are emptied for each row, so the count of one and the first entry belong to
        // this row's request.
        sentUrls.clear();
        standIn.clearRequests();
        EXPECT_EQ(idsOf(run(service->fetchArticles(row.take, row.query))), QStringList {u"a"_s});
        ASSERT_EQ(sentUrls.size(), 1u);
        EXPECT_EQ(sentUrls.front().query(QUrl::FullyEncoded), row.sent);
        const StandInRequest received = standIn.requests("GET", u"/api/Articles"_s).at(0);
        EXPECT_FALSE(received.headers.contains("Authorization"));
        EXPECT_EQ(received.headers.value("Accept"), "application/json");
    }
    // The log still holds the last row's request, as it is cleared at the start of a row. The
    // server must decode the author back to the text that was passed in.
    EXPECT_EQ(standIn.requests("GET", u"/api/Articles"_s).at(0).queryValue(u"author"_s), u"Әуезов & Co"_s);

    // The two shortcuts bring their own default counts: 8 for a type and 24 for an author.
    run(service->fetchArticlesByType(u"story"_s));
    EXPECT_EQ(sentUrls.back().query(QUrl::FullyEncoded), u"take=8&type=story"_s);
    run(service->fetchArticlesByAuthor(u"Абай"_s));
    EXPECT_EQ(sentUrls.back().query(QUrl::FullyEncoded), u"take=24&author=%D0%90%D0%B1%D0%B0%D0%B9"_s);
}

TEST_F(ArticleServiceStandIn, ListRepliesAreReadInEveryWrapperAndBadRecordsAreSkipped)
{
    // Entries that are not objects, such as 7 and "x", are dropped, while a record without a title
    // stays and "Id" works as well as "id". A "data" value that is an object does not end the
    // search for a list, and "items" wins over "articles". A body that cannot be read gives an
    // empty list, not an error.
    const struct {
        const char *name;
        QByteArray body;
        QStringList ids;
    } rows[] = {
        {"bareList", R"([{"id":"a","title":"A"},7,"x",{"id":"b"}])", {u"a"_s, u"b"_s}},
        {"articlesWrapper", " \n{\"articles\":[{\"id\":\"a\"},{\"Id\":\"c\"}]} ", {u"a"_s, u"c"_s}},
        {"itemsBeforeArticles", R"({"data":{"x":1},"items":[{"id":"i"}],"articles":[{"id":"a"}]})", {u"i"_s}},
        {"objectWithoutList", R"({"data":{"id":"a"}})", {}},
        {"emptyBody", "", {}},
        {"notJson", "<html><body>Bad gateway</body></html>", {}},
        // One record whose categories are no list costs that record only.
        {"recordWithCategoriesObject", R"([{"id":"a"},{"id":"b","categories":{"id":1}},{"id":"c"}])", {u"a"_s, u"c"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.route("GET", u"/api/Articles"_s, StandInAnswer::json(row.body));
        EXPECT_EQ(idsOf(run(service->fetchArticles(20))), row.ids);
    }
    // A server that sends far more than was asked for costs no more than was asked: its list is read no further.
    QByteArray many = "[";
    // Builds [{"id":"a0"},{"id":"a1"} and so on: each record but the first starts with its comma,
    // and the closing bracket is added when the route is set.
    for (int at = 0; at < 100'000; ++at)
        many += (at ? ",{\"id\":\"a" : "{\"id\":\"a") + QByteArray::number(at) + "\"}";
    standIn.route("GET", u"/api/Articles"_s, StandInAnswer::json(many + ']'));
    EXPECT_EQ(idsOf(run(service->fetchArticles(3))), (QStringList {u"a0"_s, u"a1"_s, u"a2"_s}));

    // The body is a readable empty list, so the failure can only come from the status.
    standIn.route("GET", u"/api/Articles"_s, StandInAnswer::json(R"([])", 500));
    try {
        run(service->fetchArticles(20));
        ADD_FAILURE() << "no failure";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"Failed to fetch articles: 500"_s);
    }
}

TEST_F(ArticleServiceStandIn, OneArticleIsReadFromItsWrapperAndKeptOffline)
{
    // A row without a title expects no article at all. A bare object needs an id or a title to
    // count as an article.
    const struct {
        const char *name;
        QByteArray body;
        std::optional<QString> title;
    } rows[] = {
        {"underData", R"({"data":{"id":"a b","title":"Абай жолы"}})", u"Абай жолы"_s},
        {"bareWithTitle", R"({"title":"Тек тақырып"})", u"Тек тақырып"_s},
        {"bareWithoutIdOrTitle", R"({"name":"x"})", std::nullopt},
        {"list", R"([{"id":"a b"}])", std::nullopt},
        {"empty", "  ", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.route("GET", u"/api/Articles/a b"_s, StandInAnswer::json(row.body));
        // The padded identifier must be trimmed, since the route is registered for the bare "a b".
        const std::optional<ArticleModel> article = run(service->fetchArticle(u" a b "_s));
        // Presence is compared first, and the titles only when both sides have one, so a mismatch
        // is reported without reading an empty optional.
        EXPECT_EQ(article.has_value(), row.title.has_value());
        if (article && row.title) {
            EXPECT_EQ(article->title, *row.title);
        }
    }
    // The identifier travels as one percent-encoded segment.
    EXPECT_EQ(sentUrls.back().path(QUrl::FullyEncoded), u"/api/Articles/a%20b"_s);
    EXPECT_THROW(run(service->fetchArticle(u"a/b?c#d"_s)), UserError); // unrouted: 404
    // Splitting at slashes gives the scheme, an empty part and the host as sections 0 to 2, so
    // section 3 onwards is the path. Encoded, the slash, question mark and hash of the identifier
    // stay inside its one segment.
    EXPECT_EQ(sentUrls.back().toString(QUrl::FullyEncoded).section(u'/', 3), u"api/Articles/a%2Fb%3Fc%23d"_s);

    // The copy must still be the one from the first row, although a title-only reply and several
    // unusable ones came later for the same identifier.
    const std::optional<ArticleModel> kept = run(service->loadCachedArticle(u"a b"_s));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->title, u"Абай жолы"_s);

    // A blank identifier, and one that no path segment can hold, send nothing.
    standIn.clearRequests();
    for (const QString &unusable : {u"   "_s, u".."_s, u" . "_s})
        EXPECT_EQ(run(service->fetchArticle(unusable)), std::nullopt);
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(ArticleServiceStandIn, ARefusedReadIsRepeatedOnceOnlyWithoutTheRestrictionHeader)
{
    StandInAnswer restricted = StandInAnswer::json("{}", 401);
    // The same 401 as in the other rows. This header is the one difference that makes the refusal
    // final.
    restricted.headers.set("x-zelmora-account-restriction", "ACCOUNT_DEVICE_LIMIT");
    const struct {
        const char *name;
        bool signedIn;
        StandInAnswer refusal;
        size_t reads;
        bool answered;
    } rows[] = {
        {"refusedTokenIsRefreshed", true, StandInAnswer::json("{}", 401), 2, true},
        {"restrictedIsFinal", true, restricted, 1, false},
        {"noTokenSentIsFinal", false, StandInAnswer::json("{}", 401), 1, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Rows share one session, and the first leaves a refreshed token behind. Both tokens are
        // deleted so that the unsigned row really has none to send.
        runTask(clock, tokens.deleteToken());
        runTask(clock, tokens.deleteRefreshToken());
        if (row.signedIn)
            signIn();
        const QString fresh = routeRefresh();
        // The second answer would succeed, so a repeat made where none is allowed shows up as an
        // article and as a second read.
        standIn.routeSequence(
            "GET", u"/api/Articles/a"_s, {row.refusal, StandInAnswer::json(R"({"id":"a","title":"A"})")});
        standIn.clearRequests();
        try {
            const std::optional<ArticleModel> article = run(service->fetchArticle(u"a"_s));
            EXPECT_TRUE(row.answered);
            EXPECT_EQ(article.value_or(ArticleModel {}).title, u"A"_s);
        } catch (const UserError &error) {
            EXPECT_FALSE(row.answered);
            EXPECT_EQ(error.message(), u"Failed to fetch article: 401"_s);
        }
        const std::vector<StandInRequest> reads = standIn.requests("GET", u"/api/Articles/a"_s);
        ASSERT_EQ(reads.size(), row.reads);
        if (row.answered) {
            // The repeated read must carry the token from the refresh, not the one that was
            // refused.
            EXPECT_EQ(reads.back().headers.value("Authorization"), "Bearer " + fresh.toUtf8());
        }
        EXPECT_EQ(standIn.requests("POST", u"/api/Auth/refresh-token"_s).size(), row.answered ? 1u : 0u);
    }
}

TEST_F(ArticleServiceStandIn, ASignInRevokedWhileTheArticleIsReadGivesNothing)
{
    signIn();
    StandInAnswer held = StandInAnswer::json(R"({"id":"a","title":"A"})");
    // The gate holds the reply back at the server, which fixes the order: the read is under way
    // first, then the session is revoked, then the read is answered.
    held.gate = std::make_shared<StandInGate>();
    standIn.route("GET", u"/api/Articles/a"_s, held);
    standIn.route("POST", u"/api/Articles/a/read"_s, StandInAnswer::json(R"({"code":"SESSION_REVOKED"})", 401));
    // While the read is held at the server, another answer revokes the session; then the read is answered.
    std::optional<QCoro::Task<>> revoking;
    QObject context;
    held.gate->whenReached(&context, [this, &revoking, gate = held.gate.get()] {
        // The coroutine captures nothing and takes the service and gate as parameters, which are
        // kept in its frame. Captures would vanish with the temporary lambda at the first
        // suspension.
        revoking.emplace([](ArticleService &articles, StandInGate *opened) -> QCoro::Task<> {
            co_await articles.recordRead(u"a"_s);
            opened->open();
        }(*service, gate));
    });

    // The held read is no reason to keep the fake clock still: the revocation's own steps wait on it.
    const std::function<int()> heldReads = [gate = held.gate] { return gate->isReached() && !gate->isOpen() ? 1 : 0; };
    // Once the gate is reached and still closed, heldReads gives 1. The held read alone then lets
    // the clock run, while the read mark travelling beside it still keeps the clock still.
    EXPECT_EQ(run(service->fetchArticle(u"a"_s), heldReads), std::nullopt);
    // A revoked session must not lead to a second read, and the stored token is gone afterwards.
    EXPECT_EQ(standIn.requests("GET", u"/api/Articles/a"_s).size(), 1u);
    EXPECT_EQ(runTask(clock, tokens.readToken()), std::nullopt);
    EXPECT_EQ(run(service->loadCachedArticle(u"a"_s)), std::nullopt); // nothing of the revoked answer is kept
}

TEST_F(ArticleServiceStandIn, ReadMarksSendNoTokenAndNeverFail)
{
    signIn();
    standIn.route("POST", u"/api/Articles/a/read"_s, StandInAnswer::json("{}", 500));
    // The server answers 500, yet the task has to end normally; an exception here would fail the
    // test.
    run(service->recordRead(u"a"_s));
    const std::vector<StandInRequest> marks = standIn.requests("POST", u"/api/Articles/a/read"_s);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_FALSE(marks.front().headers.contains("Authorization"));
    EXPECT_TRUE(marks.front().body.isEmpty());
    run(service->recordRead(u" "_s));
    // The blank identifier sends nothing, so the log still holds the first mark alone.
    EXPECT_EQ(standIn.requests().size(), 1u);
    // Stays last in the test, because the client is closed from here on.
    service->dispose();
    run(service->recordRead(u"a"_s)); // a closed client is logged, not thrown
}

TEST_F(ArticleServiceStandIn, ContentUpdatesTryTheNextEndpointOnlyAfter404Or405)
{
    signIn();
    standIn.route("PUT", u"/api/Articles/a"_s, StandInAnswer::json("{}", 404));
    standIn.route("PATCH", u"/api/Articles/a"_s, StandInAnswer::json("{}", 405));
    standIn.route("PUT", u"/api/Articles/a/content"_s, StandInAnswer::json(R"({"data":{"id":"a","title":"Жаңа"}})"));
    // Padding is trimmed from identifier, title and author, and the blank summary is left out of
    // the body. The quoted wwwroot path becomes /uploads/a.jpg and the cover loses its "./". Tags
    // are no media path, so "~/x.png" stays as typed there.
    ArticleContentUpdate update {.id = u" a "_s,
        .title = u" Жаңа "_s,
        .contentJson = uR"({"segments":[]})"_s,
        .isActive = false,
        .summary = u"  "_s,
        .thumbnailUrl = uR"( "wwwroot\uploads\a.jpg" )"_s,
        .coverImageUrl = u"./img/x.png"_s,
        .author = u" Абай "_s,
        .tags = u"~/x.png"_s};
    const std::optional<ArticleModel> updated = run(service->updateArticleContent(update));
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->title, u"Жаңа"_s);
    const std::vector<StandInRequest> sent = standIn.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].method, "PUT");
    EXPECT_EQ(sent[2].path, u"/api/Articles/a/content"_s);
    EXPECT_EQ(sent[2].headers.value("Authorization"), "Bearer " + runTask(clock, tokens.readToken())->toUtf8());
    // Compared byte by byte, so the order of the keys counts too. The content travels as a string
    // with its inner quotes escaped, not as a nested object.
    EXPECT_EQ(sent[2].body,
        R"({"id":"a","title":"Жаңа","contentJson":"{\"segments\":[]}","isActive":false,)"
        R"("thumbnailUrl":"/uploads/a.jpg","coverImageUrl":"img/x.png","author":"Абай","tags":"~/x.png"})");
    EXPECT_EQ(ArticleService::normalizeMediaPath(u"~/x.png"_s), u"/x.png"_s);

    // Any other status ends the tries at once, with the reply's first 200 characters.
    standIn.clearRequests();
    // The body has 250 characters. The cut after 200 leaves x's only, so none of the digits may
    // appear in the message.
    const QByteArray longBody = QByteArray(240, 'x') + "0123456789";
    standIn.route("PUT", u"/api/Articles/a"_s, StandInAnswer::text(longBody, 500));
    try {
        run(service->updateArticleContent(update));
        ADD_FAILURE() << "no failure";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"Update article failed: 500 "_s + QString(200, u'x') + u"..."_s);
    }
    // PATCH and the content endpoint still have routes, so a single request shows that the 500
    // stopped the chain.
    EXPECT_EQ(standIn.requests().size(), 1u);

    standIn.route("PUT", u"/api/Articles/a"_s,
        StandInAnswer::text("denied at /app/src/Edit.cs: Server=db1;Database=zel;Password=hunter2", 403));
    try {
        run(service->updateArticleContent(update));
        ADD_FAILURE() << "no failure";
    } catch (const AuthRequiredException &error) {
        // A 403 raises the authorisation error, and the server's file path and connection settings
        // are replaced by bracketed words before the text reaches the user.
        EXPECT_EQ(error.message(), u"Өңдеуге рұқсат жоқ (403). denied at [server path]: [server connection]"_s);
    }
    // A blank identifier is an error for an update, whereas reading an article with one simply
    // gives nothing.
    EXPECT_THROW(run(service->updateArticleContent({.id = u"  "_s})), UserError);
}

TEST_F(ArticleServiceStandIn, CreatingAnArticleNeedsATokenAndReportsRefusals)
{
    try {
        run(service->createArticle(u"T"_s, u"{}"_s, {}, u""_s));
        ADD_FAILURE() << "no failure";
    } catch (const AuthRequiredException &error) {
        EXPECT_EQ(error.message(), u"Authorization required"_s);
    }
    // The empty token is refused before anything is sent.
    EXPECT_TRUE(standIn.requests().empty());

    // The three answers are used up in order by the three create calls below. Another call in
    // between would shift the rest.
    standIn.routeSequence("POST", u"/api/Articles"_s,
        {StandInAnswer::json(R"({"item":{"id":"n1","title":"Жаңа мақала"}})", 201), StandInAnswer::json("{}", 403),
            StandInAnswer::text("failed: Server=db;Password=hunter2;Timeout=3", 500)});
    const std::optional<ArticleModel> created
        = run(service->createArticle(u"Жаңа мақала"_s, u"[]"_s, u"'./uploads/t.png'"_s, u"tok"_s));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->id, u"n1"_s);
    const StandInRequest posted = standIn.requests("POST", u"/api/Articles"_s).at(0);
    // The caller passes no active flag, yet the body says true. The quotes and the leading "./"
    // are gone from the thumbnail.
    EXPECT_EQ(
        posted.body, R"({"title":"Жаңа мақала","contentJson":"[]","isActive":true,"thumbnailUrl":"uploads/t.png"})");
    EXPECT_EQ(posted.headers.value("Authorization"), "Bearer tok");

    EXPECT_THROW(run(service->createArticle(u"T"_s, u"[]"_s, {}, u"tok"_s)), AuthRequiredException);
    try {
        run(service->createArticle(u"T"_s, u"[]"_s, {}, u"tok"_s));
        ADD_FAILURE() << "no failure";
    } catch (const AuthRequiredException &) {
        // This handler stands before the UserError one so that a 500 reported as a refusal is told
        // apart from the expected error.
        ADD_FAILURE() << "a server failure is no refusal";
    } catch (const UserError &error) {
        // The neighbouring Server and Password settings shrink to one placeholder, while Timeout,
        // which gives nothing away, stays readable.
        EXPECT_EQ(error.message(), u"Create article failed: 500 failed: [server connection];Timeout=3"_s);
    }
}

} // namespace
