/*
 * Turns reader actions into JSON events for the recommendation back end and keeps those that could
 * not be delivered for a later attempt. The track methods build metadata and hand over to
 * trackEvent, which normalises the values, filters repeated opens and passes one body to
 * sendEvent. That method obtains a token, posts, refreshes the token once after a 401, and then
 * starts a replay of the queue, appends the body to it or drops the event. The token and
 * reader-name helpers also serve the feed requests. The coroutines work on members of the service,
 * so it must outlive the tasks it starts.
 */
#include "app/services/recommendations/recommendation_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/user_service.h"
#include "app/services/progress/progress_prefs.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_ranking.h"
#include "app/services/server_access/account_security_client.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/fnv.h"

#include <QDebug>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QStringList &eventContentTypes()
{
    static const QStringList types {
        u"article"_s, u"book"_s, u"course"_s, u"video"_s, u"audio"_s, u"song"_s, u"media"_s};
    return types;
}

// Text that is present but blank counts as absent, so the track methods leave such keys out of the
// metadata.
bool hasRecommendationText(const std::optional<QString> &text)
{
    return text && !contentText::isBlank(*text);
}

// Absent text becomes JSON null, not a missing key, so songMetadata gives the same ten keys for
// every song.
ordered_json nullableText(const std::optional<QString> &text)
{
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

ordered_json songMetadata(const RecommendedSong &song)
{
    ordered_json metadata = ordered_json::object();
    metadata["title"] = nullableText(song.title);
    metadata["performer"] = nullableText(song.performer);
    metadata["categoryCode"] = nullableText(song.categoryCode);
    metadata["songType"] = nullableText(song.songType);
    metadata["genre"] = nullableText(song.genre);
    metadata["style"] = nullableText(song.style);
    metadata["rhythm"] = nullableText(song.rhythm);
    metadata["instrument"] = nullableText(song.instrument);
    metadata["accompaniment"] = nullableText(song.accompaniment);
    metadata["year"] = song.year ? ordered_json(*song.year) : ordered_json(nullptr);
    return metadata;
}

// A claim's text, trimmed; empty when it is absent, null or blank.
QString claimText(const ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    return contentText::trimmed(contentText::textForm(*found));
}

// Work for replayFinished to hand to m_replay: if no replay is running, it ends at once without
// touching the queue.
QCoro::Task<> noReplay()
{
    co_return;
}

} // namespace

// m_queue takes the preferences from m_context because context has already been moved from. This
// relies on m_context being declared before m_queue in the class, as members are initialised in
// declaration order.
RecommendationService::RecommendationService(Context context, std::shared_ptr<HttpClient> chain)
    : m_context(std::move(context))
    , m_client(std::move(chain))
    , m_queue(m_context.preferences)
{
}

RecommendationService::~RecommendationService() = default;

UserService &RecommendationService::users() const
{
    return m_context.users ? *m_context.users : UserService::instance();
}

HomeInterestService &RecommendationService::interests() const
{
    return m_context.interests ? *m_context.interests : HomeInterestService::instance();
}

QCoro::Task<PrefsStore> RecommendationService::prefs()
{
    return progressPrefs::open(m_context.preferences);
}

QCoro::Task<bool> RecommendationService::sessionRevoked()
{
    QCoro::Task<PrefsStore> opening = prefs();
    const PrefsStore store = co_await std::move(opening);
    co_return store.getBool(AccountSecurityClient::kSessionRevokedKey).value_or(false);
}

// Checks the revoked flag first, so a revoked session never asks the user service for a token. An
// exception from either step is logged and ends as no token, as does a token that is empty after
// trimming, so callers need to test only for nullopt.
QCoro::Task<std::optional<QString>> RecommendationService::readToken()
{
    std::optional<QString> token;
    try {
        QCoro::Task<bool> revoking = sessionRevoked();
        if (!co_await std::move(revoking)) {
            QCoro::Task<std::optional<QString>> reading = users().getAuthToken();
            token = co_await std::move(reading);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] no access token:" << error.what();
        token.reset();
    }
    if (token)
        token = contentText::trimmed(*token);
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return token;
}

// Tries the stored user's id, then its userId, then the token's claims, then the token text. An id
// comes first because it stays the same when the token is refreshed, which keeps the reader's
// cache key unchanged. A blank value counts as missing: a user with id " " and userId "42" gives
// "user:42".
QCoro::Task<std::optional<QString>> RecommendationService::cacheSubject()
{
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        const PrefsStore store = co_await std::move(opening);
        if (store.getBool(AccountSecurityClient::kSessionRevokedKey).value_or(false))
            co_return std::nullopt;
        if (const std::optional<QString> userText = store.getString(AccountSecurityClient::kUserDataKey)) {
            const std::optional<ordered_json> user = json::parse(userText->toStdString());
            if (user && user->is_object()) {
                QString id = claimText(*user, "id");
                if (id.isEmpty())
                    id = claimText(*user, "userId");
                if (!id.isEmpty())
                    co_return u"user:"_s + id;
            }
        }
        // Reads the token as stored, without going through users(), so a reader can still be named
        // when readToken yields none.
        TokenStore *tokens = m_context.tokens;
        if (!tokens)
            tokens = co_await TokenStore::getInstance();
        QCoro::Task<std::optional<QString>> reading = tokens->readToken();
        const std::optional<QString> stored = co_await std::move(reading);
        const QString token = stored ? contentText::trimmed(*stored) : QString();
        if (token.isEmpty())
            co_return std::nullopt;
        if (const std::optional<ordered_json> claims = AuthReplyReader::decodeJwtPayload(token);
            claims && claims->is_object()) {
            // This string has to outlive the loop, because the key list holds only the pointer
            // from its c_str().
            const std::string nameIdentifier = kNameIdentifierClaim.toStdString();
            for (const char *key : {"sub", "userId", nameIdentifier.c_str()}) {
                if (const QString subject = claimText(*claims, key); !subject.isEmpty())
                    co_return u"user:"_s + subject;
            }
        }
        co_return token; // only its hash ever enters a key
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] no cache subject:" << error.what();
    }
    co_return std::nullopt;
}

HttpHeaders RecommendationService::jsonHeaders(const QString &token)
{
    return HttpHeaders {{"Accept", "application/json"}, {"Content-Type", "application/json"},
        {"Authorization", "Bearer " + token.toUtf8()}};
}

// Turns a failed refresh into nullopt, so callers keep the 401 response they already have. They
// also compare the result with the rejected token, since repeating the request with the same one
// would gain nothing.
QCoro::Task<std::optional<QString>> RecommendationService::refreshRejectedToken(QString rejected)
{
    std::optional<QString> fresh;
    try {
        QCoro::Task<std::optional<QString>> refreshing = users().refreshAuthToken(rejected);
        fresh = co_await std::move(refreshing);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the token could not be refreshed:" << error.what();
        fresh.reset();
    }
    co_return fresh;
}

// Replaces the request's headers as a whole, so a caller can send the same request again with a
// refreshed token and carry nothing over from the first try.
QCoro::Task<HttpResponse> RecommendationService::sendWithToken(
    HttpRequest request, QString token, std::chrono::milliseconds limit)
{
    request.headers = jsonHeaders(token);
    const std::shared_ptr<HttpClient> http = client();
    QCoro::Task<HttpResponse> sending = sendWithin(*http, m_context.routing.clock, limit, std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

// The time is recorded on admission, before anything is sent, so an open that later fails still
// blocks repeats. With opens of one key at 0, 4000 and 5000 ms, the second is dropped and the
// third passes, because 5000 - 0 is not under the window and the second did not move its start.
bool RecommendationService::admitOpen(const QString &key)
{
    const qint64 now = m_context.routing.clock.nowUtcMs();
    const auto found = std::find_if(m_recentOpenEvents.begin(), m_recentOpenEvents.end(),
        [&key](const std::pair<QString, qint64> &entry) { return entry.first == key; });
    if (found != m_recentOpenEvents.end()) {
        if (now - found->second < kOpenWindowMs)
            return false; // a dropped open leaves the window where it was
        found->second = now; // keeps its place in the order
        return true;
    }
    // The 121st key pushes out the first one inserted, which also keeps the linear search above
    // short. An evicted key counts as new, so its next open is admitted whatever the time.
    m_recentOpenEvents.append({key, now});
    if (m_recentOpenEvents.size() > kMaxRecentOpens)
        m_recentOpenEvents.removeFirst();
    return true;
}

// Type and event are lowered but the id keeps its case. An unknown type, or an empty id or event,
// ends the call silently before the open window is touched.
QCoro::Task<> RecommendationService::trackEvent(QString contentId, QString contentType, QString eventType,
    ordered_json metadata, QString source, RecommendationEventValues values)
{
    const QString id = contentText::trimmed(contentId);
    const QString type = contentText::trimmed(contentType).toLower();
    const QString event = contentText::trimmed(eventType).toLower();
    if (event.isEmpty() || id.isEmpty() || !eventContentTypes().contains(type))
        co_return;
    // The type is part of the key, so book:7 and article:7 do not block each other. Other events
    // skip this filter, so repeated saves and skips go on to sendEvent.
    if (event == u"open" && !admitOpen(type + u':' + id))
        co_return;

    ordered_json body = ordered_json::object();
    body["eventType"] = event;
    body["contentType"] = type;
    body["contentId"] = id;
    if (const QString trimmedSource = contentText::trimmed(source); !trimmedSource.isEmpty())
        body["source"] = trimmedSource;
    // Out-of-range percents are pulled in, 130 to 100 and -5 to 0, whereas negative seconds are
    // left out altogether.
    if (values.percent)
        body["percent"] = std::clamp<qint64>(*values.percent, 0, 100);
    if (values.seconds && *values.seconds >= 0)
        body["seconds"] = *values.seconds;
    if (values.reason) {
        if (const QString reason = contentText::trimmed(*values.reason); !reason.isEmpty())
            body["reason"] = reason;
    }
    // The metadata travels as JSON text inside the JSON body: {"title":"A"} becomes the string
    // value of metadataJson, not a nested object.
    if (metadata.is_object() && !metadata.empty())
        body["metadataJson"] = json::compact(metadata);
    QCoro::Task<> sending = sendEvent(QByteArray::fromStdString(json::compact(body)));
    co_await std::move(sending);
}

// A success starts a replay, while an exception or a status of 500 and above queues the body.
// Other refusals, such as a 400 or a 401 that outlasts the refresh, drop it, so a refused body
// does not enter the queue.
QCoro::Task<> RecommendationService::sendEvent(QByteArray body)
{
    QCoro::Task<std::optional<QString>> reading = readToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!token) {
        // A signed-in reader whose token cannot be had now keeps the event for later; a guest's is dropped.
        QCoro::Task<std::optional<QString>> naming = cacheSubject();
        if (co_await std::move(naming)) {
            QCoro::Task<> queueing = m_queue.append(QString::fromUtf8(body));
            co_await std::move(queueing);
        }
        co_return;
    }
    // The flag carries the decision out of the try block because C++ does not allow co_await
    // inside a catch handler.
    bool queue = false;
    try {
        const HttpRequest request("POST", QUrl(m_context.routing.api.apiUrl(kEventsPath)), body);
        QCoro::Task<HttpResponse> sending = sendWithToken(request, *token, kRequestTimeout);
        HttpResponse response = co_await std::move(sending);
        QString used = *token;
        if (response.status == 401) {
            QCoro::Task<std::optional<QString>> refreshing = refreshRejectedToken(*token);
            const std::optional<QString> fresh = co_await std::move(refreshing);
            if (fresh && *fresh != *token) {
                QCoro::Task<HttpResponse> repeating = sendWithToken(request, *fresh, kRequestTimeout);
                response = co_await std::move(repeating);
                used = *fresh;
            }
        }
        // The replay gets the token of the last exchange, so after a refresh it does not start
        // with the one just rejected.
        if (response.isSuccess())
            startReplay(used);
        else if (response.status >= 500)
            queue = true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] an event did not reach the server:" << error.what();
        queue = true;
    }
    if (queue) {
        QCoro::Task<> queueing = m_queue.append(QString::fromUtf8(body));
        co_await std::move(queueing);
    }
}

// The task is not awaited, so the event or feed that triggered it completes without waiting for
// the queue to be sent.
void RecommendationService::startReplay(QString token)
{
    flushPendingEvents(std::move(token)); // runs on by itself; it never throws
}

QCoro::Task<> RecommendationService::flushPendingEvents(QString token)
{
    const QString trimmed = contentText::trimmed(token);
    if (trimmed.isEmpty())
        co_return;
    // The lambda is a plain function returning a task, not a coroutine, so its captures need not
    // outlive the call; replay holds its own copy of the token. A caller that joins a running
    // replay waits for one sent with the earlier caller's token.
    QCoro::Task<> replaying = m_replay.run([this, trimmed] { return replay(trimmed); });
    co_await std::move(replaying);
}

QCoro::Task<> RecommendationService::replayFinished()
{
    QCoro::Task<> joining = m_replay.run([] { return noReplay(); });
    co_await std::move(joining);
}

// Sends the snapshot's entries in order and counts those it is done with. Answers of 200, 400 and
// 503 give a count of 2: the refused entry goes too, as it would otherwise block the head of the
// queue, while the 503 entry and those behind it stay. Events appended meanwhile are not in the
// snapshot and wait for a later replay.
QCoro::Task<> RecommendationService::replay(QString token)
{
    QCoro::Task<RecommendationEventQueue::Snapshot> reading = m_queue.snapshot();
    const RecommendationEventQueue::Snapshot read = co_await std::move(reading);
    qsizetype consumed = 0;
    for (const QString &entry : read.entries) {
        try {
            const HttpRequest request("POST", QUrl(m_context.routing.api.apiUrl(kEventsPath)), entry.toUtf8());
            QCoro::Task<HttpResponse> sending = sendWithToken(request, token, kReplayTimeout);
            const HttpResponse response = co_await std::move(sending);
            // A 401 ends the pass without a refresh, since the remaining entries would go out with
            // the same token.
            if (response.status >= 500 || response.status == 401)
                break;
        } catch (const std::exception &error) {
            qDebug().noquote() << "[Recommendations] the event replay stopped:" << error.what();
            break;
        }
        ++consumed; // accepted or refused for good: either way it goes
    }
    // Runs after a break as well, so entries already accepted are not sent again next time. The
    // snapshot's front goes along with the count, as the queue can change while the sends are
    // suspended.
    QCoro::Task<> removing = m_queue.removeConsumed(read.front, consumed);
    co_await std::move(removing);
}

// The interest is recorded before the event, so it counts even when trackEvent drops the open as a
// repeat.
QCoro::Task<> RecommendationService::trackBookOpen(BookModel book, QString source)
{
    interests().recordBook(book, 1);
    ordered_json metadata = ordered_json::object();
    if (hasRecommendationText(book.categoryId))
        metadata["categoryId"] = *book.categoryId;
    QCoro::Task<> tracking = trackEvent(book.id, u"book"_s, u"open"_s, std::move(metadata), std::move(source));
    co_await std::move(tracking);
}

QCoro::Task<> RecommendationService::trackArticleOpen(ArticleModel article, QString source)
{
    interests().recordArticle(article, 1);
    ordered_json metadata = ordered_json::object();
    if (hasRecommendationText(article.categoryId))
        metadata["categoryId"] = *article.categoryId;
    if (hasRecommendationText(article.articleType))
        metadata["articleType"] = *article.articleType;
    QCoro::Task<> tracking = trackEvent(article.id, u"article"_s, u"open"_s, std::move(metadata), std::move(source));
    co_await std::move(tracking);
}

QCoro::Task<> RecommendationService::trackCourseOpen(RecommendedCourse course, QString contentType, QString source)
{
    // The function is tested first because calling an empty std::function throws. Course 17 is
    // recorded as "course_17".
    if (m_context.isBookSummary && m_context.isBookSummary(course.categoryName, course.title))
        interests().recordMediaSummary(u"course_"_s + course.courseId);
    ordered_json metadata = ordered_json::object();
    if (hasRecommendationText(course.categoryId))
        metadata["categoryId"] = *course.categoryId;
    if (hasRecommendationText(course.categoryName))
        metadata["categoryName"] = *course.categoryName;
    metadata["title"] = course.title;
    QCoro::Task<> tracking
        = trackEvent(course.courseId, std::move(contentType), u"open"_s, std::move(metadata), std::move(source));
    co_await std::move(tracking);
}

QCoro::Task<> RecommendationService::trackBookSave(BookModel book)
{
    ordered_json metadata = ordered_json::object();
    if (hasRecommendationText(book.categoryId))
        metadata["categoryId"] = *book.categoryId;
    QCoro::Task<> tracking = trackEvent(book.id, u"book"_s, u"save"_s, std::move(metadata), u"bookmark"_s);
    co_await std::move(tracking);
}

QCoro::Task<> RecommendationService::trackSongOpen(RecommendedSong song)
{
    QCoro::Task<> tracking = trackEvent(song.id, u"song"_s, u"open"_s, songMetadata(song), u"songs_player"_s);
    co_await std::move(tracking);
}

QCoro::Task<> RecommendationService::trackSongSkipped(RecommendedSong song, qint64 percent, qint64 seconds)
{
    QCoro::Task<> tracking = trackEvent(
        song.id, u"song"_s, u"skip"_s, songMetadata(song), u"songs_player"_s, {.percent = percent, .seconds = seconds});
    co_await std::move(tracking);
}

QCoro::Task<> RecommendationService::trackSongCompleted(RecommendedSong song, qint64 seconds)
{
    QCoro::Task<> tracking = trackEvent(
        song.id, u"song"_s, u"complete"_s, songMetadata(song), u"songs_player"_s, {.percent = 100, .seconds = seconds});
    co_await std::move(tracking);
}

// Unlike the book and course rankers, this one passes an empty id list on to rankByIds, whose
// handling of it then decides the result.
QList<ArticleModel> RecommendationService::rankArticlesByRecommendationIds(
    const QList<ArticleModel> &articles, const QStringList &ids)
{
    return recommendationRanking::rankByIds(articles, ids, [](const ArticleModel &article) { return article.id; });
}

QList<BookModel> RecommendationService::rankBooksByRecommendationIds(
    const QList<BookModel> &books, const QStringList &ids)
{
    if (ids.isEmpty())
        return books;
    return recommendationRanking::rankByIds(books, ids, [](const BookModel &book) { return book.id; });
}

QList<RecommendedCourse> RecommendationService::rankCoursesByRecommendationIds(
    const QList<RecommendedCourse> &courses, const QStringList &ids)
{
    if (ids.isEmpty())
        return courses;
    return recommendationRanking::rankByIds(
        courses, ids, [](const RecommendedCourse &course) { return course.courseId; });
}

// Stored feeds and the keys of shared daily requests are both built from this, so changing the
// prefix or the hash leaves feeds already stored unread.
QString RecommendationService::feedCacheKey(const QString &subject)
{
    return kFeedCachePrefix + fnv::hex8(fnv::hash32(subject));
}
