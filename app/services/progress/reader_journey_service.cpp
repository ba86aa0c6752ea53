/*
 * Sends reading progress and save or like switches to the back end, and fetches the leaderboard
 * and the reader's insights with a stored copy of each to fall back on. Requests pass through
 * send(), which takes the client chain from client() and sets the time limit; the try blocks of
 * the calling methods turn an exception into a log line and a missing or cached result. Pushes ask
 * the user service for their token and may have it refreshed, while the other requests use the
 * stored token as it is. The key-value store and the token store are opened on first use and then
 * kept in m_context. The fetch methods load their cached copy first, which also opens the store
 * that the later cache write depends on.
 */
#include "app/services/progress/reader_journey_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/account/user_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/storage/prefs_store.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Folds "no text" and "blank text" into one case, so that callers need a single check for a usable
// token: " abc " gives "abc", and a text of spaces gives none.
std::optional<QString> nonBlankTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = contentText::trimmed(*text);
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Accept, Content-Type and, with a token, Authorization: the headers of the toggles, leaderboard and insights.
HttpHeaders plainJsonHeaders(const QString &token)
{
    HttpHeaders headers;
    headers.set("Accept", "application/json");
    headers.set("Content-Type", "application/json");
    // Nothing is checked here: the callers pass a token from readToken(), already trimmed and not
    // blank, and return earlier when there is none.
    headers.set("Authorization", "Bearer " + token.toUtf8());
    return headers;
}

// The JSON object of a 200 answer; none for any other status or a body that is not an object.
std::optional<ordered_json> objectOfAnswer(const HttpResponse &response)
{
    std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !root->is_object())
        return std::nullopt;
    return root;
}

// The object under the key when there is one, else the body itself.
const ordered_json &wrappedObject(const ordered_json &body, const char *key)
{
    // The result refers into body and copies nothing, so body must outlive it. A key that holds
    // null, a list or a text counts as absent.
    const auto found = body.find(key);
    return found != body.end() && found->is_object() ? *found : body;
}

// A flag, or a text that reads "true" or "false" in any case; none for anything else.
std::optional<bool> replyFlag(const ordered_json &body, const std::string &key)
{
    const auto found = body.find(key);
    if (found == body.end())
        return std::nullopt;
    if (found->is_boolean())
        return found->get<bool>();
    // The text is trimmed and lowered first, so " TRUE " reads as true. A number or null falls
    // through to none, which keeps "no readable state" apart from a reported false.
    if (found->is_string()) {
        const QString text = contentText::trimmed(contentText::string(*found)).toLower();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
    }
    return std::nullopt;
}

// A missing key, a blank text, text that does not parse and JSON that is not an object end alike
// as none, so a damaged cache entry behaves like an absent one.
std::optional<ordered_json> cachedObject(const KvStore &store, const QString &key)
{
    const std::optional<QString> text = store.getString(key);
    if (!text || contentText::isBlank(*text))
        return std::nullopt;
    std::optional<ordered_json> object = json::parse(text->toStdString());
    if (!object || !object->is_object())
        return std::nullopt;
    return object;
}

// Runs without anyone waiting for it, so the parameters are taken by value: they live in the
// task's own frame, and the shared pointer keeps the store alive until the write has ended.
// Exceptions are caught here because no caller is left to receive them.
QCoro::Task<> writeCache(std::shared_ptr<KvStore> store, QString key, QString text)
{
    try {
        QCoro::Task<bool> writing = store->setString(key, std::move(text));
        if (!co_await std::move(writing))
            qDebug().noquote() << "[ReaderJourney] the store refused the cache" << key;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the cache" << key << "was not written:" << error.what();
    }
}

} // namespace

ReaderJourneyService::ReaderJourneyService(Context context, UserService &userService, std::shared_ptr<HttpClient> chain)
    : m_context(std::move(context))
    , m_user(&userService)
    , m_client(std::move(chain))
{
}

ReaderJourneyService::~ReaderJourneyService() = default;

void ReaderJourneyService::dispose()
{
    m_disposed = true;
    // Gives up only this service's share of the chain. A send() already under way holds its own
    // share and can finish, while the next call of client() throws.
    m_client.reset();
}

std::shared_ptr<HttpClient> ReaderJourneyService::client() const
{
    // Thrown rather than returned as null, so a request after dispose() takes the same path
    // through the callers' catch blocks as a failed connection.
    if (!m_client)
        throw HttpError(HttpError::Kind::Network, QStringLiteral("the reader journey service is closed"));
    return m_client;
}

qint64 ReaderJourneyService::nowUtcMicros() const
{
    return m_context.routing.clock.nowUtcMicros();
}

// The returned pointer is borrowed from m_context.preferences and must not be kept beyond the
// service's hold on the store.
QCoro::Task<KvStore *> ReaderJourneyService::store()
{
    if (!m_context.preferences) {
        QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
        const PrefsStore prefs = co_await std::move(opening);
        // Checked again because another call may have filled the field during the wait. Replacing
        // it then could free the store behind pointers that were already handed out.
        if (!m_context.preferences)
            m_context.preferences = prefs.sharedStore();
    }
    co_return m_context.preferences.get();
}

QCoro::Task<TokenStore *> ReaderJourneyService::tokens()
{
    if (!m_context.tokens) {
        QCoro::Task<TokenStore *> opening = TokenStore::getInstance();
        TokenStore *store = co_await std::move(opening);
        // This pointer is not owned, so setting it a second time, after two overlapping calls,
        // releases nothing.
        m_context.tokens = store;
    }
    co_return m_context.tokens;
}

// The limit of 15 seconds applies to each call on its own, so a push that is repeated can use it
// twice. Failures are not caught here but passed on to the calling method.
QCoro::Task<HttpResponse> ReaderJourneyService::send(HttpRequest request)
{
    const std::shared_ptr<HttpClient> http = client(); // stays open while this waits, even past dispose()
    QCoro::Task<HttpResponse> sending = sendWithin(*http, m_context.routing.clock, kRequestTimeout, std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

// Gives the stored access token without asking for a refresh. The toggles, the leaderboard and the
// insights rely on it, so a token the back end refuses simply makes them fail or fall back to the
// cache.
QCoro::Task<std::optional<QString>> ReaderJourneyService::readToken()
{
    QCoro::Task<TokenStore *> opening = tokens();
    TokenStore *store = co_await std::move(opening);
    QCoro::Task<std::optional<QString>> reading = store->readToken();
    const std::optional<QString> token = co_await std::move(reading);
    co_return nonBlankTrimmed(token);
}

// Used for the pushes, which carry the device's identity headers besides the JSON ones. The token
// is taken by value because it is read only after the wait for those headers.
QCoro::Task<HttpHeaders> ReaderJourneyService::readerJsonHeaders(std::optional<QString> token)
{
    HttpHeaders headers;
    headers.set("Accept", "application/json");
    headers.set("Content-Type", "application/json");
    QCoro::Task<std::map<QString, QString>> building = m_context.routing.deviceIds.buildIdentityHeaders();
    const std::map<QString, QString> identity = co_await std::move(building);
    for (const auto &[name, value] : identity)
        headers.set(name.toUtf8(), value.toUtf8());
    // A guest has no token: the header is left out, and the identity headers alone go with the
    // request.
    if (const std::optional<QString> bearer = nonBlankTrimmed(token))
        headers.set("Authorization", "Bearer " + bearer->toUtf8());
    co_return headers;
}

QCoro::Task<> ReaderJourneyService::pushContentReadProgress(
    QString contentId, QString contentType, qint64 percent, qint64 seconds, std::optional<ordered_json> metadata)
{
    const QString id = contentText::trimmed(contentId);
    if (id.isEmpty())
        co_return;
    ordered_json event = ordered_json::object();
    event["eventType"] = "read_progress";
    event["contentType"] = contentType;
    event["contentId"] = id;
    // Out-of-range values are pulled to the nearest bound rather than refused: 130 percent is sent
    // as 100, -5 as 0, and 90000 seconds as 86400.
    event["progressPercent"] = std::clamp<qint64>(percent, 0, 100);
    event["seconds"] = std::clamp<qint64>(seconds, 0, kMaxPushSeconds);
    event["platform"] = "app";
    // Taken before the waits for token and device id, so it marks when the progress was reported,
    // not when the request left.
    event["occurredAtUtc"] = json::formatIsoUtc(nowUtcMicros());
    // The metadata travels as a text inside the event, not as a nested object: {"a":1} becomes the
    // string "{\"a\":1}". Null, a list or an empty object leaves the key out.
    if (metadata && metadata->is_object() && !metadata->empty())
        event["metadataJson"] = json::compact(*metadata);
    ordered_json payload = ordered_json::object();
    payload["platform"] = "app";
    payload["events"] = ordered_json::array({std::move(event)});
    QCoro::Task<> posting = postReaderAccess(kPushPath, std::move(payload));
    co_await std::move(posting);
}

// The metadata stands before percent and seconds here but after them in pushContentReadProgress(),
// so take care with the order when changing either call.
QCoro::Task<> ReaderJourneyService::pushArticleReadProgress(
    QString articleId, std::optional<ordered_json> metadata, qint64 percent, qint64 seconds)
{
    QCoro::Task<> pushing
        = pushContentReadProgress(std::move(articleId), u"article"_s, percent, seconds, std::move(metadata));
    co_await std::move(pushing);
}

// Sends one payload, at most twice. An exception on the way ends in the log and the payload is
// dropped; it is not queued for later.
QCoro::Task<> ReaderJourneyService::postReaderAccess(QString path, ordered_json payload)
{
    try {
        QCoro::Task<std::optional<QString>> authorising = m_user->getAuthToken();
        const std::optional<QString> token = nonBlankTrimmed(co_await std::move(authorising));
        QCoro::Task<KvStore *> opening = store();
        KvStore *kv = co_await std::move(opening);
        // Read once getAuthToken() has finished, so a revocation stored in the meantime still
        // stops the push. A store without the flag counts as not revoked.
        if (kv->getBool(AccountSecurityClient::kSessionRevokedKey).value_or(false))
            co_return;
        if (!token) {
            // Stored tokens that give no access token now belong to a reader, not a guest: such a push would be
            // counted for the device alone.
            QCoro::Task<TokenStore *> openingTokens = tokens();
            TokenStore *stored = co_await std::move(openingTokens);
            QCoro::Task<std::optional<QString>> readingAccess = stored->readToken();
            const std::optional<QString> access = nonBlankTrimmed(co_await std::move(readingAccess));
            QCoro::Task<std::optional<QString>> readingRefresh = stored->readRefreshToken();
            const std::optional<QString> refresh = nonBlankTrimmed(co_await std::move(readingRefresh));
            // One of the two is enough to stop: a stored refresh token without an access token
            // still means a signed-in reader. Only when both are missing or blank does the push go
            // on as a guest's.
            if (access || refresh)
                co_return;
        }
        QCoro::Task<QString> identifying = m_context.routing.deviceIds.getDeviceId();
        ordered_json body = ordered_json::object();
        body["deviceId"] = co_await std::move(identifying);
        // Copied after deviceId is set, so a payload key of that name would replace it. The pushes
        // yield deviceId, platform and events, in that order.
        for (auto &[key, value] : payload.items())
            body[key] = value;
        // Encoded once and used for both attempts, so a repeat carries the same event with the
        // same occurredAtUtc.
        const QByteArray encoded = QByteArray::fromStdString(json::compact(body));
        const QUrl url(m_context.routing.api.apiUrl(path));

        QCoro::Task<HttpHeaders> heading = readerJsonHeaders(token);
        HttpRequest request("POST", url, encoded);
        request.headers = co_await std::move(heading);
        QCoro::Task<HttpResponse> sending = send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        // A restricted answer is final; any other refusal of the token gets one repeat with a refreshed one.
        if (!token || response.status != 401 || response.headers.contains(AccountSecurityClient::kRestrictionHeader))
            co_return;
        QCoro::Task<std::optional<QString>> refreshing = m_user->refreshAuthToken(token);
        const std::optional<QString> refreshed = nonBlankTrimmed(co_await std::move(refreshing));
        if (!refreshed)
            co_return;
        // The headers are built anew because the first set carries the refused token, and the
        // first request was moved into send().
        QCoro::Task<HttpHeaders> reheading = readerJsonHeaders(refreshed);
        HttpRequest repeat("POST", url, encoded);
        repeat.headers = co_await std::move(reheading);
        QCoro::Task<HttpResponse> repeating = send(std::move(repeat));
        // The second answer is not looked at, so another 401 cannot start a further round.
        co_await std::move(repeating);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] a progress push was lost:" << error.what();
    }
}

QCoro::Task<std::optional<bool>> ReaderJourneyService::toggleContent(
    QString contentId, QString contentType, bool enabled, QString path, std::string replyKey)
{
    // The type is lowered but the id keeps its case: " Article " is sent as "article", while an id
    // "Ab1" stays "Ab1".
    const QString type = contentText::trimmed(contentType).toLower();
    const QString id = contentText::trimmed(contentId);
    if (type.isEmpty() || id.isEmpty())
        co_return std::nullopt;
    try {
        QCoro::Task<std::optional<QString>> reading = readToken();
        const std::optional<QString> token = co_await std::move(reading);
        if (!token)
            co_return std::nullopt;
        ordered_json body = ordered_json::object();
        body["contentType"] = type;
        body["contentId"] = id;
        body["enabled"] = enabled;
        HttpRequest request(
            "POST", QUrl(m_context.routing.api.apiUrl(path)), QByteArray::fromStdString(json::compact(body)));
        request.headers = plainJsonHeaders(*token);
        QCoro::Task<HttpResponse> sending = send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        const std::optional<ordered_json> answer = objectOfAnswer(response);
        if (response.status != 200 || !answer)
            co_return std::nullopt;
        // The result is what the back end reports, not what was asked for: with enabled true and
        // the answer {"saved":false} the caller gets false.
        co_return replyFlag(*answer, replyKey);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] a toggle failed:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> ReaderJourneyService::toggleContentSave(
    QString contentId, QString contentType, bool enabled)
{
    QCoro::Task<std::optional<bool>> toggling
        = toggleContent(std::move(contentId), std::move(contentType), enabled, kSavePath, "saved");
    co_return co_await std::move(toggling);
}

// Differs from a save only in the path and the reply key; the content type is fixed to "article".
QCoro::Task<std::optional<bool>> ReaderJourneyService::toggleArticleLike(QString articleId, bool enabled)
{
    QCoro::Task<std::optional<bool>> toggling
        = toggleContent(std::move(articleId), u"article"_s, enabled, kLikePath, "liked");
    co_return co_await std::move(toggling);
}

QCoro::Task<std::optional<bool>> ReaderJourneyService::toggleArticleSave(QString articleId, bool enabled)
{
    QCoro::Task<std::optional<bool>> toggling = toggleContentSave(std::move(articleId), u"article"_s, enabled);
    co_return co_await std::move(toggling);
}

QCoro::Task<std::optional<ReaderLeaderboard>> ReaderJourneyService::loadCachedLeaderboard(int take)
{
    try {
        QCoro::Task<KvStore *> opening = store();
        KvStore *kv = co_await std::move(opening);
        const std::optional<ordered_json> cached = cachedObject(*kv, kLeaderboardCacheKey);
        if (!cached)
            co_return std::nullopt;
        // Normalised on each load with the current time and the caller's take, not just when the
        // board was stored.
        co_return ReaderLeaderboard::fromJson(*cached).normalizedForDisplay(take, nowUtcMicros());
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the cached leaderboard is unreadable:" << error.what();
    }
    co_return std::nullopt;
}

// The clock is read once, so both sides of the comparison use the same moment. The refresh time
// itself already counts as stale: with a refresh due at 1000, the board is fresh at 999 and stale
// at 1000.
bool ReaderJourneyService::isLeaderboardCacheStale(const ReaderLeaderboard &board) const
{
    const qint64 now = nowUtcMicros();
    return now >= board.effectiveNextRefreshAtUtcMicros(now);
}

void ReaderJourneyService::writeCacheDetached(QString key, QString text)
{
    // The store is not opened here, as that would need a wait. Both fetch methods open it through
    // their cached load; if that failed, the text is dropped and the fetched answer is still
    // returned.
    if (!m_context.preferences)
        return;
    // Not waited for: the answer is the caller's as soon as it is read. The task frame ends on its own.
    writeCache(m_context.preferences, std::move(key), std::move(text));
}

void ReaderJourneyService::cacheLeaderboard(const ReaderLeaderboard &board)
{
    // The board becomes text before the write starts, so the detached task needs nothing of the
    // caller's object.
    writeCacheDetached(kLeaderboardCacheKey, json::compactText(board.toJson(nowUtcMicros())));
}

void ReaderJourneyService::cacheInsight(const ReaderInsight &insight)
{
    writeCacheDetached(kInsightCacheKey, json::compactText(insight.toJson()));
}

QCoro::Task<std::optional<ReaderLeaderboard>> ReaderJourneyService::fetchLeaderboard()
{
    QCoro::Task<std::optional<ReaderLeaderboard>> loading = loadCachedLeaderboard(kLeaderboardTake);
    // Loaded outside the try block so that it is still at hand after the catch, where it is the
    // answer to a failed request.
    std::optional<ReaderLeaderboard> cached = co_await std::move(loading);
    try {
        QCoro::Task<std::optional<QString>> reading = readToken();
        const std::optional<QString> token = co_await std::move(reading);
        // Without a token the cached board is returned even when it is stale, or none if nothing
        // was cached.
        if (!token || (cached && !isLeaderboardCacheStale(*cached)))
            co_return cached;
        QUrl url(m_context.routing.api.apiUrl(kLeaderboardPath));
        url.setQuery(u"take="_s + QString::number(kLeaderboardTake));
        HttpRequest request("GET", url);
        request.headers = plainJsonHeaders(*token);
        QCoro::Task<HttpResponse> sending = send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200)
            co_return cached;
        const std::optional<ordered_json> answer = objectOfAnswer(response);
        // A 200 without a JSON object gives none instead of the cached board, and the stored copy
        // is left untouched.
        if (!answer)
            co_return std::nullopt;
        // Takes both {"leaderboard":{...}} and a bare board. The normalised form is what gets
        // cached and returned.
        ReaderLeaderboard board = ReaderLeaderboard::fromJson(wrappedObject(*answer, "leaderboard"))
                                      .normalizedForDisplay(kLeaderboardTake, nowUtcMicros());
        cacheLeaderboard(board);
        co_return board;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the leaderboard fetch failed:" << error.what();
    }
    co_return cached;
}

QCoro::Task<std::optional<ReaderInsight>> ReaderJourneyService::loadCachedInsight()
{
    try {
        QCoro::Task<KvStore *> opening = store();
        KvStore *kv = co_await std::move(opening);
        const std::optional<ordered_json> cached = cachedObject(*kv, kInsightCacheKey);
        if (!cached)
            co_return std::nullopt;
        co_return ReaderInsight::fromJson(*cached);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the cached insight is unreadable:" << error.what();
    }
    co_return std::nullopt;
}

// Unlike the leaderboard there is no freshness check: with a token the back end is asked on each
// call, and the cached insight serves only when the request fails or the status is not 200.
QCoro::Task<std::optional<ReaderInsight>> ReaderJourneyService::fetchInsights()
{
    QCoro::Task<std::optional<ReaderInsight>> loading = loadCachedInsight();
    std::optional<ReaderInsight> cached = co_await std::move(loading);
    try {
        QCoro::Task<std::optional<QString>> reading = readToken();
        const std::optional<QString> token = co_await std::move(reading);
        // The cached insight is held back here, although it may have been loaded, so that nothing
        // personal is shown without a sign-in.
        if (!token)
            co_return std::nullopt;
        HttpRequest request("GET", QUrl(m_context.routing.api.apiUrl(kInsightsPath)));
        request.headers = plainJsonHeaders(*token);
        QCoro::Task<HttpResponse> sending = send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200)
            co_return cached;
        const std::optional<ordered_json> answer = objectOfAnswer(response);
        if (!answer)
            co_return std::nullopt;
        ReaderInsight insight = ReaderInsight::fromJson(wrappedObject(*answer, "insight"));
        cacheInsight(insight);
        co_return insight;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the insight fetch failed:" << error.what();
    }
    co_return cached;
}
