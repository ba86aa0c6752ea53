#include "app/platform/http/qt_http_client.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The eight signature bytes are followed by filler, 48 bytes in all. No decoder could show this,
// but the cache accepts it as a PNG.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, 'p');
const QByteArray kHtml = "<!DOCTYPE html><html><body>Not found, but said with 200</body></html>";

// Notes the fake clock's time of every request it passes on.
class TimedRecorder final : public HttpClient {
public:
    TimedRecorder(std::unique_ptr<HttpClient> wire, Clock &clock, std::vector<qint64> &times)
        : m_wire(std::move(wire))
        , m_clock(clock)
        , m_times(times)
    {
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // The time is noted at the call, before the request reaches the network, so it marks the
        // start of a download.
        m_times.push_back(m_clock.nowUtcMs());
        return m_wire->send(std::move(request));
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        m_times.push_back(m_clock.nowUtcMs());
        return m_wire->open(std::move(request));
    }

private:
    std::unique_ptr<HttpClient> m_wire;
    Clock &m_clock;
    std::vector<qint64> &m_times;
};

// Comes before SessionStandIn in the fixture's base list, since that base is built from
// settings(), which asks the running server for its address.
struct ThumbnailStandInServer {
    BackendStandIn standIn;

    ApiSettings settings() const
    {
        ApiSettings settings;
        settings.primaryBaseUrl = standIn.url({}).toString();
        return settings;
    }
};

// Body, content type and status are set independently, so that a reply can contradict itself.
StandInAnswer picture(QByteArray body, QByteArray contentType, int status = 200)
{
    StandInAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.headers.set("Content-Type", contentType);
    return answer;
}

// The cache over the platform client against the HTTPS stand-in, its files in a folder of the test's own.
class ArticleThumbnailCache : public testing::Test, public ThumbnailStandInServer, public SessionStandIn {
protected:
    ArticleThumbnailCache()
        : SessionStandIn(settings())
        , m_previousSettings(ApiSettings::current())
    {
        ApiSettings::install(settings()); // picture candidates are built on the installed primary base
        auto wire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        m_wire = wire.get();
        // The callback keeps its own copy of the path. The temporary folder is declared after the
        // service and goes away first, so a reference into it would not last as long as the
        // callback.
        const QString support = m_support.path();
        service = std::make_unique<ArticleThumbnailCacheService>(
            ArticleThumbnailCacheService::Context {
                {api, region, deviceIds, clock}, &tokens, [support] { return support; }},
            chainOver(std::make_unique<TimedRecorder>(std::move(wire), clock, requestTimes)));
    }
    // Settings are installed through a static call and reach beyond this fixture. The earlier ones
    // were saved in the initialiser list, before the constructor body replaced them.
    ~ArticleThumbnailCache() override { ApiSettings::install(m_previousSettings); }

    template<typename T>
    T run(QCoro::Task<T> task, std::function<int()> heldAtServer = {})
    {
        RunTaskOptions options;
        // The clock stays still while more requests are active than the test says are held.
        // Without a callback, one active request is enough to stop it.
        options.outsideWorkPending
            = [this, heldAtServer] { return m_wire->activeRequestCount() > (heldAtServer ? heldAtServer() : 0); };
        return runTask(clock, std::move(task), options);
    }

    QString pathOf(const QString &id) const { return m_support.path() + u"/article_thumbnails/"_s + id + u".img"_s; }

    // Without a given time the file keeps the real time of writing, which has nothing to do with
    // the fake clock. A failed open ends this helper but not the test that called it.
    void writeCopy(const QString &id, const QByteArray &bytes, std::optional<QDateTime> modified = std::nullopt)
    {
        QDir().mkpath(m_support.path() + u"/article_thumbnails"_s);
        QFile file(pathOf(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.flush(); // before the time is set, which a later write would move
        if (modified)
            file.setFileTime(*modified, QFileDevice::FileModificationTime);
    }

    // A missing file and an empty one both give an empty array; use the file's existence where the
    // difference matters.
    QByteArray copyOf(const QString &id) const
    {
        QFile file(pathOf(id));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static ArticleModel article(const QString &id, const QString &thumbnail, std::optional<QString> updatedAt = {})
    {
        return ArticleModel {.id = id, .title = u"t"_s, .thumbnailUrl = thumbnail, .updatedAt = updatedAt};
    }

    std::unique_ptr<ArticleThumbnailCacheService> service;
    std::vector<qint64> requestTimes;

private:
    QTemporaryDir m_support;
    ApiSettings m_previousSettings;
    QtHttpClient *m_wire = nullptr;
};

TEST_F(ArticleThumbnailCache, UnusableOrOlderCopiesAreFetchedAgainAndSoundFreshOnesAreNot)
{
    standIn.route("GET", u"/uploads/a.png"_s, picture(kPng, "image/png"));
    const QDateTime longAgo = QDateTime::fromString(u"2020-01-01T00:00:00Z"_s, Qt::ISODate);
    // A copy that is too short or is a web page is fetched again whatever its age. A sound one is
    // replaced only when the article's update time is later: written in 2020 against an update of
    // 2025 means a fetch, written just now means none. Without an update time, even the copy of
    // 2020 stays.
    const struct {
        const char *name;
        QByteArray copy;
        std::optional<QDateTime> modified;
        std::optional<QString> updatedAt;
        bool fetched;
    } rows[] = {
        {"twentyBytes", QByteArray(20, 'x'), {}, {}, true},
        {"htmlPage", kHtml, {}, {}, true},
        {"soundAndNewerThanTheArticle", kPng, {}, u"2025-01-01T00:00:00Z"_s, false},
        {"soundWithoutUpdateTime", kPng, longAgo, {}, false},
        {"olderThanTheArticle", kPng + "old", longAgo, u"2025-01-01T00:00:00Z"_s, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.clearRequests();
        writeCopy(u"a"_s, row.copy, row.modified);
        // The result tells whether a new picture was stored, so false is also the answer for a
        // copy that needed no work.
        EXPECT_EQ(
            run(service->cacheThumbnailForArticle(article(u"a"_s, u"/uploads/a.png"_s, row.updatedAt))), row.fetched);
        EXPECT_EQ(standIn.requests().size(), row.fetched ? 1u : 0u);
        // The added "old" makes the planted copy differ from the served one, so a replacement can
        // be seen in the bytes.
        EXPECT_EQ(copyOf(u"a"_s), row.fetched ? kPng : row.copy);
    }
    // Nothing on the network to fetch: a shipped asset alone asks nothing.
    standIn.clearRequests();
    EXPECT_FALSE(run(service->cacheThumbnailForArticle(article(u"b"_s, u"assets/offline/images/articles/b.png"_s))));
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(ArticleThumbnailCache, TheBytesDecideWhetherAReplyIsAPicture)
{
    const QDateTime longAgo = QDateTime::fromString(u"2020-01-01T00:00:00Z"_s, Qt::ISODate);
    const QByteArray old = kPng + "old";
    // A PNG passes under a wrong content type, and a page fails under a neutral one. Sound bytes
    // do not help when the status is 404.
    const struct {
        const char *name;
        StandInAnswer answer;
        bool stored;
    } rows[] = {
        {"pngSentAsHtml", picture(kPng, "text/html"), true},
        {"pngSentAsOctetStream", picture(kPng, "application/octet-stream"), true},
        {"htmlSentAsOctetStream", picture(kHtml, "application/octet-stream"), false},
        {"htmlSentAsHtml", picture(kHtml, "text/html; charset=utf-8"), false},
        {"unknownBytesWithoutType", picture("just some bytes of no kind at all", ""), false},
        {"pictureWithAnErrorStatus", picture(kPng, "image/png", 404), false},
        {"emptyPicture", picture({}, "image/png"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.route("GET", u"/uploads/a.png"_s, row.answer);
        // Each row starts from a copy of 2020 against an update of 2025, so a download is tried
        // every time. A refused reply must then leave the old bytes as they were.
        writeCopy(u"a"_s, old, longAgo);
        EXPECT_EQ(
            run(service->cacheThumbnailForArticle(article(u"a"_s, u"/uploads/a.png"_s, u"2025-01-01"_s))), row.stored);
        EXPECT_EQ(copyOf(u"a"_s), row.stored ? kPng : old);
    }
}

TEST_F(ArticleThumbnailCache, AReplySlowerThanTwelveSecondsGivesFalseAndKeepsTheOldCopy)
{
    StandInAnswer held = picture(kPng, "image/png");
    // The gate stays shut until the checks are done, so the reply can never win against the time
    // limit.
    held.gate = std::make_shared<StandInGate>();
    // Outside the routed folders, so the routing client makes one attempt only.
    standIn.route("GET", u"/images/slow.png"_s, held);
    const QByteArray old = kPng + "old";
    writeCopy(u"a"_s, old, QDateTime::fromString(u"2020-01-01T00:00:00Z"_s, Qt::ISODate));
    const qint64 started = clock.nowUtcMs();

    // Once the gate holds the reply, nothing but the fake clock can end the wait.
    const std::function<int()> heldReplies
        = [gate = held.gate] { return gate->isReached() && !gate->isOpen() ? std::numeric_limits<int>::max() : 0; };
    // Before the gate is reached the allowance is 0, and the clock waits for the request to
    // travel. Afterwards it is the largest int, no request counts as pending, and the clock may
    // run to the limit.
    EXPECT_FALSE(
        run(service->cacheThumbnailForArticle(article(u"a"_s, u"images/slow.png"_s, u"2025-01-01"_s)), heldReplies));
    // The elapsed time is exact because the fake clock stood still during the real network work.
    EXPECT_EQ(clock.nowUtcMs() - started, 12000);
    EXPECT_EQ(copyOf(u"a"_s), old);
    held.gate->open();
}

TEST_F(ArticleThumbnailCache, ABatchFetchesTheFirstDistinctArticlesSixtyMillisecondsApart)
{
    QList<ArticleModel> articles;
    for (int i = 0; i < 100; ++i) {
        standIn.route("GET", u"/uploads/%1.png"_s.arg(i), picture(kPng, "image/png"));
        articles << article(QString::number(i), u"/uploads/%1.png"_s.arg(i));
    }
    // A limit of 0 means no downloads, not an unlimited batch.
    EXPECT_EQ(run(service->cacheMissingThumbnails(articles, 0)), 0);
    EXPECT_TRUE(standIn.requests().empty());

    const qint64 started = clock.nowUtcMs();
    EXPECT_EQ(run(service->cacheMissingThumbnails(articles, 60)), 60);
    const std::vector<StandInRequest> requests = standIn.requests();
    ASSERT_EQ(requests.size(), 60u);
    ASSERT_EQ(requestTimes.size(), 60u);
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].path, u"/uploads/%1.png"_s.arg(i));
        // Downloads take no fake time, so request i starts at exactly i * 60 ms: the second at 60,
        // the last at 59 * 60 = 3540.
        EXPECT_EQ(requestTimes[i] - started, qint64(i) * 60);
    }
    EXPECT_EQ(clock.nowUtcMs() - started, 60 * 60); // a pause after the last one too
    EXPECT_TRUE(QFileInfo::exists(pathOf(u"59"_s)));
    // Number 60 is the first article beyond the limit of 60, as the names start at 0.
    EXPECT_FALSE(QFileInfo::exists(pathOf(u"60"_s)));

    // A second record of an article replaces the first in its place: one download, of the later picture.
    standIn.clearRequests();
    standIn.route("GET", u"/uploads/later.png"_s, picture(kPng, "image/png"));
    // The identifiers " r " and "r" are the same article once trimmed, and the record with an
    // empty one is dropped, which leaves one download out of three records.
    const QList<ArticleModel> repeated = {article(u" r "_s, u"/uploads/earlier.png"_s),
        article(u""_s, u"/uploads/x.png"_s), article(u"r"_s, u"/uploads/later.png"_s)};
    EXPECT_EQ(run(service->cacheMissingThumbnails(repeated, 5)), 1);
    ASSERT_EQ(standIn.requests().size(), 1u);
    EXPECT_EQ(standIn.requests().front().path, u"/uploads/later.png"_s);
}

TEST_F(ArticleThumbnailCache, TheTokenGoesOnlyToTheAppsOwnOriginsOverHttps)
{
    signIn();
    const QString primary = standIn.url({}).toString();
    // The second row has the host and port of the first and differs in scheme alone, so it shows
    // that the same origin name is not enough without HTTPS.
    const struct {
        const char *name;
        QString url;
        bool authorised;
    } rows[] = {
        {"httpsAppOrigin", primary + u"/uploads/a.png"_s, true},
        {"httpAppOrigin",
            u"http://"_s + standIn.url({}).host() + u":"_s + QString::number(standIn.port()) + u"/uploads/a.png"_s,
            false},
        {"otherHost", u"https://cdn.elsewhere.test/uploads/a.png"_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // This only builds the headers and sends nothing, which is why a host that does not exist
        // can be asked about.
        const HttpHeaders headers = run(service->requestHeaders(QUrl(row.url)));
        EXPECT_EQ(headers.value("Accept"), "image/*,*/*;q=0.8");
        EXPECT_EQ(headers.contains("Authorization"), row.authorised);
        if (row.authorised) {
            // A JWT starts with the Base64 form of its JSON header, whose opening brace and quote
            // give "ey".
            EXPECT_TRUE(headers.value("Authorization")->startsWith("Bearer ey"));
        }
    }

    // And on the wire: the download from the primary base carries it.
    standIn.route("GET", u"/uploads/a.png"_s, picture(kPng, "image/png"));
    EXPECT_TRUE(run(service->cacheThumbnailForArticle(article(u"a"_s, u"/uploads/a.png"_s))));
    EXPECT_TRUE(standIn.requests().front().headers.value("Authorization")->startsWith("Bearer "));
}

TEST_F(ArticleThumbnailCache, OnlyAPlainIdentifierNamesAFile)
{
    EXPECT_EQ(service->localThumbnailPath(u" a-1_B "_s), pathOf(u"a-1_B"_s));
    // Separators and dots could lead out of the picture folder, and the space inside "a b" is
    // refused as well. Each of these identifiers must fail for the path, the download and the
    // deletion alike, with no request sent.
    for (const QString &id : {u""_s, u"a/b"_s, u"..\\x"_s, u".."_s, u"a b"_s}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(service->localThumbnailPath(id), std::nullopt);
        EXPECT_FALSE(run(service->cacheThumbnailForArticle(article(id, u"/uploads/a.png"_s))));
        EXPECT_FALSE(run(service->deleteThumbnailForArticle(id)));
    }
    EXPECT_TRUE(standIn.requests().empty());

    writeCopy(u"a"_s, kPng);
    // Deletion trims the identifier just as the path lookup does. It reports true only when a file
    // was there to remove, so the second call gives false.
    EXPECT_TRUE(run(service->deleteThumbnailForArticle(u" a "_s)));
    EXPECT_FALSE(QFileInfo::exists(pathOf(u"a"_s)));
    EXPECT_FALSE(run(service->deleteThumbnailForArticle(u"a"_s)));
}

} // namespace
