#pragma once

#include "app/utils/async/single_flight.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>

class Clock;
class KvStore;
class SecureStore;

// Keeps the signed-in user's access and refresh tokens between runs: in the secure store, with a copy in memory.
// A per-key "blocked" flag in the preferences marks the secure store's value as not to be read from the moment a
// write or delete starts until a write has completed, so that a delete survives a restart even when the secure
// store could not delete. Plain copies of tokens found in the preferences are moved into the secure store. No
// operation reports a failure, and tokens never reach a log.
class TokenStore {
public:
    static inline const QString kAccessTokenKey = QStringLiteral("auth_token");
    static inline const QString kRefreshTokenKey = QStringLiteral("refresh_token");

    // preferences may be null: tokens then live in memory for the run only.
    TokenStore(std::shared_ptr<SecureStore> secureStore, std::shared_ptr<KvStore> preferences, Clock &clock);

    // The process's token store, over the keyring and the process's key-value store.
    static QCoro::Task<TokenStore *> getInstance();

    QCoro::Task<std::optional<QString>> readToken();
    // The access token of `store` (the process's store when null) as stored.
    static QCoro::Task<std::optional<QString>> accessTokenOf(TokenStore *store);
    // The access token of `store` (the process's store when null) trimmed, or an empty text when there is none.
    static QCoro::Task<QString> trimmedAccessToken(TokenStore *store);
    QCoro::Task<std::optional<QString>> readRefreshToken();
    QCoro::Task<> writeToken(QString value);
    QCoro::Task<> writeRefreshToken(QString value);
    QCoro::Task<> deleteToken();
    QCoro::Task<> deleteRefreshToken();

private:
    static QCoro::Task<TokenStore *> createInstance(std::unique_ptr<TokenStore> *slot);
    static std::optional<QString> normalizeTokenValue(std::optional<QString> value);
    static QString blockedKey(const QString &key);

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<std::optional<QString>> readFromVault(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);
    QCoro::Task<bool> writeToVault(QString key, QString value);
    QCoro::Task<> removePlainCopy(QString key);
    std::optional<QString> memoryValue(const QString &key) const;

    std::shared_ptr<SecureStore> m_secureStore;
    std::shared_ptr<KvStore> m_preferences;
    Clock &m_clock;
    QHash<QString, QString> m_memory;
    QSet<QString> m_blocked;
    QSet<QString> m_resolved;
    std::map<QString, SingleFlight<std::optional<QString>>> m_pendingReads;
    // Bumped by every write and delete of a key: a slower operation that finds it moved on leaves the newer
    // operation's state alone.
    QHash<QString, quint64> m_generation;
};
