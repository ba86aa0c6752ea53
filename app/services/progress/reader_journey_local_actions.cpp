/*
 * Keeps article actions on the device in three forms: a boolean flag per article and action, a
 * list each of liked and saved articles, and a list of memories with the latest action of each
 * article. The liked and saved setters write the flag first and the list entry second.
 * loadFlaggedArticles lets the flags decide which articles appear and takes title, time,
 * percentage and metadata from the lists, with the memories filling gaps. setFlag passes
 * exceptions on to its callers here, which log them; the loaders answer a failure with an empty
 * result.
 */
#include "app/models/articles/article_texts.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/storage/kv_store.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <QHash>
#include <QStringList>
#include <algorithm>

// The local side of the reader journey. Every operation takes the store first, then reads its list, changes it
// and hands the new list to the store with no wait in between, so that overlapping operations each see the
// other's completed change; a write the store refuses sends no change event.

namespace {

// A missing title and one of nothing but white space both give the untitled text, so entries
// written here have a title to show.
QString titleOrDefault(const std::optional<QString> &title)
{
    const QString trimmed = title ? contentText::trimmed(*title) : QString();
    return trimmed.isEmpty() ? ArticleTexts::untitledArticle : trimmed;
}

// The stored list's objects in stored order; blank, undecodable and non-object elements are skipped.
QList<ordered_json> decodedObjects(const KvStore &store, const QString &key)
{
    QList<ordered_json> objects;
    for (const QString &element : store.getStringList(key).value_or(QStringList())) {
        if (contentText::isBlank(element))
            continue;
        std::optional<ordered_json> object = json::parse(element.toStdString());
        if (object && object->is_object())
            objects.append(std::move(*object));
    }
    return objects;
}

QList<ArticleActionMemory> decodedMemories(const KvStore &store)
{
    QList<ArticleActionMemory> memories;
    for (const ordered_json &object : decodedObjects(store, ReaderJourneyService::kMemoriesKey))
        memories.append(ArticleActionMemory::fromJson(object));
    return memories;
}

// Entry may be any type with a static fromJson; the caller must pair it with the key of the list
// that holds that type.
template<typename Entry>
QList<Entry> decodedEntries(const KvStore &store, const QString &key)
{
    QList<Entry> entries;
    for (const ordered_json &object : decodedObjects(store, key))
        entries.append(Entry::fromJson(object));
    return entries;
}

// The trimmed ids after the prefix of every key whose value is the boolean true, each once, in key order.
QStringList flaggedIds(const KvStore &store, const QString &prefix)
{
    QStringList keys;
    for (const QString &key : store.getKeys()) {
        if (key.startsWith(prefix))
            keys.append(key);
    }
    // The keys come as a set without a dependable order. Sorting makes the result repeatable,
    // which also settles the order of articles with equal times in loadFlaggedArticles.
    keys.sort();
    QStringList ids;
    for (const QString &key : keys) {
        // Two keys that differ only in white space around the id give one id, listed if either
        // flag is true.
        const QString id = contentText::trimmed(key.mid(prefix.size()));
        if (!id.isEmpty() && store.getBool(key) == true && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Counts keys rather than trimmed ids, so the number can be larger than the length of flaggedIds
// for the same prefix.
qint64 countTrueFlags(const KvStore &store, const QSet<QString> &keys, const QString &prefix)
{
    return std::count_if(keys.cbegin(), keys.cend(),
        [&store, &prefix](const QString &key) { return key.startsWith(prefix) && store.getBool(key) == true; });
}

// The newest memory of each trimmed article id (the list is kept newest first).
QHash<QString, ArticleActionMemory> newestMemoryByArticle(const QList<ArticleActionMemory> &memories)
{
    QHash<QString, ArticleActionMemory> byArticle;
    for (const ArticleActionMemory &memory : memories) {
        const QString id = contentText::trimmed(memory.articleId);
        // The first memory met wins, without a look at its time. This relies on recordLocalAction
        // putting new memories at the front.
        if (!id.isEmpty() && !byArticle.contains(id))
            byArticle.insert(id, memory);
    }
    return byArticle;
}

// The time field of a liked or saved entry.
qint64 &entryTime(LikedArticleEntry &entry)
{
    return entry.likedAtUtcMicros;
}
// The overloads let loadFlaggedArticles handle both entry types with one body, although their time
// fields have different names.
qint64 &entryTime(SavedArticleEntry &entry)
{
    return entry.savedAtUtcMicros;
}
// The const overloads serve the sort comparison, which sees its entries as const.
qint64 entryTime(const LikedArticleEntry &entry)
{
    return entry.likedAtUtcMicros;
}
qint64 entryTime(const SavedArticleEntry &entry)
{
    return entry.savedAtUtcMicros;
}

// Fills only what the entry lacks, so its own values win over the memory's. A null memory means
// the article has none: then an empty title becomes the untitled text and the rest stays as it is.
template<typename Entry>
void fillFromMemory(Entry &entry, const ArticleActionMemory *memory)
{
    if (entry.articleTitle.isEmpty())
        entry.articleTitle = memory ? titleOrDefault(memory->articleTitle) : ArticleTexts::untitledArticle;
    if (!memory)
        return;
    if (!entry.readPercent)
        entry.readPercent = memory->readPercent();
    if (!entry.metadata)
        entry.metadata = memory->metadata;
}

// The list's readable entries of other articles, encoded again; unreadable ones are dropped with the rewrite.
template<typename Entry>
QStringList entriesOfOtherArticles(const KvStore &store, const QString &key, const QString &articleId)
{
    // Leaving the article itself out serves both uses in rememberArticle: removing it, and adding
    // it again at the front without a duplicate. articleId must already be trimmed, as it is
    // compared as given.
    QStringList kept;
    for (const Entry &entry : decodedEntries<Entry>(store, key)) {
        if (!entry.articleId.isEmpty() && entry.articleId != articleId)
            kept.append(json::compactText(entry.toJson()));
    }
    return kept;
}

} // namespace

void ReaderJourneyService::announceLocalChange()
{
    // After disposal a write still in progress may finish, but it sends no event.
    if (!m_disposed)
        m_localActionsChanged.add({});
}

// Replaces whatever was remembered about the article with this action, so that the list holds one
// memory per article whatever the kind of action. A blank id or action changes nothing. Failures
// are logged and do not reach the caller.
QCoro::Task<> ReaderJourneyService::recordLocalAction(QString action, QString articleId,
    std::optional<QString> articleTitle, std::optional<ordered_json> metadata, std::optional<QString> reason)
{
    try {
        const QString id = contentText::trimmed(articleId);
        const QString kind = contentText::trimmed(action).toLower();
        if (id.isEmpty() || kind.isEmpty())
            co_return;
        QCoro::Task<KvStore *> opening = store();
        KvStore *kv = co_await std::move(opening);

        QStringList kept;
        for (const QString &element : kv->getStringList(kMemoriesKey).value_or(QStringList())) {
            if (contentText::isBlank(element))
                continue;
            // Text that is not JSON is dropped with this rewrite. The other elements are kept as
            // their original text and not encoded again, unlike in entriesOfOtherArticles.
            const std::optional<ordered_json> decoded = json::parse(element.toStdString());
            if (!decoded)
                continue;
            // Elements that are no object stay: they are skipped when read, and not this operation's to judge.
            if (decoded->is_object() && contentText::trimmed(ArticleActionMemory::fromJson(*decoded).articleId) == id)
                continue;
            kept.append(element);
        }
        // A reason of white space alone is stored as none.
        const std::optional<QString> trimmedReason
            = reason ? std::optional(contentText::trimmed(*reason)) : std::nullopt;
        const ArticleActionMemory memory {
            .articleId = id,
            .action = kind,
            .articleTitle = titleOrDefault(articleTitle),
            .reason = trimmedReason && !trimmedReason->isEmpty() ? trimmedReason : std::nullopt,
            .happenedAtUtcMicros = nowUtcMicros(),
            .metadata = metadata && metadata->is_object() ? metadata : std::nullopt,
        };
        // Adding at the front and cutting at the end discards the oldest memories and keeps the
        // newest-first order that newestMemoryByArticle needs.
        kept.prepend(json::compactText(memory.toJson()));
        if (kept.size() > kMaxMemories)
            kept.resize(kMaxMemories);
        QCoro::Task<bool> writing = kv->setStringList(kMemoriesKey, std::move(kept));
        if (co_await std::move(writing))
            announceLocalChange();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] an article action was not remembered:" << error.what();
    }
}

// Clearing a flag stores false and leaves the key in place, so readers must test the value and not
// just whether the key exists. An exception of the store passes through to the caller.
QCoro::Task<> ReaderJourneyService::setFlag(QString key, bool value)
{
    QCoro::Task<KvStore *> opening = store();
    KvStore *kv = co_await std::move(opening);
    QCoro::Task<bool> writing = kv->setBool(std::move(key), value);
    if (co_await std::move(writing))
        announceLocalChange();
}

// Stores the read flag alone; the memory list changes only through recordLocalAction.
QCoro::Task<> ReaderJourneyService::markArticleRead(
    QString articleId, std::optional<QString> articleTitle, std::optional<ordered_json> metadata)
{
    Q_UNUSED(articleTitle);
    Q_UNUSED(metadata);
    try {
        const QString id = contentText::trimmed(articleId);
        if (id.isEmpty())
            co_return;
        QCoro::Task<> setting = setFlag(kReadFlagPrefix + id, true);
        co_await std::move(setting);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the read mark was not stored:" << error.what();
    }
}

// Two separate writes, each with its own change event, so listeners may hear twice about one tap.
// An exception from the flag write skips the list, while a mere refusal does not. If only the flag
// gets stored, the loaders still agree with it: a true flag lists the article without an entry,
// and a false one hides an entry left behind.
QCoro::Task<> ReaderJourneyService::setArticleLikedLocal(
    QString articleId, std::optional<QString> articleTitle, bool liked, ordered_json metadata)
{
    try {
        const QString id = contentText::trimmed(articleId);
        if (id.isEmpty())
            co_return;
        QCoro::Task<> setting = setFlag(kLikedFlagPrefix + id, liked);
        co_await std::move(setting);
        QCoro::Task<> remembering
            = rememberArticle(ListKind::Liked, id, std::move(articleTitle), liked, std::move(metadata));
        co_await std::move(remembering);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the liked state was not stored:" << error.what();
    }
}

// Works like setArticleLikedLocal, with the saved flag and the saved list.
QCoro::Task<> ReaderJourneyService::setArticleSavedLocal(
    QString articleId, std::optional<QString> articleTitle, bool saved, ordered_json metadata)
{
    try {
        const QString id = contentText::trimmed(articleId);
        if (id.isEmpty())
            co_return;
        QCoro::Task<> setting = setFlag(kSavedFlagPrefix + id, saved);
        co_await std::move(setting);
        QCoro::Task<> remembering
            = rememberArticle(ListKind::Saved, id, std::move(articleTitle), saved, std::move(metadata));
        co_await std::move(remembering);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the saved state was not stored:" << error.what();
    }
}

// Changes the list but not the flag, so loadLikedArticles shows the article only if its liked flag
// is true as well.
QCoro::Task<> ReaderJourneyService::rememberLikedArticle(
    QString articleId, std::optional<QString> articleTitle, bool liked, ordered_json metadata)
{
    QCoro::Task<> remembering
        = rememberArticle(ListKind::Liked, std::move(articleId), std::move(articleTitle), liked, std::move(metadata));
    co_await std::move(remembering);
}

// Leaves the saved flag alone, which loadSavedArticles requires in addition to the entry.
QCoro::Task<> ReaderJourneyService::rememberSavedArticle(
    QString articleId, std::optional<QString> articleTitle, bool saved, ordered_json metadata)
{
    QCoro::Task<> remembering
        = rememberArticle(ListKind::Saved, std::move(articleId), std::move(articleTitle), saved, std::move(metadata));
    co_await std::move(remembering);
}

// Rebuilds the liked or saved list without the article and, when flag is true, puts a fresh entry
// at the front. The list is written in either case, so removing an article that was not in it
// still sends a change event once the write succeeds.
QCoro::Task<> ReaderJourneyService::rememberArticle(
    ListKind kind, QString articleId, std::optional<QString> articleTitle, bool flag, ordered_json metadata)
{
    try {
        const QString id = contentText::trimmed(articleId);
        if (id.isEmpty())
            co_return;
        const QString key = kind == ListKind::Liked ? kLikedListKey : kSavedListKey;
        QCoro::Task<KvStore *> opening = store();
        KvStore *kv = co_await std::move(opening);

        QStringList kept = kind == ListKind::Liked ? entriesOfOtherArticles<LikedArticleEntry>(*kv, key, id)
                                                   : entriesOfOtherArticles<SavedArticleEntry>(*kv, key, id);
        if (flag) {
            // An empty object is stored as no metadata, which lets fillFromMemory supply the
            // memory's metadata at the next load.
            const bool hasMetadata = metadata.is_object() && !metadata.empty();
            const std::optional<ordered_json> given = hasMetadata ? std::optional(metadata) : std::nullopt;
            // A temporary memory works out the percentage, so that list entries and memories
            // follow the same rule for reading it from metadata.
            const std::optional<qint64> percent = ArticleActionMemory {.metadata = given}.readPercent();
            const QString title = titleOrDefault(articleTitle);
            // The time is that of this call, so marking a listed article again makes it the
            // newest.
            const ordered_json entry = kind == ListKind::Liked ? LikedArticleEntry {.articleId = id,
                                           .articleTitle = title,
                                           .likedAtUtcMicros = nowUtcMicros(),
                                           .readPercent = percent,
                                           .metadata = given}
                                                                     .toJson()
                                                               : SavedArticleEntry {.articleId = id,
                                                                   .articleTitle = title,
                                                                   .savedAtUtcMicros = nowUtcMicros(),
                                                                   .readPercent = percent,
                                                                   .metadata = given}
                                                                     .toJson();
            kept.prepend(json::compactText(entry));
        }
        // The cut takes the oldest entries from the end; their flags stay true, and
        // loadFlaggedArticles still finds those articles through them.
        if (kept.size() > kMaxListedArticles)
            kept.resize(kMaxListedArticles);
        QCoro::Task<bool> writing = kv->setStringList(key, std::move(kept));
        if (co_await std::move(writing))
            announceLocalChange();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the article list was not kept:" << error.what();
    }
}

QCoro::Task<QSet<QString>> ReaderJourneyService::loadArticleIdsHiddenFromHome()
{
    QSet<QString> hidden;
    try {
        QCoro::Task<KvStore *> opening = store();
        const KvStore *kv = co_await std::move(opening);
        // One source above the limit is enough to hide an article, even if another holds a lower
        // percentage for it. A percentage equal to the limit does not hide it, nor does a missing
        // one.
        const auto consider = [&hidden](const QString &articleId, const std::optional<qint64> &percent) {
            const QString id = contentText::trimmed(articleId);
            if (!id.isEmpty() && percent && *percent > kHiddenFromHomeAbovePercent)
                hidden.insert(id);
        };
        for (const ArticleActionMemory &memory : decodedMemories(*kv))
            consider(memory.articleId, memory.readPercent());
        for (const SavedArticleEntry &entry : decodedEntries<SavedArticleEntry>(*kv, kSavedListKey))
            consider(entry.articleId, entry.readPercent);
        for (const LikedArticleEntry &entry : decodedEntries<LikedArticleEntry>(*kv, kLikedListKey))
            consider(entry.articleId, entry.readPercent);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the read articles could not be loaded:" << error.what();
        // A failure halfway hides nothing, rather than an arbitrary part of the articles.
        hidden.clear();
    }
    co_return hidden;
}

// Builds the liked or saved list in two passes: first the stored entries whose flag is true, then
// the flagged ids that had no entry. Entry and kind must name the same list, as nothing here
// checks that they match.
template<typename Entry>
QCoro::Task<QList<Entry>> ReaderJourneyService::loadFlaggedArticles(ListKind kind)
{
    QList<Entry> entries;
    try {
        QCoro::Task<KvStore *> opening = store();
        const KvStore *kv = co_await std::move(opening);
        const QStringList flagged = flaggedIds(*kv, kind == ListKind::Liked ? kLikedFlagPrefix : kSavedFlagPrefix);
        if (flagged.isEmpty())
            co_return entries;
        const QHash<QString, ArticleActionMemory> memories = newestMemoryByArticle(decodedMemories(*kv));
        const QSet<QString> flaggedSet(flagged.cbegin(), flagged.cend());
        // Does two jobs: a repeated list entry is skipped in favour of the first, and the second
        // pass learns which flagged ids are already covered.
        QSet<QString> taken;
        for (Entry entry : decodedEntries<Entry>(*kv, kind == ListKind::Liked ? kLikedListKey : kSavedListKey)) {
            if (entry.articleId.isEmpty() || !flaggedSet.contains(entry.articleId) || taken.contains(entry.articleId))
                continue;
            taken.insert(entry.articleId);
            const auto memory = memories.constFind(entry.articleId);
            // The pointer leads into the memories table, which is const and outlives both loops.
            fillFromMemory(entry, memory == memories.cend() ? nullptr : &*memory);
            entries.append(std::move(entry));
        }
        // A flag whose list entry is gone (the list is cut at 200) still lists its article, from its memory.
        for (const QString &id : flagged) {
            if (taken.contains(id))
                continue;
            Entry entry;
            entry.articleId = id;
            // The memory's time stands in for the moment of liking or saving, which is no longer
            // known. Without a memory the entry keeps its default time and gets the untitled text.
            const auto memory = memories.constFind(id);
            if (memory != memories.cend())
                entryTime(entry) = memory->happenedAtUtcMicros;
            fillFromMemory(entry, memory == memories.cend() ? nullptr : &*memory);
            entries.append(std::move(entry));
        }
        // Newest first. Being stable, the sort leaves equal times in the order of the two passes:
        // times 50, 90, 90 become the two 90s in their old order, then 50.
        std::stable_sort(
            entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return entryTime(a) > entryTime(b); });
        // Cutting after the sort drops the oldest articles; before it, recent ones found only by
        // their flag could be lost.
        if (entries.size() > kMaxLoadedArticles)
            entries.resize(kMaxLoadedArticles);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the article list could not be loaded:" << error.what();
        // Entries gathered before the failure are discarded, so callers get a complete list or an
        // empty one.
        entries.clear();
    }
    co_return entries;
}

QCoro::Task<QList<LikedArticleEntry>> ReaderJourneyService::loadLikedArticles()
{
    QCoro::Task<QList<LikedArticleEntry>> loading = loadFlaggedArticles<LikedArticleEntry>(ListKind::Liked);
    co_return co_await std::move(loading);
}

QCoro::Task<QList<SavedArticleEntry>> ReaderJourneyService::loadSavedArticles()
{
    QCoro::Task<QList<SavedArticleEntry>> loading = loadFlaggedArticles<SavedArticleEntry>(ListKind::Saved);
    co_return co_await std::move(loading);
}

// Combines the number of true flags of each kind with the newest memories, one per article. The
// counts come from the flags alone, so they are not limited by the length of any list.
QCoro::Task<ArticleActionSnapshot> ReaderJourneyService::loadActionSnapshot()
{
    try {
        QCoro::Task<KvStore *> opening = store();
        const KvStore *kv = co_await std::move(opening);
        // One set of keys serves all three counts.
        const QSet<QString> keys = kv->getKeys();
        ArticleActionSnapshot snapshot;
        snapshot.likedCount = countTrueFlags(*kv, keys, kLikedFlagPrefix);
        snapshot.savedCount = countTrueFlags(*kv, keys, kSavedFlagPrefix);
        snapshot.readCount = countTrueFlags(*kv, keys, kReadFlagPrefix);

        QList<ArticleActionMemory> memories;
        for (const ArticleActionMemory &memory : decodedMemories(*kv)) {
            if (!contentText::isBlank(memory.articleId) && !memory.action.isEmpty())
                memories.append(memory);
        }
        // Sorts by the stored times instead of relying on the list order, so that the loop below
        // meets the newest memory of each article first.
        std::stable_sort(
            memories.begin(), memories.end(), [](const ArticleActionMemory &a, const ArticleActionMemory &b) {
                return a.happenedAtUtcMicros > b.happenedAtUtcMicros;
            });
        QSet<QString> seen;
        for (const ArticleActionMemory &memory : memories) {
            const QString id = contentText::trimmed(memory.articleId);
            if (seen.contains(id))
                continue;
            seen.insert(id);
            snapshot.recent.append(memory);
            // Tested after each append, so the loop ends as soon as the list is full and older
            // memories are not looked at.
            if (snapshot.recent.size() == kRecentArticles)
                break;
        }
        co_return snapshot;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderJourney] the action summary could not be loaded:" << error.what();
    }
    // Reached only after an exception. The snapshot above belongs to the try block, so counts
    // already taken are dropped with it.
    co_return ArticleActionSnapshot {};
}
