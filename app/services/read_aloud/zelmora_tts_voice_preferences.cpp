/*
 * Finds a voice by trying ever more general sources and stores the choices that feed them. load
 * reads the book's entry, then the general choice, then goes to popular, which answers from the
 * cache or starts a refresh and waits briefly for it. That refresh runs through refreshPopular,
 * fetchAndCachePopular and fetchPopular, and writes the cache even when nobody is waiting any
 * more. save and adoptRemoteChoice write the stored choices. Names pass through clean both when
 * read and before being written.
 */
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/system/system_clock.h"
#include "app/services/account/user_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/kv_store.h"
#include "app/storage/kv_store_factory.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/completion_gate.h"
#include "app/utils/json/json.h"

#include <QDebug>

namespace {

// A blank key counts as no book, so nothing is read or written under the bare prefix.
std::optional<QString> trimmedKey(const std::optional<QString> &key)
{
    if (!key || key->trimmed().isEmpty())
        return std::nullopt;
    return key->trimmed();
}

// The refresh's answer, or none when the wait ran out first.
struct PopularRace {
    // Opened once, by the answer or by the time limit, whichever comes first.
    CompletionGate decided;
    // Stays empty when the time limit wins or the refresh finds no voice.
    std::optional<QString> voice;
};

// Takes the race by value: its share keeps the gate and the voice alive after popular has
// returned.
QCoro::Task<> finishRace(std::shared_ptr<PopularRace> race, QCoro::Task<std::optional<QString>> refresh)
{
    std::optional<QString> voice = co_await std::move(refresh);
    // A late answer is dropped here, but fetchAndCachePopular has already stored it for the next
    // load.
    if (race->decided.isOpen())
        co_return;
    // Set before the gate opens, because the waiter reads it as soon as it wakes.
    race->voice = std::move(voice);
    race->decided.open();
}

} // namespace

// The HTTP client and the clock are held as references, so both must outlive this object. A
// refresh left running uses this object too.
ZelmoraTtsVoicePreferences::ZelmoraTtsVoicePreferences(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

std::optional<QString> ZelmoraTtsVoicePreferences::clean(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    const QString trimmed = name->trimmed();
    // The length is measured after trimming and in UTF-16 units: 80 pass, 81 give none. A longer
    // name is refused, not cut.
    if (trimmed.isEmpty() || trimmed.size() > kLongestName)
        return std::nullopt;
    return trimmed;
}

int ZelmoraTtsVoicePreferences::indexIn(const QStringList &speakers, const std::optional<QString> &name)
{
    const QString wanted = name ? name->trimmed().toLower() : QString();
    // Without this exit a blank name would match a blank entry in the list. Among speakers that
    // differ only in case, the first wins.
    if (wanted.isEmpty())
        return -1;
    for (qsizetype i = 0; i < speakers.size(); ++i) {
        if (speakers[i].trimmed().toLower() == wanted)
            return int(i);
    }
    return -1;
}

bool ZelmoraTtsVoicePreferences::isPopularFresh(const KvStore &store) const
{
    const std::optional<qint64> at = store.getInt(kPopularAtKey);
    if (!at)
        return false;
    // An age of exactly six hours (21 600 000 ms) still counts as fresh.
    const qint64 age = m_deps.clock.nowUtcMs() - *at;
    // A time in the future (a clock set back) is not fresh.
    return age >= 0 && age <= std::chrono::duration_cast<std::chrono::milliseconds>(kPopularFreshFor).count();
}

QCoro::Task<std::optional<QString>> ZelmoraTtsVoicePreferences::load(std::optional<QString> bookKey)
{
    try {
        const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
        if (const std::optional<QString> key = trimmedKey(bookKey)) {
            // The class name is needed because the parameter bookKey hides the static function. An
            // entry that clean refuses falls through to the next source.
            if (std::optional<QString> voice = clean(store->getString(ZelmoraTtsVoicePreferences::bookKey(*key))))
                co_return voice;
        }
        if (std::optional<QString> voice = clean(store->getString(kPreferredKey)))
            co_return voice;
        QCoro::Task<std::optional<QString>> asking = popular(store);
        std::optional<QString> voice = co_await std::move(asking);
        co_return voice;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> ZelmoraTtsVoicePreferences::popular(std::shared_ptr<KvStore> store)
{
    std::optional<QString> cached = clean(store->getString(kPopularKey));
    // Fresh with nothing cached is a valid answer too: the server named no voice, and it is not
    // asked again until the six hours are over.
    if (isPopularFresh(*store))
        co_return cached;
    auto race = std::make_shared<PopularRace>();
    // Not awaited, so the refresh goes on by itself. It is forced because freshness has just been
    // checked.
    finishRace(race, refreshPopular(true));
    if (cached)
        co_return cached; // a stale voice now; the refresh runs on
    // The refresh may already have finished without suspending; then no timer is needed.
    if (!race->decided.isOpen()) {
        // The reader waits at most 1.2 s although the fetch may take 4 s. The timer opens the gate
        // without a voice, so load then gives none.
        const ClockTimer limit = m_deps.clock.singleShot(kPopularWait, [race] {
            if (!race->decided.isOpen())
                race->decided.open();
        });
        co_await race->decided.wait();
    }
    std::optional<QString> voice = race->voice;
    co_return voice;
}

QCoro::Task<std::optional<QString>> ZelmoraTtsVoicePreferences::refreshPopular(bool force)
{
    try {
        const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
        if (!force && isPopularFresh(*store))
            co_return clean(store->getString(kPopularKey));
        QCoro::Task<std::optional<QString>> joining = m_fetch.run([this] { return fetchAndCachePopular(); });
        std::optional<QString> voice = co_await std::move(joining);
        co_return voice;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Has two ways to bring no voice, and fetchAndCachePopular treats them differently. None means the
// server answered without a usable name and is cached as such; an exception, such as for a body
// that is not JSON, leaves the cache as it was.
QCoro::Task<std::optional<QString>> ZelmoraTtsVoicePreferences::fetchPopular()
{
    HttpRequest request("GET", m_deps.popularUrl);
    request.headers.set("Accept", "application/json");
    QCoro::Task<HttpResponse> sending = sendWithin(m_deps.http, m_deps.clock, kFetchLimit, std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 200)
        co_return std::nullopt;
    const std::optional<ordered_json> root = json::parseBody(response);
    if (!root)
        throw std::runtime_error("the popular voice answer is not JSON");
    // find is called on an object only. For other JSON the is_object test below returns before the
    // iterator is looked at.
    const auto speaker = root->is_object() ? root->find("speaker") : root->end();
    if (!root->is_object() || speaker == root->end() || !speaker->is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(speaker->get<std::string>());
}

QCoro::Task<std::optional<QString>> ZelmoraTtsVoicePreferences::fetchAndCachePopular()
{
    const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
    std::optional<QString> voice;
    try {
        QCoro::Task<std::optional<QString>> fetching = fetchPopular();
        voice = clean(co_await std::move(fetching));
    } catch (const std::exception &) {
        // The stored time is left alone as well, so a stale cache stays stale and the next load
        // tries again.
        co_return clean(store->getString(kPopularKey)); // a failed fetch changes nothing
    }
    // Written for an answer without a voice too; this is what lets popular skip the server after
    // such an answer.
    co_await store->setInt(kPopularAtKey, m_deps.clock.nowUtcMs());
    if (voice)
        co_await store->setString(kPopularKey, *voice);
    else
        co_await store->remove(kPopularKey);
    co_return voice;
}

QCoro::Task<> ZelmoraTtsVoicePreferences::save(QString voice, std::optional<QString> bookKey)
{
    const std::optional<QString> name = clean(voice);
    if (!name)
        co_return;
    try {
        const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
        // A choice made inside a book also becomes the general one, so books without an entry of
        // their own follow the latest choice.
        co_await store->setString(kPreferredKey, *name);
        if (const std::optional<QString> key = trimmedKey(bookKey))
            co_await store->setString(ZelmoraTtsVoicePreferences::bookKey(*key), *name);
    } catch (const std::exception &) {
        // The server still hears of the choice.
    }
    // A separate try, so that a failing store does not keep the choice from being sent. The
    // returned bool is not used.
    try {
        QCoro::Task<bool> sending = m_deps.sendChoice(*name);
        co_await std::move(sending);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> ZelmoraTtsVoicePreferences::adoptRemoteChoice(std::optional<QString> value)
{
    const std::optional<QString> name = clean(value);
    if (!name)
        co_return;
    try {
        const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
        // A stored value that clean refuses does not count as a choice and is replaced. The
        // adopted name is not sent back to the server, and book entries are not touched.
        if (clean(store->getString(kPreferredKey)))
            co_return;
        co_await store->setString(kPreferredKey, *name);
    } catch (const std::exception &) {
    }
}
