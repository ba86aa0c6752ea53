/*
 * Saves and finds a reader's place in an article as text in the key-value store. Article and owner
 * are first reduced to storage tokens, from which the keys are made; saving then writes the same
 * text under each save key through a queue, while loading walks the lookup keys until a text
 * parses. The two key lists hold the same keys in opposite order, so a place saved for a user can
 * also be found by a guest.
 */
#include "app/services/articles/article_scroll_position_store.h"

#include "app/models/account/user_model.h"
#include "app/services/progress/progress_prefs.h"
#include "app/services/progress/reader_position_write_queue.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

bool isStorageTokenChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'@' || c == u'-';
}

// Guards against a user whose token is itself "guest", which would give the guest key a second
// time.
void appendUnique(QStringList &keys, const QString &key)
{
    if (!keys.contains(key))
        keys.append(key);
}

// The queued write: a free function, so it holds its own copies and never reads a closure after suspending.
QCoro::Task<> writeAll(std::shared_ptr<KvStore> store, QStringList keys, QString text, std::shared_ptr<bool> written)
{
    // The store is opened when the queue runs this action, not when the save is requested.
    PrefsStore prefs = co_await progressPrefs::open(store);
    for (const QString &key : keys) {
        const bool ok = co_await prefs.setString(key, text);
        if (!ok) {
            qWarning().noquote() << "[ArticleScrollPosition] the store refused" << key;
            co_return; // the last saved position stays, so the next save is not skipped
        }
    }
    *written = true;
}

} // namespace

ArticleScrollPositionStore::ArticleScrollPositionStore(std::shared_ptr<KvStore> store)
    : m_store(std::move(store))
{
}

std::optional<QString> ArticleScrollPositionStore::normalizedStorageToken(const QString &text)
{
    const QString lowered = text.trimmed().toLower();
    if (lowered.isEmpty())
        return std::nullopt;
    QString token;
    token.reserve(lowered.size());
    bool inRun = false;
    // " Ab  C/9 " is lowered to "ab  c/9" and becomes "ab_c_9". An underscore already in the text
    // is an allowed character and ends a run, so "a_ b" becomes "a__b".
    for (const QChar c : lowered) {
        if (isStorageTokenChar(c)) {
            token.append(c);
            inRun = false;
        } else if (!inRun) {
            token.append(u'_');
            inRun = true;
        }
    }
    return token;
}

std::optional<QString> ArticleScrollPositionStore::userIdentity(const std::optional<UserModel> &user)
{
    if (!user)
        return std::nullopt;
    for (const std::optional<QString> &candidate : {user->id, user->username, user->email}) {
        // Returned as stored, untrimmed; the key functions normalize it later.
        if (candidate && !candidate->trimmed().isEmpty())
            return *candidate;
    }
    return std::nullopt;
}

QString ArticleScrollPositionStore::storageKey(const QString &articleId, const QString &ownerToken)
{
    // A blank identifier falls back to the token "article". For identifier "42" and the guest
    // owner the key is "article_scroll_position_v1_guest_42".
    const QString article = normalizedStorageToken(articleId).value_or(u"article"_s);
    return kKeyPrefix + ownerToken + u'_' + article;
}

QStringList ArticleScrollPositionStore::saveKeys(const QString &articleId, const std::optional<QString> &userIdentity)
{
    QStringList keys {storageKey(articleId, kGuestOwner)};
    if (userIdentity) {
        if (const std::optional<QString> owner = normalizedStorageToken(*userIdentity))
            appendUnique(keys, storageKey(articleId, *owner));
    }
    return keys;
}

QStringList ArticleScrollPositionStore::lookupKeys(const QString &articleId, const std::optional<QString> &userIdentity)
{
    QStringList keys;
    if (userIdentity) {
        if (const std::optional<QString> owner = normalizedStorageToken(*userIdentity))
            keys.append(storageKey(articleId, *owner));
    }
    appendUnique(keys, storageKey(articleId, kGuestOwner));
    return keys;
}

QCoro::Task<bool> ArticleScrollPositionStore::save(
    QString articleId, std::optional<QString> userIdentity, QString storedText)
{
    // Shared with the queued action, which sets it only after the last key is written. A refusal
    // ends that action without an exception, so this flag is how the caller learns of it.
    auto written = std::make_shared<bool>(false);
    const QStringList keys = saveKeys(articleId, userIdentity);
    std::shared_ptr<KvStore> store = m_store;
    // Named before the wait: g++ 12 destroys the captures of a temporary inside a co_await expression twice.
    std::function<QCoro::Task<>()> action = [store, keys, storedText, written] {
        return writeAll(store, keys, storedText, written);
    };
    QCoro::Task<> queued = ReaderPositionWriteQueue::write(queueKey(articleId), std::move(action));
    co_await std::move(queued);
    const bool result = *written;
    co_return result;
}

QCoro::Task<std::optional<SavedArticleScrollPosition>> ArticleScrollPositionStore::load(
    QString articleId, std::optional<QString> userIdentity)
{
    const QString id = articleId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    // An exception ends the whole search with none, whereas a missing or unparsable text only
    // moves on to the next key.
    try {
        const PrefsStore prefs = co_await progressPrefs::open(m_store);
        for (const QString &key : lookupKeys(id, userIdentity)) {
            const std::optional<QString> text = prefs.getString(key);
            if (!text)
                continue;
            // A damaged text under the user's key does not hide a good one under the guest key.
            if (std::optional<SavedArticleScrollPosition> position = SavedArticleScrollPosition::parse(*text))
                co_return position;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "[ArticleScrollPosition] reading failed:" << error.what();
    }
    co_return std::nullopt;
}
