/*
 * Fetches recommendation lists and falls back to stored copies when the server gives nothing
 * usable. fetchFeed names the reader, reads a token and goes through fetchFeedFor, which stores a
 * non-empty reply and otherwise reads the stored feed. fetchDailyFeed puts a freshness check and a
 * shared request in front of the same path, with runDailyRequest filling the request its callers
 * wait on. fetchNextToReadArticles also sends, stores or falls back, but its cache is keyed by
 * article, not by reader.
 */
#include "app/config/api_config.h"
#include "app/models/recommendations/recommendation_format_error.h"
#include "app/services/progress/progress_prefs.h"
#include "app/services/recommendations/recommendation_feed_reader.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/utils/async/clock.h"
#include "app/utils/network/url_encoding.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <QUrlQuery>
#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Missing, blank, unparsable and non-object entries all come back as nullopt, so the readers of
// both caches treat a damaged entry like an absent one.
std::optional<ordered_json> storedFeedObject(const PrefsStore &prefs, const QString &key)
{
    const std::optional<QString> text = prefs.getString(key);
    if (!text || contentText::isBlank(*text))
        return std::nullopt;
    std::optional<ordered_json> value = json::parse(text->toStdString());
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

} // namespace

// The reader is named separately from the token, so a known reader without a usable token still
// gets the stored feed. With a token but no name, the token stands in as the subject.
QCoro::Task<std::optional<RecommendationFeedResult>> RecommendationService::fetchFeed(int take)
{
    QCoro::Task<std::optional<QString>> naming = cacheSubject();
    const std::optional<QString> subject = co_await std::move(naming);
    QCoro::Task<std::optional<QString>> reading = readToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!token) {
        QCoro::Task<std::optional<RecommendationFeedResult>> cached = readFeedCache(subject);
        co_return co_await std::move(cached);
    }
    QCoro::Task<std::optional<RecommendationFeedResult>> fetching
        = fetchFeedFor(take, subject.value_or(*token), *token);
    co_return co_await std::move(fetching);
}

// The subject stays the same when the token is refreshed, so the feed is stored and read under one
// key for the whole call. An exception, a final status other than 200, an unreadable body and an
// empty list all lead to the cache read at the end.
QCoro::Task<std::optional<RecommendationFeedResult>> RecommendationService::fetchFeedFor(
    int take, QString subject, QString token)
{
    try {
        QUrl url(m_context.routing.api.apiUrl(kFeedPath));
        // A take of 3 is sent as 6 and one of 100 as 60.
        url.setQuery(u"take="_s + QString::number(std::clamp(take, 6, 60)));
        QCoro::Task<HttpResponse> sending = sendWithToken(HttpRequest("GET", url), token, kRequestTimeout);
        HttpResponse response = co_await std::move(sending);
        QString used = token;
        if (response.status == 401) {
            QCoro::Task<std::optional<QString>> refreshing = refreshRejectedToken(token);
            const std::optional<QString> fresh = co_await std::move(refreshing);
            if (fresh && *fresh != token) {
                QCoro::Task<HttpResponse> repeating = sendWithToken(HttpRequest("GET", url), *fresh, kRequestTimeout);
                response = co_await std::move(repeating);
                used = *fresh;
            }
        }
        if (response.status == 200) {
            const std::optional<ordered_json> root = recommendationFeedReader::decodeJsonBody(response.body);
            QList<RecommendationFeedItem> items
                = root ? recommendationFeedReader::extractFeedItems(*root) : QList<RecommendationFeedItem>();
            // An empty reply is not saved, so it cannot overwrite a feed stored earlier.
            // saveFeedCache logs its own failures instead of throwing, so a failed write does not
            // cost the caller the feed just fetched.
            if (!items.isEmpty()) {
                RecommendationFeedResult feed = recommendationFeedReader::feedOf(std::move(items));
                QCoro::Task<> saving = saveFeedCache(subject, feed);
                co_await std::move(saving);
                startReplay(used);
                co_return feed;
            }
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the feed fell back to its cache:" << error.what();
    }
    QCoro::Task<std::optional<RecommendationFeedResult>> cached = readFeedCache(subject);
    co_return co_await std::move(cached);
}

QCoro::Task<std::optional<RecommendationFeedResult>> RecommendationService::fetchDailyFeed()
{
    QCoro::Task<std::optional<QString>> naming = cacheSubject();
    const std::optional<QString> subject = co_await std::move(naming);
    QCoro::Task<std::optional<QString>> reading = readToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!token) {
        QCoro::Task<std::optional<RecommendationFeedResult>> cached = readFeedCache(subject);
        co_return co_await std::move(cached);
    }
    const QString reader = subject.value_or(*token);
    const QString key = feedCacheKey(reader);
    const qint64 now = m_context.routing.clock.nowUtcMs();
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        const PrefsStore store = co_await std::move(opening);
        const std::optional<ordered_json> stored = storedFeedObject(store, key);
        // Without a stored object this iterator belongs to nothing, so the condition below tests
        // stored before comparing it with end().
        const auto updatedAt = stored ? stored->find("updatedAt") : ordered_json::const_iterator();
        if (stored && updatedAt != stored->end() && updatedAt->is_string()) {
            const std::optional<qint64> written
                = json::parseIsoTimeMicros(QString::fromStdString(updatedAt->get<std::string>()));
            // The stored time is in microseconds and the clock in milliseconds, hence the
            // division. A feed written 10,799,999 ms ago is still used; at 10,800,000 a fetch is
            // due. The absolute value applies the same limit to times ahead of the clock, so a
            // feed stamped far in the future does not count as fresh.
            if (written && std::llabs(now - *written / 1000) < kDailySlotMs) {
                QCoro::Task<std::optional<RecommendationFeedResult>> cached = readFeedCache(reader);
                co_return co_await std::move(cached);
            }
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the daily feed's cache could not be read:" << error.what();
    }

    // A fetch is forgotten 5 s after it ended: callers until then share its outcome.
    std::erase_if(m_dailyFeedRequests, [now](const auto &entry) {
        // A running fetch has no end time and is kept. One that ended at 1000 is still shared at
        // 5999 and removed at 6000. The sweep comes before the lookup, so an expired outcome is
        // not handed out again within its slot.
        return entry.second->endedAtMs && now - *entry.second->endedAtMs >= kDailyRequestLingerMs;
    });
    // Slots are whole divisions of the epoch time: 25,000,000 / 10,800,000 gives 2, so one
    // reader's calls from 21,600,000 to 32,399,999 share the suffix ".2".
    const QString requestKey = key + u'.' + QString::number(now / kDailySlotMs);
    std::shared_ptr<DailyRequest> request;
    if (const auto found = m_dailyFeedRequests.find(requestKey); found != m_dailyFeedRequests.end()) {
        request = found->second;
    } else {
        // The request enters the map before it is started, and nothing suspends between the lookup
        // and the insertion, so a second caller on this thread finds it instead of starting
        // another fetch.
        request = std::make_shared<DailyRequest>();
        m_dailyFeedRequests.emplace(requestKey, request);
        runDailyRequest(request); // runs on by itself; every caller waits on its gate below
    }
    co_await request->done.wait();
    if (request->error)
        std::rethrow_exception(request->error);
    std::optional<RecommendationFeedResult> shared = request->value; // QCoro moves from the name it returns
    co_return shared;
}

// Records a value or an error, then the end time, and opens the gate last, because waiting callers
// read the outcome once they resume. The gate opens after a failure too, or they would wait on.
// fetchFeed falls back by itself, so the value may be a cached feed or none.
QCoro::Task<> RecommendationService::runDailyRequest(std::shared_ptr<DailyRequest> request)
{
    try {
        QCoro::Task<std::optional<RecommendationFeedResult>> fetching = fetchFeed(kDailyFeedCount);
        request->value = co_await std::move(fetching);
    } catch (...) {
        request->error = std::current_exception(); // passed on to every caller that shares the fetch
    }
    request->endedAtMs = m_context.routing.clock.nowUtcMs();
    request->done.open();
}

QCoro::Task<> RecommendationService::saveFeedCache(QString subject, RecommendationFeedResult feed)
{
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        PrefsStore store = co_await std::move(opening);
        const ordered_json value
            = recommendationFeedReader::cacheValue(feed, json::formatIsoUtc(m_context.routing.clock.nowUtc()));
        // Named tasks in conditions: see CONTRIBUTING.md.
        QCoro::Task<bool> writing = store.setString(feedCacheKey(subject), json::compactText(value));
        if (!co_await std::move(writing))
            qDebug() << "[Recommendations] the feed could not be cached";
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the feed could not be cached:" << error.what();
    }
}

// Applies no age limit: fetchDailyFeed checks freshness before calling, and the fallback paths
// accept a feed however old it is.
QCoro::Task<std::optional<RecommendationFeedResult>> RecommendationService::readFeedCache(
    std::optional<QString> subject)
{
    if (!subject)
        co_return std::nullopt;
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        const PrefsStore store = co_await std::move(opening);
        const std::optional<ordered_json> value = storedFeedObject(store, feedCacheKey(*subject));
        if (value)
            co_return recommendationFeedReader::readCacheValue(*value);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the cached feed could not be read:" << error.what();
    }
    co_return std::nullopt;
}

// Unlike in the feed fetch, a 401 here is not followed by a token refresh; it leads to the cache
// like any other status but 200.
QCoro::Task<QList<ArticleModel>> RecommendationService::fetchNextToReadArticles(QString articleId)
{
    const QString id = contentText::trimmed(articleId);
    if (id.isEmpty())
        co_return QList<ArticleModel>();
    QCoro::Task<std::optional<QString>> reading = readToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (token) {
        try {
            const QUrl url(m_context.routing.api.apiUrl(kNextToReadPath + encodeUriComponent(id)));
            QCoro::Task<HttpResponse> sending = sendWithToken(HttpRequest("GET", url), *token, kRequestTimeout);
            const HttpResponse response = co_await std::move(sending);
            QList<ArticleModel> articles;
            if (response.status == 200) {
                const std::optional<ordered_json> root = recommendationFeedReader::decodeJsonBody(response.body);
                const ordered_json steps
                    = recommendationFeedReader::extractListFromMap(root.value_or(ordered_json()), {"steps"});
                // The list starts with the article itself, so it is not suggested as its own
                // successor. For article 7 and steps 7, 9, a video 4, 9 and 12, the result is 9
                // and 12.
                QStringList seen {id};
                for (const ordered_json &step : steps) {
                    // The limit counts accepted articles, not steps, so skipped steps take up no
                    // place.
                    if (articles.size() == kMaxNextToRead)
                        break;
                    const ordered_json *item = step.is_object() ? json::findAny(step, {"item", "Item"}) : nullptr;
                    if (!item || !item->is_object())
                        continue;
                    const RecommendationFeedItem parsed = RecommendationFeedItem::fromJson(*item);
                    const QString stepId = contentText::trimmed(parsed.contentId);
                    if (parsed.contentType != u"article" || stepId.isEmpty() || seen.contains(stepId))
                        continue;
                    seen << stepId;
                    articles << parsed.toArticleModel();
                }
            }
            // An empty result is neither returned nor stored here, which leaves the last good list
            // in the cache to answer instead.
            if (!articles.isEmpty()) {
                QCoro::Task<> saving = saveNextToReadCache(id, articles);
                co_await std::move(saving);
                co_return articles;
            }
        } catch (const std::exception &error) {
            qDebug().noquote() << "[Recommendations] next-to-read fell back to its cache:" << error.what();
        }
    }
    QCoro::Task<QList<ArticleModel>> cached = readNextToReadCache(id);
    co_return co_await std::move(cached);
}

// The key holds the trimmed article id, not the URL-encoded one, and no reader, so readers sharing
// these preferences share the list.
QCoro::Task<> RecommendationService::saveNextToReadCache(QString articleId, QList<ArticleModel> articles)
{
    try {
        ordered_json list = ordered_json::array();
        for (const ArticleModel &article : articles)
            list.push_back(article.toJson());
        ordered_json value = ordered_json::object();
        value["updatedAt"] = json::formatIsoUtc(m_context.routing.clock.nowUtc());
        value["articles"] = std::move(list);
        QCoro::Task<PrefsStore> opening = prefs();
        PrefsStore store = co_await std::move(opening);
        QCoro::Task<bool> writing = store.setString(kNextToReadCachePrefix + articleId, json::compactText(value));
        if (!co_await std::move(writing))
            qDebug() << "[Recommendations] the next articles could not be cached";
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the next articles could not be cached:" << error.what();
    }
}

QCoro::Task<QList<ArticleModel>> RecommendationService::readNextToReadCache(QString articleId)
{
    QList<ArticleModel> articles;
    try {
        QCoro::Task<PrefsStore> opening = prefs();
        const PrefsStore store = co_await std::move(opening);
        const std::optional<ordered_json> value = storedFeedObject(store, kNextToReadCachePrefix + articleId);
        // As with the feed's time, the iterator is compared only after value has been tested.
        const auto stored = value ? value->find("articles") : ordered_json::const_iterator();
        if (!value || stored == value->end() || !stored->is_array())
            co_return articles;
        for (const ordered_json &element : *stored) {
            if (articles.size() == kMaxNextToRead)
                break;
            if (!element.is_object())
                continue;
            // The inner try confines a malformed element to itself, so the ones after it are still
            // read and can fill its place.
            try {
                articles << ArticleModel::fromJson(element);
            } catch (const std::exception &error) {
                qDebug().noquote() << "[Recommendations] a cached next article was skipped:" << error.what();
            }
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Recommendations] the next articles' cache could not be read:" << error.what();
    }
    co_return articles;
}
