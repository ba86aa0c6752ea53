// The listening history of KazakhSongsService and its next-song choice: the server's pick when it may be asked,
// else the device's scorer over the songs at hand; songs played in the last 12 hours are always held back.
#include "app/services/songs/kazakh_songs_service.h"

#include "app/config/api_config.h"
#include "app/platform/clock.h"
#include "app/platform/http_client.h"
#include "app/platform/http_response.h"
#include "app/platform/http_time_limit.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_song_scorer.h"
#include "app/storage/kv_store.h"
#include "app/utils/json/json.h"

#include <QSet>
#include <cmath>
#include <limits>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Cap on the songs resolved for each history list handed to the scorer. Keys that resolve to no
// song do not use up a place.
constexpr int kMaxHistorySongs = 15;

// Takes the task by value so that this coroutine's frame owns it until it ends. Whatever the task
// throws stops here, which lets startEvent run it with nobody awaiting the outcome.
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
        // Normalizing before the duplicate test makes spellings of one id meet: " a1", "A1" and a
        // blank text give the single key "A1".
        const QString key = id.trimmed().toUpper();
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

// Reads a stored time from any of the forms accepted here: 1700 stays 1700, 1700.9 becomes 1700,
// the text " 42 " becomes 42. Booleans, null, arrays, objects and texts that are not whole
// integers give none, and the loader then skips that entry alone.
std::optional<qint64> stampOf(const ordered_json &value)
{
    // An unsigned number above the signed maximum is held at that maximum. A plain conversion
    // would turn it negative, and the loader drops stamps that are not positive.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? std::optional<qint64>(qint64(std::min<quint64>(value.get<quint64>(),
                                                quint64(std::numeric_limits<qint64>::max()))))
                                          : std::optional<qint64>(value.get<qint64>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound lies just under 2^63 (about 9.22e18). Casting a double outside the range of
        // qint64 is undefined behaviour, so such values are refused before the cast.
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

} // namespace

// Fills the in-memory history from preferences on the first call and drops expired plays on each
// one. The record methods and recommendSongs await it before they touch the history.
QCoro::Task<> KazakhSongsService::ensureRecommendationStateLoaded()
{
    if (!m_recommendationStateLoaded) {
        // Set before the reads, so a key that fails to load is not tried again by this instance;
        // its part of the history just starts empty.
        m_recommendationStateLoaded = true;
        // Each key is read on its own: a damaged one leaves the others readable.
        try {
            const QString played = m_context.preferences.getString(kPlayedKey).value_or(QString());
            if (!played.trimmed().isEmpty()) {
                const QByteArray utf8 = played.toUtf8();
                const std::optional<ordered_json> root
                    = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
                if (root && root->is_object()) {
                    for (const auto &[name, value] : root->items()) {
                        const QString key = QString::fromStdString(name).trimmed().toUpper();
                        const std::optional<qint64> stamp = stampOf(value);
                        // Entries with a blank key or a stamp of zero or less are left out. Names
                        // that differ only in case or outer spaces share one key, and the last one
                        // read gives the stamp.
                        if (!key.isEmpty() && stamp && *stamp > 0)
                            m_playedAtBySongId.insert(key, *stamp);
                    }
                }
            }
        } catch (...) {
        }
        try {
            // Both lists run from newest to oldest, so stored ids are appended behind anything
            // already in memory.
            m_completedSongIds.append(m_context.preferences.getStringList(kCompletedKey).value_or(QStringList()));
        } catch (...) {
        }
        try {
            m_skippedSongIds.append(m_context.preferences.getStringList(kSkippedKey).value_or(QStringList()));
        } catch (...) {
        }
    }
    // Outside the first-load block on purpose: plays go on ageing while the program runs, long
    // after the single load.
    pruneExpiredPlayedSongs();
    co_return;
}

// Forgets plays that are at least kCooldownMs old. With the clock at 100,000 and a cooldown of
// 40,000 the cutoff is 60,000: a stamp of 60,000 is dropped and 60,001 stays.
void KazakhSongsService::pruneExpiredPlayedSongs()
{
    const qint64 cutoff = m_context.clock.nowUtcMs() - kCooldownMs;
    // The loop header has no step of its own, because erase already returns the entry after the
    // removed one.
    for (auto it = m_playedAtBySongId.begin(); it != m_playedAtBySongId.end();)
        it = it.value() <= cutoff ? m_playedAtBySongId.erase(it) : std::next(it);
}

// Pruning first means that the keys left are exactly the plays still inside the cooldown at this
// moment. It does not load the state, so the caller must have awaited
// ensureRecommendationStateLoaded.
QStringList KazakhSongsService::getExcludedSongIdsWithinCooldown()
{
    pruneExpiredPlayedSongs();
    return m_playedAtBySongId.keys();
}

// Writes the three parts one after another and stops at the first write that reports failure,
// leaving the later keys in storage as they were. Callers get no error either way.
QCoro::Task<> KazakhSongsService::persistRecommendationState()
{
    try {
        // The object is complete before the first co_await. Another event may change the map while
        // a write is pending, so no iterator into it may live across that wait.
        ordered_json played = ordered_json::object();
        for (auto it = m_playedAtBySongId.cbegin(); it != m_playedAtBySongId.cend(); ++it)
            played[it.key().toStdString()] = it.value();
        if (!co_await m_context.preferences.setString(kPlayedKey, json::compactText(played)))
            co_return;
        if (!co_await m_context.preferences.setStringList(kCompletedKey, m_completedSongIds))
            co_return;
        co_await m_context.preferences.setStringList(kSkippedKey, m_skippedSongIds);
    } catch (...) {
        // memory keeps the new state; the next write stores it
    }
}

// Starts a report without waiting for it. The quietly wrapper keeps a failed report away from the
// playback code that caused it.
void KazakhSongsService::startEvent(QCoro::Task<> task)
{
    GlobalErrorHandler::startGuarded(quietly(std::move(task)));
}

// The song is taken by value because the coroutine still needs it after its waits, when a caller's
// reference might be gone. The completed and skipped lists stay untouched: starting a song says
// nothing about how it ended.
QCoro::Task<> KazakhSongsService::recordSongPlayed(KazakhSongItem song)
{
    co_await ensureRecommendationStateLoaded();
    const QString key = song.key();
    if (key.isEmpty())
        co_return;
    // Stamped in memory before the write is awaited, so a recommendation made meanwhile already
    // holds this song back.
    m_playedAtBySongId.insert(key, m_context.clock.nowUtcMs());
    co_await persistRecommendationState();
    // The hook may be empty, and calling an empty std::function would throw.
    if (m_context.events.opened)
        startEvent(m_context.events.opened(eventSong(song)));
}

// Records a skip as the song's latest outcome. The key leaves both lists before it goes to the
// front of the skipped one, so a song is not listed as completed and skipped at once, nor twice in
// one list. Skipping A when the skipped list is [B, A] gives [A, B].
QCoro::Task<> KazakhSongsService::recordSongSkipped(
    KazakhSongItem song, qint64 completionPercent, qint64 listenedSeconds)
{
    co_await ensureRecommendationStateLoaded();
    const QString key = song.key();
    if (key.isEmpty())
        co_return;
    m_playedAtBySongId.insert(key, m_context.clock.nowUtcMs());
    m_completedSongIds.removeAll(key);
    m_skippedSongIds.removeAll(key);
    m_skippedSongIds.prepend(key);
    // The newest key is at the front, so cutting the tail forgets the oldest skips. The size test
    // matters because resize would pad a shorter list with empty texts.
    if (m_skippedSongIds.size() > kHistoryLimit)
        m_skippedSongIds.resize(kHistoryLimit);
    co_await persistRecommendationState();
    if (m_context.events.skipped)
        startEvent(m_context.events.skipped(eventSong(song), completionPercent, listenedSeconds));
    // Sent whether or not a hook is set. The post carries the song's id as it stands, while the
    // history uses the normalized key.
    startEvent(postSongRecommendationEvent(completionPercent, u"skip"_s, listenedSeconds, song.id));
}

// The counterpart of recordSongSkipped: the key moves to the front of the completed list and
// leaves the skipped one, so a song that was once skipped counts as completed after being heard
// out.
QCoro::Task<> KazakhSongsService::recordSongCompleted(KazakhSongItem song, qint64 listenedSeconds)
{
    co_await ensureRecommendationStateLoaded();
    const QString key = song.key();
    if (key.isEmpty())
        co_return;
    m_playedAtBySongId.insert(key, m_context.clock.nowUtcMs());
    m_skippedSongIds.removeAll(key);
    m_completedSongIds.removeAll(key);
    m_completedSongIds.prepend(key);
    if (m_completedSongIds.size() > kHistoryLimit)
        m_completedSongIds.resize(kHistoryLimit);
    co_await persistRecommendationState();
    if (m_context.events.completed)
        startEvent(m_context.events.completed(eventSong(song), listenedSeconds));
    // A completion is reported as 100 percent whatever the listened seconds say.
    startEvent(postSongRecommendationEvent(100, u"complete"_s, listenedSeconds, song.id));
}

// Sends one listening event and ignores the reply. The arguments are values because startEvent
// leaves this coroutine running after its caller has returned.
QCoro::Task<> KazakhSongsService::postSongRecommendationEvent(
    qint64 completionPercent, QString eventType, qint64 listenedSeconds, QString songId)
{
    // Copies of what the post needs: it may outlive the service.
    HttpClient &http = m_context.http;
    Clock &clock = m_context.clock;
    const QString url = m_context.api.apiUrl(kEventsPath);
    // The flag is shared, so this copy can still be read when the service itself is gone after the
    // wait for the headers.
    const std::shared_ptr<bool> alive = m_alive;
    HttpHeaders headers = co_await buildHeaders(std::nullopt, true);
    // Tested right after the wait. From here on the code uses only locals and the client and clock
    // bound above, which must outlive the post.
    if (!*alive)
        co_return;
    ordered_json body = ordered_json::object();
    body["songId"] = songId;
    body["eventType"] = eventType;
    body["listenedSeconds"] = listenedSeconds;
    body["completionPercent"] = completionPercent;
    body["context"] = "songs_player";
    HttpRequest request("POST", QUrl(url), json::compact(body).c_str());
    request.headers = std::move(headers);
    try {
        co_await sendWithin(http, clock, kEventTimeout, std::move(request));
    } catch (...) {
        // fire and forget
    }
}

// Asks the server for a queue and gives none when the reply is not usable JSON or the call fails,
// which sends recommendSongs on to the device's scorer. The reference parameters are sound only
// because the caller awaits the task at once and keeps its arguments alive meanwhile.
QCoro::Task<std::optional<KazakhSongRecommendationResult>> KazakhSongsService::askServerForNext(
    const std::optional<KazakhSongItem> &currentSong, const QStringList &completed, const QStringList &skipped,
    const QStringList &excluded, const std::optional<QString> &preferredCategory,
    const std::optional<QString> &countryCode)
{
    ordered_json body = ordered_json::object();
    if (currentSong)
        body["currentSongId"] = currentSong->id;
    const auto list = [](const QStringList &texts) {
        // Starting from an explicit array makes an empty list go out as [] and not as null.
        ordered_json out = ordered_json::array();
        for (const QString &text : texts)
            out.push_back(text);
        return out;
    };
    body["completedSongIds"] = list(completed);
    body["skippedSongIds"] = list(skipped);
    body["excludedSongIds"] = list(excluded);
    const QString preferred = preferredCategory.value_or(QString()).trimmed();
    // A missing or blank category is left out of the body altogether, not sent as an empty text.
    if (!preferred.isEmpty())
        body["preferredCategory"] = preferred;
    body["limit"] = std::clamp(kRecommendationLimit, 1, 50);
    body["cooldownHours"] = std::clamp(kCooldownHours, 1, 72);
    HttpRequest request("POST", QUrl(m_context.api.apiUrl(kNextSongPath)), QByteArray(json::compact(body).c_str()));
    request.headers = co_await buildHeaders(countryCode, true);
    try {
        const HttpResponse response
            = co_await sendWithin(m_context.http, m_context.clock, kNextSongTimeout, std::move(request));
        if (!isJsonResponse(response))
            co_return std::nullopt;
        const std::optional<ordered_json> root = json::parseBody(response);
        if (!root || !root->is_object())
            co_return std::nullopt;
        std::optional<KazakhSongRecommendationResult> result = KazakhSongRecommendationResult::fromJson(*root);
        co_return result;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Chooses a queue whose first song is also nextSong. The server is asked only when the caller gave
// no candidates and did not ask for offline songs. No reply, or a reply with nothing left after
// filtering, falls through to the local scorer.
QCoro::Task<KazakhSongRecommendationResult> KazakhSongsService::recommendSongs(
    std::optional<QList<KazakhSongItem>> candidates, std::optional<QString> countryCode,
    std::optional<KazakhSongItem> currentSong, bool offlineOnly, std::optional<QString> preferredCategory)
{
    co_await ensureCatalogLoaded();
    co_await ensureRecommendationStateLoaded();
    const QString currentKey = currentSong ? currentSong->key() : QString();

    QStringList excluded = normalizedKeys(getExcludedSongIdsWithinCooldown());
    // The current song is held back even if its play has not been recorded yet; otherwise it could
    // be offered right after itself.
    if (!currentKey.isEmpty() && !excluded.contains(currentKey))
        excluded.append(currentKey);
    const QStringList skipped = [&] {
        QStringList keys;
        for (const QString &id : m_skippedSongIds)
            if (const QString key = id.trimmed().toUpper(); !key.isEmpty())
                keys.append(key);
        return keys;
    }();
    QStringList completed;
    // The current song leads the completed list as if just heard, unless it was skipped. With C
    // playing and [B, C] stored the list becomes [C, B], since the loop below passes over keys
    // already present.
    if (!currentKey.isEmpty() && !skipped.contains(currentKey))
        completed.append(currentKey);
    for (const QString &id : m_completedSongIds)
        if (const QString key = id.trimmed().toUpper(); !key.isEmpty() && !completed.contains(key))
            completed.append(key);

    if (!offlineOnly && !candidates) {
        const std::optional<KazakhSongRecommendationResult> reply
            = co_await askServerForNext(currentSong, completed, skipped, excluded, preferredCategory, countryCode);
        if (reply) {
            // The reply is filtered again here, and nextSong is taken from what remains, because
            // the server's own choice may be a song held back. A queue of [A, B, C] with A inside
            // the cooldown becomes [B, C] with B next.
            KazakhSongRecommendationResult kept;
            kept.cooldownHours = reply->cooldownHours;
            for (const RecommendedKazakhSongItem &item : reply->queue) {
                const QString key = item.song.key();
                if (!key.isEmpty() && !excluded.contains(key))
                    kept.queue.append(item);
            }
            if (!kept.queue.isEmpty()) {
                kept.nextSong = kept.queue.first();
                co_return kept;
            }
        }
    }

    // The index turns history keys back into songs. Visible songs go in first, candidates only
    // fill gaps, and the current song replaces any entry under its key, so the caller's copy of it
    // wins.
    const QList<KazakhSongItem> visible = allVisibleLocalSongs(countryCode);
    QHash<QString, KazakhSongItem> index;
    for (const KazakhSongItem &song : visible)
        index.insert(song.key(), song);
    if (candidates)
        for (const KazakhSongItem &song : *candidates)
            if (!index.contains(song.key()))
                index.insert(song.key(), song);
    if (!currentKey.isEmpty())
        index.insert(currentKey, *currentSong);

    QList<KazakhSongItem> source;
    // Candidates take precedence over offlineOnly: when both are given, the caller's list is used
    // as it is and not narrowed to cached songs.
    if (candidates) {
        source = *candidates;
    } else if (offlineOnly) {
        for (const CachedKazakhSongEntry &entry : co_await getCachedSongs(countryCode))
            source.append(entry.song);
    } else {
        source = visible;
    }
    songScorer::Input input;
    QSet<QString> taken;
    const QSet<QString> excludedSet(excluded.cbegin(), excluded.cend());
    for (const KazakhSongItem &song : source) {
        const QString key = song.key();
        // Songs without a key cannot be matched against the history, so they are left out. Among
        // songs sharing a key the first in the source is kept.
        if (key.isEmpty() || excludedSet.contains(key) || taken.contains(key))
            continue;
        taken.insert(key);
        input.pool.append(song);
    }
    KazakhSongRecommendationResult result;
    result.cooldownHours = kCooldownHours;
    // When everything is held back the result has no next song; the cooldown is not relaxed to
    // fill the queue.
    if (input.pool.isEmpty())
        co_return result;

    // Looks keys up in order, newest first, until kMaxHistorySongs songs are found. Unknown keys
    // are passed over: [X, A, A, B] with X unknown gives [A, B].
    const auto resolve = [&](const QStringList &keys) {
        QList<KazakhSongItem> songs;
        QSet<QString> seen;
        for (const QString &key : keys) {
            const auto found = index.constFind(key);
            if (found == index.constEnd() || seen.contains(found->id.toUpper()))
                continue;
            seen.insert(found->id.toUpper());
            songs.append(*found);
            if (songs.size() >= kMaxHistorySongs)
                break;
        }
        return songs;
    };
    input.recentCompleted = resolve(completed);
    // Takes effect only for a current song with an empty key. One with a key that was not skipped
    // already heads the completed list and is in the index, so the list cannot be empty then.
    if (input.recentCompleted.isEmpty() && currentSong && !skipped.contains(currentKey))
        input.recentCompleted.append(*currentSong);
    input.recentSkipped = resolve(skipped);
    // The anchor is the newest completed song. The current song stands in when nothing completed
    // could be resolved, for example when it was skipped and no other history exists.
    input.anchor = input.recentCompleted.isEmpty() ? currentSong : std::optional(input.recentCompleted.first());
    input.preferredCategory = preferredCategory;

    const QList<RecommendedKazakhSongItem> ranked = songScorer::rank(input);
    // mid copes with a ranking shorter than the limit and returns what there is.
    result.queue = ranked.mid(0, std::clamp(kRecommendationLimit, 1, 50));
    if (!result.queue.isEmpty())
        result.nextSong = result.queue.first();
    co_return result;
}

// Runs the full recommendation and keeps only its first song, none when the queue is empty. The
// queue itself is discarded, so a caller that wants several songs should use recommendSongs.
QCoro::Task<std::optional<RecommendedKazakhSongItem>> KazakhSongsService::recommendNextSong(
    std::optional<QList<KazakhSongItem>> candidates, std::optional<QString> countryCode,
    std::optional<KazakhSongItem> currentSong, bool offlineOnly, std::optional<QString> preferredCategory)
{
    const KazakhSongRecommendationResult result = co_await recommendSongs(
        std::move(candidates), std::move(countryCode), std::move(currentSong), offlineOnly, std::move(preferredCategory));
    const std::optional<RecommendedKazakhSongItem> next = result.nextSong;
    co_return next;
}
