/*
 * Reads, writes and deletes tokens by key, with memory answering before the secure store. The
 * public calls choose a key and hand over to read, write or remove, which share the memory copy,
 * the blocked and resolved sets and a generation count per key. Write and remove change that state
 * before their first co_await, so a read arriving meanwhile sees the new state. A write sets the
 * stored flag first, then fills the secure store, and clears the flag last.
 */
#include "app/storage/token_store.h"

#include "app/platform/desktop/keychain_secure_store.h"
#include "app/platform/desktop/secure_store.h"
#include "app/platform/system/system_clock.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"

#include <chrono>

namespace {

// The pause before the second and last attempt at a secure store write.
constexpr std::chrono::milliseconds kVaultRetryDelay {120};

// The whole text must match, in any letter case: "NULL" is caught, "nullable" is not.
bool isNoTokenWord(const QString &value)
{
    const QString lower = value.toLower();
    return lower == u"null" || lower == u"undefined" || lower == u"none" || lower == u"n/a";
}

} // namespace

TokenStore::TokenStore(std::shared_ptr<SecureStore> secureStore, std::shared_ptr<KvStore> preferences, Clock &clock)
    : m_secureStore(std::move(secureStore))
    , m_preferences(std::move(preferences))
    , m_clock(clock)
{
}

QCoro::Task<TokenStore *> TokenStore::getInstance()
{
    static std::unique_ptr<TokenStore> instance;
    static SingleFlight<TokenStore *> creation;
    if (instance)
        co_return instance.get();
    // Callers that find no instance yet share this one flight; createInstance receives the address
    // of the slot checked above.
    co_return co_await creation.run([] { return createInstance(&instance); });
}

// For example, " Bearer abc " is trimmed, loses the seven characters of "Bearer " and gives "abc",
// while "Bearer null" gives nullopt. Values are normalized on reading as well as on writing.
std::optional<QString> TokenStore::normalizeTokenValue(std::optional<QString> value)
{
    if (!value)
        return std::nullopt;
    QString token = value->trimmed();
    if (token.isEmpty())
        return std::nullopt;
    if (token.toLower().startsWith(u"bearer "))
        token = token.mid(7).trimmed();
    if (token.isEmpty() || isNoTokenWord(token))
        return std::nullopt;
    return token;
}

// "auth_token" gives "native_auth_token_blocked". StorageRepairKeys lists the resulting names, so
// a change of form here must be made there too, or a repair would drop the flags.
QString TokenStore::blockedKey(const QString &key)
{
    return QStringLiteral("native_") + key + QStringLiteral("_blocked");
}

std::optional<QString> TokenStore::memoryValue(const QString &key) const
{
    const auto found = m_memory.constFind(key);
    return found == m_memory.cend() ? std::nullopt : normalizeTokenValue(*found);
}

QCoro::Task<std::optional<QString>> TokenStore::readToken()
{
    return read(kAccessTokenKey);
}

QCoro::Task<std::optional<QString>> TokenStore::accessTokenOf(TokenStore *store)
{
    if (!store) {
        QCoro::Task<TokenStore *> opening = getInstance();
        store = co_await std::move(opening);
    }
    QCoro::Task<std::optional<QString>> reading = store->readToken();
    const std::optional<QString> token = co_await std::move(reading);
    co_return token;
}

QCoro::Task<QString> TokenStore::trimmedAccessToken(TokenStore *store)
{
    QCoro::Task<std::optional<QString>> reading = accessTokenOf(store);
    const std::optional<QString> token = co_await std::move(reading);
    co_return token.value_or(QString()).trimmed();
}

QCoro::Task<std::optional<QString>> TokenStore::readRefreshToken()
{
    return read(kRefreshTokenKey);
}

QCoro::Task<> TokenStore::writeToken(QString value)
{
    return write(kAccessTokenKey, std::move(value));
}

QCoro::Task<> TokenStore::writeRefreshToken(QString value)
{
    return write(kRefreshTokenKey, std::move(value));
}

QCoro::Task<> TokenStore::deleteToken()
{
    return remove(kAccessTokenKey);
}

QCoro::Task<> TokenStore::deleteRefreshToken()
{
    return remove(kRefreshTokenKey);
}

QCoro::Task<std::optional<QString>> TokenStore::read(QString key)
{
    // Memory comes before the blocked checks because a token just written is blocked until its
    // write completes, yet must be readable at once.
    if (m_memory.contains(key))
        co_return memoryValue(key);
    if (m_blocked.contains(key))
        co_return std::nullopt;
    if (m_preferences && m_preferences->getBool(blockedKey(key)) == true)
        co_return std::nullopt;
    // Resolved but not in memory means the stores were already searched and held no token.
    if (m_resolved.contains(key))
        co_return std::nullopt;
    // Named, not a temporary inside the co_await: g++ 12 may destroy such a temporary twice.
    std::function<QCoro::Task<std::optional<QString>>()> start = [this, key] { return readFromVault(key); };
    // There is one flight per key. A std::map keeps its entries in place, so a read waiting here
    // is not disturbed when another key is added.
    co_return co_await m_pendingReads[key].run(std::move(start));
}

QCoro::Task<std::optional<QString>> TokenStore::readFromVault(QString key)
{
    // Remembered before waiting, to notice a write or delete that happens during the secure store
    // read.
    const quint64 generation = m_generation.value(key);
    try {
        const std::optional<QString> stored = normalizeTokenValue(co_await m_secureStore->read(key));
        if (m_generation.value(key) != generation)
            co_return memoryValue(key); // written or deleted meanwhile: that is the current state
        if (stored) {
            m_memory.insert(key, *stored);
            m_resolved.insert(key);
            // Runs after the token is in memory, so if this throws, the final return still finds
            // the token.
            co_await removePlainCopy(key);
            co_return stored;
        }
        const std::optional<QString> plain
            = m_preferences ? normalizeTokenValue(m_preferences->getString(key)) : std::nullopt;
        if (plain) {
            co_await write(key, *plain); // moves it into the secure store and drops the plain copy
            m_resolved.insert(key);
            co_return plain;
        }
        m_resolved.insert(key);
        co_return std::nullopt;
    } catch (const std::exception &) {
        // Unreachable secure store: not resolved, so the next read tries again.
    }
    // After a failure, memory may still hold a token, such as one written while this read waited.
    co_return memoryValue(key);
}

QCoro::Task<> TokenStore::removePlainCopy(QString key)
{
    if (m_preferences && m_preferences->getKeys().contains(key))
        co_await m_preferences->remove(key);
}

QCoro::Task<bool> TokenStore::writeToVault(QString key, QString value)
{
    try {
        co_await m_secureStore->write(key, value);
        co_return true;
    } catch (const SecureStoreError &) {
        co_return false;
    }
}

QCoro::Task<> TokenStore::write(QString key, QString value)
{
    const std::optional<QString> token = normalizeTokenValue(value);
    // Writing a value that holds no token, such as "null" or blanks, counts as a delete.
    if (!token) {
        co_await remove(key);
        co_return;
    }
    const quint64 generation = ++m_generation[key];
    m_memory.insert(key, *token);
    m_resolved.insert(key);
    m_blocked.insert(key);
    if (!m_preferences)
        co_return; // memory only, for this run
    try {
        // Named tasks in conditions: see CONTRIBUTING.md.
        QCoro::Task<bool> blocking = m_preferences->setBool(blockedKey(key), true);
        // Without a stored flag the secure store is left untouched; the new token then lives in
        // memory only.
        if (!co_await std::move(blocking))
            co_return;
        co_await removePlainCopy(key);
        QCoro::Task<bool> writing = writeToVault(key, *token);
        if (!co_await std::move(writing)) {
            co_await m_clock.delay(kVaultRetryDelay);
            QCoro::Task<bool> retrying = writeToVault(key, *token);
            if (!co_await std::move(retrying))
                co_return; // the flag stays: after a restart the token reads as absent
        }
        // If a delete raises the count from 1 to 2 while write 1 waits, clearing the flag here
        // would make the deleted key readable again.
        if (m_generation.value(key) != generation)
            co_return; // a newer write or delete owns the flag
        // The stored flag goes first: if its removal throws, the key stays in m_blocked as well.
        co_await m_preferences->remove(blockedKey(key));
        m_blocked.remove(key);
    } catch (const std::exception &) {
        // The flag stays set and the key blocked; the token lives in memory for this run.
    }
}

QCoro::Task<> TokenStore::remove(QString key)
{
    ++m_generation[key];
    m_memory.remove(key);
    m_resolved.insert(key);
    m_blocked.insert(key);
    if (m_preferences) {
        // Each step has its own try, so a failure in one does not keep the next from running. The
        // flag is not cleared here; a later completed write does that.
        try {
            co_await m_preferences->setBool(blockedKey(key), true);
        } catch (const std::exception &) {
        }
        try {
            co_await removePlainCopy(key);
        } catch (const std::exception &) {
        }
    }
    try {
        co_await m_secureStore->remove(key);
    } catch (const std::exception &) {
        // The flag keeps the old secret from being read, in this run and later ones.
    }
}
