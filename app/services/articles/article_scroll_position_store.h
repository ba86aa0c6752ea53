#pragma once

#include "app/models/articles/saved_article_scroll_position.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KvStore;
class UserModel;

// The reader's saved place in each article, per owner: written under the guest key and the signed-in user's
// key through the position write queue ("article:" and the id), read from the user's key first. UI thread only.
class ArticleScrollPositionStore {
public:
    static inline const QString kKeyPrefix = QStringLiteral("article_scroll_position_v1_");
    static inline const QString kGuestOwner = QStringLiteral("guest");
    static inline const QString kQueuePrefix = QStringLiteral("article:");

    // store may be null: the process's store is used.
    explicit ArticleScrollPositionStore(std::shared_ptr<KvStore> store = nullptr);

    // Trimmed, lower-cased, every run of characters other than a-z, 0-9, ".", "_", "@" and "-" made one "_";
    // none for a blank text.
    static std::optional<QString> normalizedStorageToken(const QString &text);
    // The user's id, else username, else email: the first that is not blank.
    static std::optional<QString> userIdentity(const std::optional<UserModel> &user);
    static QString storageKey(const QString &articleId, const QString &ownerToken);
    // The guest key, then the user's; without duplicates.
    static QStringList saveKeys(const QString &articleId, const std::optional<QString> &userIdentity);
    // The user's key, then the guest key; without duplicates.
    static QStringList lookupKeys(const QString &articleId, const std::optional<QString> &userIdentity);
    static QString queueKey(const QString &articleId) { return kQueuePrefix + articleId; }

    // Queues the writes of the stored text under every save key, stopping at the first the store refuses; true
    // when all were written.
    QCoro::Task<bool> save(QString articleId, std::optional<QString> userIdentity, QString storedText);
    // The first lookup key whose text parses; none for a blank id or on any failure.
    QCoro::Task<std::optional<SavedArticleScrollPosition>> load(QString articleId, std::optional<QString> userIdentity);

private:
    std::shared_ptr<KvStore> m_store;
};
