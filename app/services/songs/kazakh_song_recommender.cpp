// The songs tab's listening history and its next-song choice: the server's pick when it may be asked,
// else the device's scorer over the songs at hand; songs played in the last 12 hours are always held back.
#include "app/services/songs/kazakh_song_recommender.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_response.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_song_scorer.h"
#include "app/services/songs/kazakh_songs_local_query.h"
#include "app/services/songs/kazakh_songs_offline_cache.h"
#include "app/services/songs/kazakh_songs_service.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/json/json.h"

#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Caps the completed and the skipped songs separately, so the scorer gets at most 15 of each.
constexpr int kMaxHistorySongs = 15;

// Takes the task by value, so the coroutine itself keeps it alive until it has finished, even when
// nobody awaits the result.
QCoro::Task<> quietly(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // reporting never fails towards the listener
    }
}

// Keys trimmed and upper-cased, blank ones and repeats dropped, in order.
QStringList normalizedKeys(const QStringList &ids)
{
    QStringList keys;
    for (const QString &id : ids) {
        const QString key = id.trimmed().toUpper();
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

// Reads a stored time from a JSON number or from text. Floats are cut toward zero (1700.9 gives
// 1700) and text is trimmed first (" 42 " gives 42); text such as "1.5", booleans and null give
// none.
std::optional<qint64> stampOf(const ordered_json &value)
{
    // This test is true for unsigned numbers as well, so they are separated inside: one above the
    // qint64 maximum is capped to it, where a plain conversion could turn it negative.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? std::optional<qint64>(
                   qint64(std::min<quint64>(value.get<quint64>(), quint64(std::numeric_limits<qint64>::max()))))
                                          : std::optional<qint64>(value.get<qint64>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound lies just under the qint64 limit of about 9.22e18; converting a double beyond
        // that limit is undefined behaviour.
        if (!std::isfinite(number) || std::abs(number) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

// The keys one recommendation works with: held back, skipped, and completed (the current song first).
struct RequestKeys {
    QStringList excluded;
    QStringList skipped;
    QStringList completed;
};

// The current song is held back so that it does not follow itself, and it heads the completed list
// unless it was skipped, which makes it the anchor in rankOnDevice(). With A in cooldown, B
// current, C skipped and A, B completed, the result is excluded A, B; skipped C; completed B, A.
RequestKeys requestKeys(const QStringList &cooldownKeys, const QString &currentKey, const QStringList &skippedIds,
    const QStringList &completedIds)
{
    RequestKeys keys;
    keys.excluded = normalizedKeys(cooldownKeys);
    if (!currentKey.isEmpty() && !keys.excluded.contains(currentKey))
        keys.excluded.append(currentKey);
    for (const QString &id : skippedIds)
        if (const QString key = id.trimmed().toUpper(); !key.isEmpty())
            keys.skipped.append(key);
    if (!currentKey.isEmpty() && !keys.skipped.contains(currentKey))
        keys.completed.append(currentKey);
    for (const QString &id : completedIds)
        if (const QString key = id.trimmed().toUpper(); !key.isEmpty() && !keys.completed.contains(key))
            keys.completed.append(key);
    return keys;
}

ordered_json textList(const QStringList &texts)
{
    // Starting from an explicit array sends an empty list as [] and not as null.
    ordered_json out = ordered_json::array();
    for (const QString &text : texts)
        out.push_back(text);
    return out;
}

// "currentSongId" and "preferredCategory" are left out when there is nothing to send, and a blank
// category counts as nothing; the three lists are sent even when empty.
QByteArray nextSongBody(const std::optional<KazakhSongItem> &currentSong, const QStringList &completed,
    const QStringList &skipped, const QStringList &excluded, const std::optional<QString> &preferredCategory)
{
    ordered_json body = ordered_json::object();
    if (currentSong)
        body["currentSongId"] = currentSong->id;
    body["completedSongIds"] = textList(completed);
    body["skippedSongIds"] = textList(skipped);
    body["excludedSongIds"] = textList(excluded);
    const QString preferred = preferredCategory.value_or(QString()).trimmed();
    if (!preferred.isEmpty())
        body["preferredCategory"] = preferred;
    // The clamps hold the request within 1 to 50 songs and 1 to 72 hours, whatever the service's
    // constants are changed to.
    body["limit"] = std::clamp(KazakhSongsService::kRecommendationLimit, 1, 50);
    body["cooldownHours"] = std::clamp(KazakhSongsService::kCooldownHours, 1, 72);
    return QByteArray::fromStdString(json::compact(body));
}

// Mind the argument order: the percentage comes first and the seconds third. Both are qint64, so
// swapping them still compiles.
QByteArray eventBody(qint64 completionPercent, const QString &eventType, qint64 listenedSeconds, const QString &songId)
{
    ordered_json body = ordered_json::object();
    body["songId"] = songId;
    body["eventType"] = eventType;
    body["listenedSeconds"] = listenedSeconds;
    body["completionPercent"] = completionPercent;
    body["context"] = "songs_player";
    return QByteArray::fromStdString(json::compact(body));
}

// None for a reply that is not JSON or whose root is not an object; recommendSongs() then falls
// back to the device's ranking.
std::optional<KazakhSongRecommendationResult> readNextSongReply(const HttpResponse &response)
{
    if (!KazakhSongsService::isJsonResponse(response))
        return std::nullopt;
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !root->is_object())
        return std::nullopt;
    return KazakhSongRecommendationResult::fromJson(*root);
}

// The reply's queue without held-back songs; its own "nextSong" is never taken. None when nothing is left.
std::optional<KazakhSongRecommendationResult> keptServerItems(
    const std::optional<KazakhSongRecommendationResult> &reply, const QStringList &excluded)
{
    if (!reply)
        return std::nullopt;
    KazakhSongRecommendationResult kept;
    kept.cooldownHours = reply->cooldownHours;
    for (const RecommendedKazakhSongItem &item : reply->queue) {
        // The held-back songs were already sent with the request, but the reply is checked again
        // here. An item without a key is dropped, as it cannot be compared with them.
        const QString key = item.song.key();
        if (!key.isEmpty() && !excluded.contains(key))
            kept.queue.append(item);
    }
    if (kept.queue.isEmpty())
        return std::nullopt;
    // first() needs the empty check above; taking the song from the filtered queue ensures it is
    // not a held-back one.
    kept.nextSong = kept.queue.first();
    return kept;
}

// Up to 15 known songs for the keys, each song once.
QList<KazakhSongItem> historySongs(const QStringList &keys, const QHash<QString, KazakhSongItem> &index)
{
    QList<KazakhSongItem> songs;
    QSet<QString> seen;
    for (const QString &key : keys) {
        // A key the index does not know is passed over without using up one of the 15 places.
        // Repeats are detected by upper-cased id, not by the key that led to the song.
        const auto found = index.constFind(key);
        if (found == index.constEnd() || seen.contains(found->id.toUpper()))
            continue;
        seen.insert(found->id.toUpper());
        songs.append(*found);
        if (songs.size() >= kMaxHistorySongs)
            break;
    }
    return songs;
}

// source: the songs to choose from; none for the catalogue songs that may appear in the country.
KazakhSongRecommendationResult rankOnDevice(const songQuery::SongIndex &catalogue, bool china,
    const std::optional<QList<KazakhSongItem>> &candidates, const std::optional<KazakhSongItem> &currentSong,
    const std::optional<QList<KazakhSongItem>> &source, const RequestKeys &keys,
    const std::optional<QString> &preferredCategory)
{
    const QString currentKey = currentSong ? currentSong->key() : QString();
    // Only the history's songs are ever looked up: a later catalogue song replaces an earlier one, candidates
    // fill what the catalogue lacks, and the current song wins.
    QSet<QString> wanted(keys.completed.cbegin(), keys.completed.cend());
    wanted.unite(QSet<QString>(keys.skipped.cbegin(), keys.skipped.cend()));
    QHash<QString, KazakhSongItem> index;
    // facts[i] describes songs[i]; this loop and the pool loop below both depend on the two lists
    // having the same order.
    for (size_t i = 0; i < catalogue.facts.size(); ++i)
        if (!(china && catalogue.facts[i].restricted) && wanted.contains(catalogue.facts[i].key))
            index.insert(catalogue.facts[i].key, catalogue.songs[qsizetype(i)]);
    if (candidates)
        for (const KazakhSongItem &song : *candidates)
            if (wanted.contains(song.key()) && !index.contains(song.key()))
                index.insert(song.key(), song);
    if (!currentKey.isEmpty())
        index.insert(currentKey, *currentSong);

    songScorer::Input input;
    QSet<QString> taken;
    const QSet<QString> excluded(keys.excluded.cbegin(), keys.excluded.cend());
    // Answers whether a song may enter the pool and claims its key in the same step. It must
    // therefore be the last test in a condition: a restricted song that claimed its key first
    // would shut out a later permitted song with the same key.
    const auto take = [&](const QString &key) {
        if (key.isEmpty() || excluded.contains(key) || taken.contains(key))
            return false;
        taken.insert(key);
        return true;
    };
    // Songs from a given source enter without facts, while catalogue songs bring theirs in the
    // same order. So poolFacts is either empty or matches the pool entry for entry. The country
    // check applies to catalogue songs only; a given source is used as the caller built it.
    if (source) {
        for (const KazakhSongItem &song : *source)
            if (take(song.key()))
                input.pool.append(song);
    } else {
        for (size_t i = 0; i < catalogue.facts.size(); ++i) {
            const songQuery::SongFacts &facts = catalogue.facts[i];
            if (!(china && facts.restricted) && take(facts.key)) {
                input.pool.append(catalogue.songs[qsizetype(i)]);
                input.poolFacts.push_back(facts.scoring);
            }
        }
    }
    KazakhSongRecommendationResult result;
    result.cooldownHours = KazakhSongsService::kCooldownHours;
    // With every song held back there is nothing to rank, and the result carries an empty queue
    // with the cooldown hours.
    if (input.pool.isEmpty())
        return result;
    input.recentCompleted = historySongs(keys.completed, index);
    // A current song without a key cannot be found through the index, so it is added directly when
    // no completed song is known.
    if (input.recentCompleted.isEmpty() && currentSong && !keys.skipped.contains(currentKey))
        input.recentCompleted.append(*currentSong);
    input.recentSkipped = historySongs(keys.skipped, index);
    // The anchor is the first known completed song, which is the current one unless it was
    // skipped. With no completed song it falls back to the current song, skipped or not, and stays
    // empty if there is none.
    input.anchor = input.recentCompleted.isEmpty() ? currentSong : std::optional(input.recentCompleted.first());
    input.preferredCategory = preferredCategory;
    result.queue = songScorer::rank(input, std::clamp(KazakhSongsService::kRecommendationLimit, 1, 50));
    if (!result.queue.isEmpty())
        result.nextSong = result.queue.first();
    return result;
}

} // namespace

// Keeps only a reference, so the service must outlive this object. Preferences are not read until
// ensureRecommendationStateLoaded() first runs.
KazakhSongRecommender::KazakhSongRecommender(KazakhSongsService &service)
    : m_service(service)
{
}

// postSongRecommendationEvent() holds the same shared flag and gives up if it turned false while
// the headers were being built.
KazakhSongRecommender::~KazakhSongRecommender()
{
    *m_alive = false;
}

// Stored state is read once, even if parts of it prove damaged, because a second read would append
// the histories again. Pruning runs on each call, since songs leave the cooldown as time passes.
QCoro::Task<> KazakhSongRecommender::ensureRecommendationStateLoaded()
{
    if (!m_recommendationStateLoaded) {
        m_recommendationStateLoaded = true;
        readRecommendationState();
    }
    pruneExpiredPlayedSongs();
    co_return;
}

void KazakhSongRecommender::readRecommendationState()
{
    // Each key is read on its own: a damaged one leaves the others readable.
    try {
        const QString played
            = m_service.context().preferences.getString(KazakhSongsService::kPlayedKey).value_or(QString());
        if (!played.trimmed().isEmpty()) {
            const QByteArray utf8 = played.toUtf8();
            const std::optional<ordered_json> root
                = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
            if (root && root->is_object()) {
                for (const auto &[name, value] : root->items()) {
                    // Names that differ only in case or outer spaces fall on one key, and the
                    // later entry wins. Entries with a blank name or a time that is unreadable,
                    // zero or negative are dropped.
                    const QString key = QString::fromStdString(name).trimmed().toUpper();
                    const std::optional<qint64> stamp = stampOf(value);
                    if (!key.isEmpty() && stamp && *stamp > 0)
                        m_playedAtBySongId.insert(key, *stamp);
                }
            }
        }
    } catch (...) {
    }
    try {
        // Ids are kept as stored; requestKeys() trims and upper-cases them when they are used.
        m_completedSongIds.append(
            m_service.context().preferences.getStringList(KazakhSongsService::kCompletedKey).value_or(QStringList()));
    } catch (...) {
    }
    try {
        m_skippedSongIds.append(
            m_service.context().preferences.getStringList(KazakhSongsService::kSkippedKey).value_or(QStringList()));
    } catch (...) {
    }
}

// A song whose play time equals the cutoff has already expired: with 12 hours of cooldown, one
// played at 08:00 is free again at exactly 20:00.
void KazakhSongRecommender::pruneExpiredPlayedSongs()
{
    const qint64 cutoff = m_service.context().clock.nowUtcMs() - KazakhSongsService::kCooldownMs;
    // erase() returns the following iterator, so the loop steps forward itself only when it keeps
    // an entry.
    for (auto it = m_playedAtBySongId.begin(); it != m_playedAtBySongId.end();)
        it = it.value() <= cutoff ? m_playedAtBySongId.erase(it) : std::next(it);
}

// Pruning first means that each key left in the map is still within the cooldown.
QStringList KazakhSongRecommender::getExcludedSongIdsWithinCooldown()
{
    pruneExpiredPlayedSongs();
    return m_playedAtBySongId.keys();
}

// Writes the three values in turn and stops at the first refusal, so the stored parts can come
// from different moments. readRecommendationState() copes with that, as it reads each on its own.
QCoro::Task<> KazakhSongRecommender::persistRecommendationState()
{
    try {
        // Named tasks in conditions: see CONTRIBUTING.md.
        QCoro::Task<bool> writingPlayed
            = m_service.context().preferences.setString(KazakhSongsService::kPlayedKey, playedMapText());
        if (!co_await std::move(writingPlayed))
            co_return;
        QCoro::Task<bool> writingCompleted
            = m_service.context().preferences.setStringList(KazakhSongsService::kCompletedKey, m_completedSongIds);
        if (!co_await std::move(writingCompleted))
            co_return;
        co_await m_service.context().preferences.setStringList(KazakhSongsService::kSkippedKey, m_skippedSongIds);
    } catch (...) {
        // memory keeps the new state; the next write stores it
    }
}

// Writes the form readRecommendationState() reads back: one object from song key to UTC
// milliseconds, such as {"S1":1700000}.
QString KazakhSongRecommender::playedMapText() const
{
    ordered_json played = ordered_json::object();
    for (auto it = m_playedAtBySongId.cbegin(); it != m_playedAtBySongId.cend(); ++it)
        played[it.key().toStdString()] = it.value();
    return json::compactText(played);
}

// Starts the report without awaiting it, so a slow or failing one does not delay the method that
// recorded the song.
void KazakhSongRecommender::startEvent(QCoro::Task<> task)
{
    GlobalErrorHandler::startGuarded(quietly(std::move(task)));
}

// Starts the song's cooldown but leaves the completed and skipped lists alone, since playing does
// not yet tell how the listening ends. The stored state must be loaded first: loading later would
// overwrite the new time with the old one.
QCoro::Task<> KazakhSongRecommender::recordSongPlayed(KazakhSongItem song)
{
    co_await ensureRecommendationStateLoaded();
    const QString key = song.key();
    if (key.isEmpty())
        co_return;
    m_playedAtBySongId.insert(key, m_service.context().clock.nowUtcMs());
    co_await persistRecommendationState();
    // The callback is optional; when none is set, the play is stored without being reported.
    if (m_service.context().events.opened)
        startEvent(m_service.context().events.opened(KazakhSongsService::eventSong(song)));
}

// Restarts the cooldown and moves the key from the completed list to the front of the skipped one,
// so that a song counts as one or the other by its latest outcome. The staged copy is dropped
// before any wait, even for a song that has no key.
QCoro::Task<> KazakhSongRecommender::recordSongSkipped(
    KazakhSongItem song, qint64 completionPercent, qint64 listenedSeconds)
{
    m_service.offlineCache().discardStagedSong(song); // a song skipped is not kept: its copy for offline listening goes
    co_await ensureRecommendationStateLoaded();
    const QString key = song.key();
    if (key.isEmpty())
        co_return;
    m_playedAtBySongId.insert(key, m_service.context().clock.nowUtcMs());
    m_completedSongIds.removeAll(key);
    // Removing before prepending keeps each key once, newest first: A, B, C becomes C, A, B when C
    // is skipped again.
    m_skippedSongIds.removeAll(key);
    m_skippedSongIds.prepend(key);
    // The oldest keys are at the end, so shortening the list drops those.
    if (m_skippedSongIds.size() > KazakhSongsService::kHistoryLimit)
        m_skippedSongIds.resize(KazakhSongsService::kHistoryLimit);
    co_await persistRecommendationState();
    // Two separate reports: the callback runs only if set, while the post below is started in any
    // case.
    if (m_service.context().events.skipped)
        startEvent(m_service.context().events.skipped(
            KazakhSongsService::eventSong(song), completionPercent, listenedSeconds));
    startEvent(postSongRecommendationEvent(completionPercent, u"skip"_s, listenedSeconds, song.id));
}

// The counterpart of recordSongSkipped(): the key leaves the skipped list and heads the completed
// one, with the same history limit. The staged copy is left alone, and the post carries a fixed
// 100 percent.
QCoro::Task<> KazakhSongRecommender::recordSongCompleted(KazakhSongItem song, qint64 listenedSeconds)
{
    co_await ensureRecommendationStateLoaded();
    const QString key = song.key();
    if (key.isEmpty())
        co_return;
    m_playedAtBySongId.insert(key, m_service.context().clock.nowUtcMs());
    m_skippedSongIds.removeAll(key);
    m_completedSongIds.removeAll(key);
    m_completedSongIds.prepend(key);
    if (m_completedSongIds.size() > KazakhSongsService::kHistoryLimit)
        m_completedSongIds.resize(KazakhSongsService::kHistoryLimit);
    co_await persistRecommendationState();
    if (m_service.context().events.completed)
        startEvent(m_service.context().events.completed(KazakhSongsService::eventSong(song), listenedSeconds));
    startEvent(postSongRecommendationEvent(100, u"complete"_s, listenedSeconds, song.id));
}

// Parameters are taken by value because startEvent() does not wait: the caller's variables may be
// gone while this still runs.
QCoro::Task<> KazakhSongRecommender::postSongRecommendationEvent(
    qint64 completionPercent, QString eventType, qint64 listenedSeconds, QString songId)
{
    // Copies of what the post needs: it may outlive the service.
    HttpClient &http = m_service.context().http;
    Clock &clock = m_service.context().clock;
    const QString url = m_service.context().api.apiUrl(KazakhSongsService::kEventsPath);
    // Copied before the first wait, because afterwards the member itself may no longer exist to be
    // read.
    const std::shared_ptr<bool> alive = m_alive;
    HttpHeaders headers = co_await m_service.buildHeaders(std::nullopt, true);
    // The recommender may have been destroyed while the headers were being built; the event is
    // then dropped.
    if (!*alive)
        co_return;
    HttpRequest request("POST", QUrl(url), eventBody(completionPercent, eventType, listenedSeconds, songId));
    request.headers = std::move(headers);
    try {
        // From here on only locals are used, but http and clock are references, so both objects
        // must outlive the post.
        co_await sendWithin(http, clock, KazakhSongsService::kEventTimeout, std::move(request));
    } catch (...) {
        // fire and forget
    }
}

// Arguments are references and must stay alive until the answer is in; recommendSongs() awaits the
// call directly, with its own locals. A failed or timed-out send and an unreadable reply all give
// none.
QCoro::Task<std::optional<KazakhSongRecommendationResult>> KazakhSongRecommender::askServerForNext(
    const std::optional<KazakhSongItem> &currentSong, const QStringList &completed, const QStringList &skipped,
    const QStringList &excluded, const std::optional<QString> &preferredCategory,
    const std::optional<QString> &countryCode)
{
    HttpRequest request("POST", QUrl(m_service.context().api.apiUrl(KazakhSongsService::kNextSongPath)),
        nextSongBody(currentSong, completed, skipped, excluded, preferredCategory));
    request.headers = co_await m_service.buildHeaders(countryCode, true);
    try {
        const HttpResponse response = co_await sendWithin(m_service.context().http, m_service.context().clock,
            KazakhSongsService::kNextSongTimeout, std::move(request));
        std::optional<KazakhSongRecommendationResult> result = readNextSongReply(response);
        co_return result;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Asks the server only when offlineOnly is false and no candidates were given. Otherwise, or when
// the server offers nothing usable, the device ranks the candidates, the cached songs
// (offlineOnly) or the catalogue. Both ways use the same keys, so the same songs are held back.
QCoro::Task<KazakhSongRecommendationResult> KazakhSongRecommender::recommendSongs(
    std::optional<QList<KazakhSongItem>> candidates, std::optional<QString> countryCode,
    std::optional<KazakhSongItem> currentSong, bool offlineOnly, std::optional<QString> preferredCategory)
{
    co_await m_service.ensureCatalogLoaded();
    co_await ensureRecommendationStateLoaded();
    // Built after both waits above, so the keys include the stored history and leave out plays
    // whose cooldown has ended.
    const RequestKeys keys = requestKeys(getExcludedSongIdsWithinCooldown(),
        currentSong ? currentSong->key() : QString(), m_skippedSongIds, m_completedSongIds);
    if (!offlineOnly && !candidates) {
        const std::optional<KazakhSongRecommendationResult> reply = co_await askServerForNext(
            currentSong, keys.completed, keys.skipped, keys.excluded, preferredCategory, countryCode);
        std::optional<KazakhSongRecommendationResult> kept = keptServerItems(reply, keys.excluded);
        // A reply made up entirely of held-back songs counts as no reply, and the device chooses
        // instead.
        if (kept)
            co_return std::move(*kept);
    }
    // Given candidates take precedence over the cache, even with offlineOnly. A source still unset
    // at the end stands for the catalogue.
    std::optional<QList<KazakhSongItem>> source = candidates;
    if (!source && offlineOnly) {
        const QList<CachedKazakhSongEntry> cached = co_await m_service.offlineCache().getCachedSongs(countryCode);
        // Set even when nothing is cached: an empty source gives an empty queue, whereas an unset
        // one would offer catalogue songs that may not be available offline.
        source.emplace();
        for (const CachedKazakhSongEntry &entry : cached)
            source->append(entry.song);
    }
    // candidates and source go in separately: the first helps to look up songs of the history, the
    // second is the pool to choose from.
    KazakhSongRecommendationResult result = rankOnDevice(m_service.context().catalogue.index(),
        songQuery::isChina(countryCode), candidates, currentSong, source, keys, preferredCategory);
    co_return result;
}

// Runs the whole recommendation and keeps only its next song, or none when the queue is empty.
// Nothing is recorded here, so asking does not start a cooldown; that happens when
// recordSongPlayed() or one of its siblings is called.
QCoro::Task<std::optional<RecommendedKazakhSongItem>> KazakhSongRecommender::recommendNextSong(
    std::optional<QList<KazakhSongItem>> candidates, std::optional<QString> countryCode,
    std::optional<KazakhSongItem> currentSong, bool offlineOnly, std::optional<QString> preferredCategory)
{
    const KazakhSongRecommendationResult result = co_await recommendSongs(std::move(candidates), std::move(countryCode),
        std::move(currentSong), offlineOnly, std::move(preferredCategory));
    const std::optional<RecommendedKazakhSongItem> next = result.nextSong;
    co_return next;
}
