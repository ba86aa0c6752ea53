/*
 * Answers songs requests from the server when its reply passes the checks, and from data on the
 * device otherwise. A server call runs through buildHeaders, getQuietly and one of the checking
 * helpers below; an empty optional from them sends lists to the shipped catalogue and playback to
 * the song's own addresses. The catalogue is read synchronously, so the list, category, facet and
 * artist calls await ensureCatalogLoaded first. Coroutine arguments are taken by value because
 * they must survive suspension, and the service has to outlive its running tasks. The last part
 * passes calls on to the offline cache and the recommender.
 */
#include "app/services/songs/kazakh_songs_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_response.h"
#include "app/platform/http/http_time_limit.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "app/services/songs/kazakh_song_recommender.h"
#include "app/services/songs/kazakh_song_urls.h"
#include "app/services/songs/kazakh_songs_local_query.h"
#include "app/services/songs/kazakh_songs_offline_cache.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"
#include "app/utils/json/json.h"
#include "app/utils/network/url_encoding.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Names and values are encoded one by one before joining, so a "&" or "=" inside a search text
// cannot split or add a parameter. The leading "?" is left to the caller.
QString queryOf(const KazakhSongsFilter &filter)
{
    QStringList query;
    for (const auto &[name, value] : filter.toQueryParameters())
        query.append(encodeUriComponent(name) + u'=' + encodeUriComponent(value));
    return query.join(u'&');
}

// A page the server may be trusted with: items, or an honest empty result (a total of 0).
std::optional<PagedKazakhSongsResult> trustedPage(const HttpResponse &response)
{
    if (!KazakhSongsService::isJsonResponse(response))
        return std::nullopt;
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !root->is_object())
        return std::nullopt;
    try {
        PagedKazakhSongsResult page = PagedKazakhSongsResult::fromJson(*root);
        // No items with a total of 12 contradicts itself and is refused, so getSongs falls back to
        // the local query; no items with a total of 0 is served as a true empty result.
        if (!page.items.isEmpty() || page.totalCount == 0)
            return page;
    } catch (const PagedKazakhSongsResult::FormatError &) {
        // a broken page falls back like any failed answer
    }
    return std::nullopt;
}

// Entries that are not objects are skipped. A reply left without a single category counts as a
// failure, so getCategories uses the shipped list instead of returning an empty one.
std::optional<QList<KazakhSongCategory>> serverCategories(const HttpResponse &response)
{
    if (!KazakhSongsService::isJsonResponse(response))
        return std::nullopt;
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !root->is_object())
        return std::nullopt;
    const auto found = root->find("categories");
    QList<KazakhSongCategory> categories;
    if (found != root->end() && found->is_array())
        for (const ordered_json &item : *found)
            if (item.is_object())
                categories.append(KazakhSongCategory::fromJson(item));
    if (categories.isEmpty())
        return std::nullopt;
    return categories;
}

// The main address decides: when safeSongUrl refuses it, the whole answer is dropped. A refused
// fallback address is only cleared, since the song can still play without it. Both fields then
// hold what the check returned, not the text the server sent.
std::optional<KazakhSongPlaybackInfo> serverPlayback(const HttpResponse &response, const ApiSettings &settings)
{
    if (!KazakhSongsService::isJsonResponse(response))
        return std::nullopt;
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root || !root->is_object())
        return std::nullopt;
    KazakhSongPlaybackInfo info = KazakhSongPlaybackInfo::fromJson(*root);
    const std::optional<QString> playUrl = songUrls::safeSongUrl(info.playUrl, settings);
    if (!playUrl)
        return std::nullopt;
    info.playUrl = *playUrl;
    info.fallbackUrl = info.fallbackUrl ? songUrls::safeSongUrl(*info.fallbackUrl, settings) : std::nullopt;
    return info;
}

} // namespace

// The cache and the recommender receive the service while it is still being constructed. m_context
// is declared before them in the class and so is already filled; moving it below them would let
// their constructors see an unset context.
KazakhSongsService::KazakhSongsService(Context context)
    : m_context(std::move(context))
    , m_offlineCache(std::make_unique<KazakhSongsOfflineCache>(*this))
    , m_recommender(std::make_unique<KazakhSongRecommender>(*this))
{
}

// Defined here because the header only forward-declares the cache and the recommender, and
// unique_ptr needs the complete types to delete them. Members go in reverse order: recommender,
// cache, then the context both refer to.
KazakhSongsService::~KazakhSongsService() = default;

// Builds the headers anew for each call, so a sign-in or sign-out takes effect with the next
// request.
QCoro::Task<HttpHeaders> KazakhSongsService::buildHeaders(
    std::optional<QString> countryCode, bool includeJsonContentType)
{
    // Only the token store is asked: the old plain preference copy of the token is not read.
    std::optional<QString> token;
    // A token source that is unset or throws is treated like being signed out: the request still
    // goes, without an Authorization header.
    try {
        if (m_context.tokens)
            token = co_await m_context.tokens();
    } catch (...) {
        token.reset();
    }
    HttpHeaders headers {{"Accept", "application/json"}};
    if (includeJsonContentType)
        headers.set("Content-Type", "application/json");
    if (token && !token->trimmed().isEmpty())
        headers.set("Authorization", "Bearer " + token->trimmed().toUtf8());
    // " kz " is sent as "KZ"; a missing or blank country leaves the header out rather than sending
    // it empty.
    const QString country = countryCode.value_or(QString()).trimmed().toUpper();
    if (!country.isEmpty())
        headers.set("X-Client-Country", country.toUtf8());
    co_return headers;
}

// Status 200 alone is not enough, since a network's login page can answer with 200 too.
// Lower-casing lets "Text/HTML; charset=utf-8" match, and the first-byte test catches pages whose
// content type is absent or wrong. Only the start is examined, so callers still have to parse the
// body.
bool KazakhSongsService::isJsonResponse(const HttpResponse &response)
{
    if (response.status != 200)
        return false;
    if (response.headers.value("content-type").value_or(QByteArray()).toLower().contains("text/html"))
        return false;
    const QByteArray body = response.body.trimmed();
    // trimmed() also drops trailing white space, which does not matter for the first byte.
    return body.startsWith('{') || body.startsWith('[');
}

// Anything thrown while sending becomes an empty optional. A response with an error status is
// still returned as a value, so the caller must check the status itself.
QCoro::Task<std::optional<HttpResponse>> KazakhSongsService::getQuietly(
    QString url, HttpHeaders headers, std::chrono::milliseconds limit)
{
    // Strict mode makes a malformed address an invalid QUrl instead of having it quietly repaired
    // into a different one.
    HttpRequest request("GET", QUrl(url, QUrl::StrictMode));
    request.headers = std::move(headers);
    try {
        HttpResponse response = co_await sendWithin(m_context.http, m_context.clock, limit, std::move(request));
        co_return response;
    } catch (...) {
        co_return std::nullopt; // every failure falls back
    }
}

QCoro::Task<> KazakhSongsService::ensureCatalogLoaded()
{
    co_await m_context.catalogue.ensureLoaded();
}

// Reads the catalogue as it stands at this moment and cannot wait for it, so callers await
// ensureCatalogLoaded beforehand.
QList<KazakhSongItem> KazakhSongsService::allVisibleLocalSongs(const std::optional<QString> &countryCode) const
{
    return songQuery::visibleSongs(m_context.catalogue.songs(), countryCode);
}

// Chooses one of three sources: saved songs when the filter asks for offline ones, then the
// server's page, then the shipped catalogue with the same filter and paging.
QCoro::Task<PagedKazakhSongsResult> KazakhSongsService::getSongs(
    KazakhSongsFilter filter, std::optional<QString> countryCode)
{
    co_await ensureCatalogLoaded();
    co_await ensureCacheRegistryLoaded();
    // This branch always returns, even with an empty page, so an offline listing is never filled
    // up with songs that are not saved.
    if (filter.onlyCachedOffline) {
        const QList<CachedKazakhSongEntry> entries = co_await getCachedSongs(countryCode);
        QList<KazakhSongItem> cached;
        for (const CachedKazakhSongEntry &entry : entries)
            cached.append(entry.song);
        // The country is not passed here because getCachedSongs was already given it.
        PagedKazakhSongsResult offline = songQuery::applyLocalFilterAndPaginate(cached, filter);
        co_return offline;
    }
    const QString category = filter.category.value_or(QString()).trimmed().toUpper();
    // The HIT category skips the server and is answered from the shipped catalogue. Trimming and
    // upper-casing above make " hit " count as well.
    if (category != u"HIT"_s) {
        HttpHeaders headers = co_await buildHeaders(countryCode, false);
        const std::optional<HttpResponse> response
            = co_await getQuietly(m_context.api.apiUrl(kSongsPath) + u'?' + queryOf(filter), headers, kListTimeout);
        std::optional<PagedKazakhSongsResult> served = response ? trustedPage(*response) : std::nullopt;
        if (served)
            co_return std::move(*served);
    }
    PagedKazakhSongsResult local
        = songQuery::applyLocalFilterAndPaginate(m_context.catalogue.index(), filter, countryCode);
    co_return local;
}

// The catalogue is loaded before the server is asked, so the fallback below can read it straight
// away. Served categories are returned with the server's own counts.
QCoro::Task<QList<KazakhSongCategory>> KazakhSongsService::getCategories(std::optional<QString> countryCode)
{
    co_await ensureCatalogLoaded();
    HttpHeaders headers = co_await buildHeaders(countryCode, false);
    const std::optional<HttpResponse> response
        = co_await getQuietly(m_context.api.apiUrl(kCategoriesPath), headers, kListTimeout);
    std::optional<QList<KazakhSongCategory>> served = response ? serverCategories(*response) : std::nullopt;
    if (served)
        co_return std::move(*served);
    QList<KazakhSongCategory> categories = m_context.catalogue.categories();
    if (categories.isEmpty())
        categories = KazakhSongCategory::defaults();
    // Shipped and default categories get their counts from the songs visible in this country, so
    // the numbers agree with what the local listing can show.
    co_return songQuery::recountCategories(categories, allVisibleLocalSongs(countryCode));
}

// Like the other facet calls, this one sends no request: the options are derived from the shipped
// songs visible in the given country.
QCoro::Task<QList<KazakhSongsFacetOption>> KazakhSongsService::getMoodFacets(std::optional<QString> countryCode)
{
    co_await ensureCatalogLoaded();
    co_return songQuery::facets(allVisibleLocalSongs(countryCode), songQuery::Facet::Mood);
}

QCoro::Task<QList<KazakhSongsFacetOption>> KazakhSongsService::getStyleFacets(std::optional<QString> countryCode)
{
    co_await ensureCatalogLoaded();
    co_return songQuery::facets(allVisibleLocalSongs(countryCode), songQuery::Facet::Style);
}

QCoro::Task<QList<KazakhSongsFacetOption>> KazakhSongsService::getYearFacets(std::optional<QString> countryCode)
{
    co_await ensureCatalogLoaded();
    co_return songQuery::yearFacets(allVisibleLocalSongs(countryCode));
}

QCoro::Task<QList<KazakhSongsFacetOption>> KazakhSongsService::getEraFacets(std::optional<QString> countryCode)
{
    co_await ensureCatalogLoaded();
    co_return songQuery::facets(allVisibleLocalSongs(countryCode), songQuery::Facet::Era);
}

QCoro::Task<QList<KazakhSongsFacetOption>> KazakhSongsService::getGenreFacets(std::optional<QString> countryCode)
{
    co_await ensureCatalogLoaded();
    co_return songQuery::facets(allVisibleLocalSongs(countryCode), songQuery::Facet::Genre);
}

// The country narrows the songs first; category and search are then applied by topArtists to that
// smaller list.
QCoro::Task<QList<KazakhArtistSummary>> KazakhSongsService::getTopArtists(
    std::optional<QString> countryCode, std::optional<QString> categoryCode, std::optional<QString> search)
{
    co_await ensureCatalogLoaded();
    co_return songQuery::topArtists(allVisibleLocalSongs(countryCode), categoryCode, search);
}

// Tries the server first and a host name lookup second. With limits of 3 and 2 seconds, the answer
// takes about 5 seconds at worst.
QCoro::Task<bool> KazakhSongsService::checkInternetAvailable()
{
    // The probe is sent with no headers, so it needs no token and does not wait for the token
    // source.
    const std::optional<HttpResponse> response
        = co_await getQuietly(m_context.api.apiUrl(kCategoriesPath), {}, kProbeTimeout);
    // A 404 or 401 still proves the server was reached, so it counts as online. A 503 does not,
    // and leaves the decision to the lookup.
    if (response && response->status >= 1 && response->status <= 499)
        co_return true;
    if (!m_context.lookupHost)
        co_return false;
    const QString host = QUrl(m_context.api.primaryBaseUrl()).host();
    try {
        QCoro::Task<std::optional<QString>> lookup = m_context.lookupHost(host);
        const std::optional<QString> address
            = co_await withinTimeLimit(m_context.clock, std::chrono::milliseconds(kLookupTimeout), std::move(lookup));
        // A lookup that finishes without an address, or with an empty one, means offline, just as
        // one that throws does.
        co_return address && !address->isEmpty();
    } catch (...) {
        co_return false;
    }
}

// The order is saved file, server answer, then the addresses carried by the song itself. A saved
// song returns before any play request is made.
QCoro::Task<KazakhSongPlaybackInfo> KazakhSongsService::resolvePlayback(
    KazakhSongItem song, std::optional<QString> countryCode)
{
    co_await ensureCacheRegistryLoaded();
    const std::optional<CachedKazakhSongEntry> entry = co_await getCachedEntry(song.id);
    if (entry) {
        KazakhSongPlaybackInfo local;
        local.playUrl = entry->localFilePath;
        // The stream address is kept as the fallback, so a player that cannot open the saved file
        // still has something to try.
        local.fallbackUrl = songUrls::safeSongUrl(song.primaryStreamUrl(), m_context.api.settings());
        // Lyrics on the song passed in win; the copy stored with the saved entry fills in only
        // when that song has none.
        local.lyrics = song.lyrics ? song.lyrics : entry->song.lyrics;
        local.localFilePath = entry->localFilePath;
        local.isLocal = true;
        co_return local;
    }
    std::optional<KazakhSongPlaybackInfo> served = co_await servedPlayback(song, countryCode);
    if (served)
        co_return std::move(*served);
    KazakhSongPlaybackInfo own;
    // playUrl becomes an empty string when the song's address is refused, so callers must check
    // for that before playing.
    own.playUrl = songUrls::safeSongUrl(song.primaryStreamUrl(), m_context.api.settings()).value_or(QString());
    const std::optional<QString> fallback = song.fallbackStreamUrl();
    own.fallbackUrl = fallback ? songUrls::safeSongUrl(*fallback, m_context.api.settings()) : std::nullopt;
    own.lyrics = song.lyrics;
    co_return own;
}

// One failure value covers no response, a non-JSON reply and a refused address, so a caller cannot
// tell these apart.
QCoro::Task<std::optional<KazakhSongPlaybackInfo>> KazakhSongsService::servedPlayback(
    KazakhSongItem song, std::optional<QString> countryCode)
{
    HttpHeaders headers = co_await buildHeaders(countryCode, false);
    // The id is encoded as a single path segment, so a "/" or "?" in it cannot change which path
    // is requested.
    const QString url = m_context.api.apiUrl(kSongsPath + u'/' + encodePathSegment(song.id) + u"/play"_s);
    const std::optional<HttpResponse> response = co_await getQuietly(url, headers, kPlayTimeout);
    co_return response ? serverPlayback(*response, m_context.api.settings()) : std::nullopt;
}

RecommendedSong KazakhSongsService::eventSong(const KazakhSongItem &song)
{
    // Trimming is used only for the test: "  " becomes none, while " folk " is passed on with its
    // spaces.
    const auto present = [](const QString &text) -> std::optional<QString> {
        return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    RecommendedSong out;
    out.id = song.id;
    out.title = present(song.title);
    out.performer = present(song.performer);
    out.categoryCode = present(song.categoryCode);
    out.songType = present(song.effectiveSongType());
    out.genre = present(song.genre);
    out.style = present(song.style);
    out.rhythm = present(song.effectiveRhythm());
    out.instrument = present(song.effectiveInstrument());
    out.accompaniment = present(song.effectiveAccompaniment());
    // The year stays unset when the song's year does not parse as a number, so no made-up value is
    // sent.
    if (const std::optional<int> year = song.parsedNumericYear())
        out.year = *year;
    return out;
}

// ---- the offline cache and the recommender ----

QCoro::Task<> KazakhSongsService::ensureCacheRegistryLoaded()
{
    // Returns the cache's own task without wrapping it in another coroutine, so its result or
    // exception reaches the awaiting caller directly. The forwarders below that return tasks work
    // the same way.
    return m_offlineCache->ensureCacheRegistryLoaded();
}

QCoro::Task<QList<CachedKazakhSongEntry>> KazakhSongsService::getCachedSongs(std::optional<QString> countryCode)
{
    return m_offlineCache->getCachedSongs(std::move(countryCode));
}

QCoro::Task<std::optional<CachedKazakhSongEntry>> KazakhSongsService::getCachedEntry(QString songId)
{
    return m_offlineCache->getCachedEntry(std::move(songId));
}

bool KazakhSongsService::isSongCachedSync(const QString &songId) const
{
    return m_offlineCache->isSongCachedSync(songId);
}

QCoro::Task<std::optional<QString>> KazakhSongsService::prepareSongStagingDownload(KazakhSongItem song)
{
    return m_offlineCache->prepareSongStagingDownload(std::move(song));
}

QCoro::Task<std::optional<CachedKazakhSongEntry>> KazakhSongsService::cacheSongOnPlaybackCompleted(KazakhSongItem song)
{
    return m_offlineCache->cacheSongOnPlaybackCompleted(std::move(song));
}

const QList<CachedKazakhSongEntry> &KazakhSongsService::cachedSongs() const
{
    // This refers to the cache's live list, which is replaced on registry reloads and writes. Copy
    // it if it has to stay the same across a co_await.
    return m_offlineCache->cachedSongs();
}

BroadcastStream<QList<CachedKazakhSongEntry>> &KazakhSongsService::cachedSongsNotifier()
{
    return m_offlineCache->cachedSongsNotifier();
}

QString KazakhSongsService::songFilePath(const QString &songId) const
{
    return m_offlineCache->songFilePath(songId);
}

QString KazakhSongsService::stagingFilePath(const QString &songId) const
{
    return m_offlineCache->stagingFilePath(songId);
}

QCoro::Task<> KazakhSongsService::ensureRecommendationStateLoaded()
{
    return m_recommender->ensureRecommendationStateLoaded();
}

QCoro::Task<> KazakhSongsService::recordSongPlayed(KazakhSongItem song)
{
    return m_recommender->recordSongPlayed(std::move(song));
}

// Percent and seconds are both qint64 and stand side by side, so swapping them would compile
// without a warning; keep the order the same in the header, here and in the recommender.
QCoro::Task<> KazakhSongsService::recordSongSkipped(
    KazakhSongItem song, qint64 completionPercent, qint64 listenedSeconds)
{
    return m_recommender->recordSongSkipped(std::move(song), completionPercent, listenedSeconds);
}

QCoro::Task<> KazakhSongsService::recordSongCompleted(KazakhSongItem song, qint64 listenedSeconds)
{
    return m_recommender->recordSongCompleted(std::move(song), listenedSeconds);
}

QStringList KazakhSongsService::getExcludedSongIdsWithinCooldown()
{
    return m_recommender->getExcludedSongIdsWithinCooldown();
}

// countryCode and preferredCategory share a type, so the compiler would not notice if they were
// exchanged. The same holds for recommendNextSong.
QCoro::Task<KazakhSongRecommendationResult> KazakhSongsService::recommendSongs(
    std::optional<QList<KazakhSongItem>> candidates, std::optional<QString> countryCode,
    std::optional<KazakhSongItem> currentSong, bool offlineOnly, std::optional<QString> preferredCategory)
{
    return m_recommender->recommendSongs(std::move(candidates), std::move(countryCode), std::move(currentSong),
        offlineOnly, std::move(preferredCategory));
}

QCoro::Task<std::optional<RecommendedKazakhSongItem>> KazakhSongsService::recommendNextSong(
    std::optional<QList<KazakhSongItem>> candidates, std::optional<QString> countryCode,
    std::optional<KazakhSongItem> currentSong, bool offlineOnly, std::optional<QString> preferredCategory)
{
    return m_recommender->recommendNextSong(std::move(candidates), std::move(countryCode), std::move(currentSong),
        offlineOnly, std::move(preferredCategory));
}

// The reference is passed through from the recommender this service owns, so it must not be kept
// beyond the service's lifetime. The two lists below follow the same rule.
const QMap<QString, qint64> &KazakhSongsService::playedAtBySongId() const
{
    return m_recommender->playedAtBySongId();
}

const QStringList &KazakhSongsService::completedSongIds() const
{
    return m_recommender->completedSongIds();
}

const QStringList &KazakhSongsService::skippedSongIds() const
{
    return m_recommender->skippedSongIds();
}
