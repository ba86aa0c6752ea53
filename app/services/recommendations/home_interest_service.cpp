/*
 * Keeps a log of reading events per owner and derives local recommendations and a dominant
 * interest from it. The record methods build a small JSON event, which record() checks and
 * recordAsync() appends to the loaded log, pruning that owner's old events and storing the whole
 * log as text. For rankings, affinityProfile() weighs the current owner's events by age, and the
 * score methods compare books or articles with that profile. Rankings and dominant() stay empty
 * until ensureLoaded() has finished once. Changes of log or owner are announced through changed().
 */
#include "app/services/recommendations/home_interest_service.h"

#include "app/platform/system/system_clock.h"
#include "app/services/progress/progress_prefs.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A missing or unconvertible time reads as 0, the epoch, so such an event looks very old to the
// cutoff checks.
qint64 interestEventTime(const ordered_json &event)
{
    const auto time = event.find("t");
    if (time == event.end())
        return 0;
    return json::toInt(*time).value_or(0);
}

// Missing and null fields both give an empty string, which the callers take as "not stored" and
// may fill from elsewhere.
QString interestText(const ordered_json &event, const char *key)
{
    const auto value = event.find(key);
    if (value == event.end() || value->is_null())
        return {};
    return contentText::trimmed(contentText::textForm(*value));
}

QString trimmedOf(const std::optional<QString> &text)
{
    return text ? contentText::trimmed(*text) : QString();
}

// The article's category name and then its categories' names, trimmed, blanks and repeats left out.
QStringList interestArticleNames(const ArticleModel &article)
{
    // Order matters: recordArticle() stores the first name as the main one. The names " Art",
    // "Art" and "" give just "Art"; the comparison respects case, so "art" would stay beside it.
    QStringList names;
    const auto add = [&names](const QString &name) {
        const QString trimmed = contentText::trimmed(name);
        if (!trimmed.isEmpty() && !names.contains(trimmed))
            names << trimmed;
    };
    add(trimmedOf(article.categoryName));
    for (const ArticleCategorySlimModel &category : article.categories)
        add(category.name);
    return names;
}

// Keys are stored trimmed and lowercased, so lookups must prepare theirs the same way. Blank keys
// are skipped; otherwise events that lack a category or author would pile up a score under one
// empty key.
void addAffinity(QHash<QString, double> &affinity, const QString &key, double amount)
{
    const QString lowered = contentText::trimmed(key).toLower();
    if (!lowered.isEmpty())
        affinity[lowered] += amount;
}

// Expects a key already trimmed and lowercased, as addAffinity() stores it. An unknown key scores
// 0 and is not inserted.
double affinityOf(const QHash<QString, double> &affinity, const QString &key)
{
    return key.isEmpty() ? 0.0 : affinity.value(key, 0.0);
}

// The pointers lead into the caller's list, so the hash must not outlive that list, and the list
// must not change while the hash is in use.
QHash<QString, const BookModel *> interestBooksById(const QList<BookModel> &books)
{
    QHash<QString, const BookModel *> byId;
    for (const BookModel &book : books)
        byId[book.id] = &book; // a later book with the same id replaces an earlier one
    return byId;
}

} // namespace

InterestAffinityProfile HomeInterestService::affinityProfile(
    const QList<BookModel> &books, const QList<BookCategory> &categories) const
{
    const ordered_json &events = ownerEvents();
    const qint64 now = m_clock.nowUtcMs();
    InterestAffinityProfile profile;
    // Two windows are used: events before the cutoff are ignored altogether, while those since the
    // recent mark also put their item among the recent keys, which lowers its rank.
    const qint64 cutoff = now - HomeInterestService::kRetentionMs;
    const qint64 recent = now - HomeInterestService::kRecentMs;
    const QHash<QString, const BookModel *> booksById = interestBooksById(books);
    QHash<QString, QString> categoryNames;
    for (const BookCategory &category : categories) {
        const QString id = contentText::trimmed(category.id);
        const QString name = contentText::trimmed(category.name);
        if (!id.isEmpty() && !name.isEmpty())
            categoryNames.insert(id, name);
    }
    for (const ordered_json &event : events) {
        const qint64 time = interestEventTime(event);
        if (time < cutoff)
            continue;
        const QString kind = interestText(event, "k");
        const QString id = interestText(event, "id");
        if (kind.isEmpty() || id.isEmpty())
            continue;
        const auto storedWeight = event.find("w");
        // An event without a readable weight counts as 1, in line with the record methods, which
        // store a weight only above 1.
        const double weight = storedWeight == event.end() ? 1.0 : json::toDouble(*storedWeight).value_or(1.0);
        // Kind and id together form the key, such as "book:42", so a book and an article with the
        // same id stay apart. The score methods build their keys in the same form.
        const QString key = kind + u':' + id;
        // A strong key takes the item out of the rankings for as long as the event stays within
        // the retention window.
        if (weight >= 3)
            profile.strongKeys.insert(key);
        if (time >= recent)
            profile.recentKeys.insert(key);
        // An event stamped ahead of the clock gets age 0; a negative age would raise the power
        // below above 1 and inflate the event.
        const double age = std::max(0.0, double(now - time) / double(HomeInterestService::kDayMs));
        // The contribution halves with each half-life: an event of weight 2 that is two half-lives
        // old adds 2 × 0.25 = 0.5.
        const double contribution = weight * std::pow(0.5, age / HomeInterestService::kHalfLifeDays);

        const BookModel *book = kind == u"book" ? booksById.value(id, nullptr) : nullptr;
        // What the event itself stored comes first and the book list fills only the gaps, so an
        // event still counts after its book has left the list.
        QString categoryId = interestText(event, "c");
        if (categoryId.isEmpty() && book)
            categoryId = trimmedOf(book->categoryId);
        addAffinity(profile.categoryAffinity, categoryId, contribution);

        QString categoryName = interestText(event, "n");
        if (categoryName.isEmpty() && book && book->category)
            categoryName = contentText::trimmed(book->category->name);
        // The last resort is the name listed for the category id. Category names share the tag
        // table, so a name from a book event can also match an article's tag.
        if (categoryName.isEmpty())
            categoryName = categoryNames.value(categoryId);
        addAffinity(profile.tagAffinity, categoryName, contribution);

        const auto names = event.find("ns");
        // Anything but an array is passed over, and a null element becomes an empty key, which
        // addAffinity() ignores.
        if (names != event.end() && names->is_array()) {
            for (const ordered_json &name : *names)
                addAffinity(
                    profile.tagAffinity, name.is_null() ? QString() : contentText::textForm(name), contribution);
        }
        const QString tags = interestText(event, "g");
        // splitTags() already trims and lowercases, so the table is written directly. A tag counts
        // for 0.8 of the event's contribution, a little less than a category name.
        for (const QString &tag : HomeInterestService::splitTags(tags))
            profile.tagAffinity[tag] += contribution * 0.8;

        QString author = interestText(event, "a");
        if (author.isEmpty() && book)
            author = trimmedOf(book->author);
        addAffinity(profile.authorAffinity, author, contribution);
    }
    return profile;
}

namespace {

// Best first; equal scores keep the order the caller gave.
QList<InterestScore> sortedInterestScores(QList<InterestScore> scored)
{
    std::stable_sort(
        scored.begin(), scored.end(), [](const InterestScore &a, const InterestScore &b) { return a.score > b.score; });
    return scored;
}

// Takes ids from the front until the limit is reached, so the list must already be sorted best
// first.
QStringList topInterestIds(const QList<InterestScore> &scored)
{
    QStringList ids;
    for (const InterestScore &entry : scored) {
        if (ids.size() == HomeInterestService::kMaxRecommendations)
            break;
        ids << entry.id;
    }
    return ids;
}

} // namespace

HomeInterestService::HomeInterestService(std::shared_ptr<KvStore> store, const Clock &clock, ShelfLookup shelves)
    : m_store(std::move(store))
    , m_clock(clock)
    , m_shelves(std::move(shelves))
    , m_loading(std::make_unique<SingleFlight<void>>())
{
}

HomeInterestService::~HomeInterestService() = default;

// The log holds the owners side by side, so a switch needs no reload: ownerEvents() simply looks
// under the new name. A blank owner becomes the guest, and setting the same owner again sends no
// signal.
void HomeInterestService::setOwner(const QString &owner)
{
    QString next = contentText::trimmed(owner);
    if (next.isEmpty())
        next = kGuestOwner;
    if (next == m_owner)
        return;
    m_owner = next;
    emit changed();
}

// Once load() has set m_loaded, later calls return at once without touching the store.
QCoro::Task<> HomeInterestService::ensureLoaded()
{
    if (m_loaded)
        co_return;
    QCoro::Task<> loading = m_loading->run([this] { return load(); });
    co_await std::move(loading);
}

QCoro::Task<> HomeInterestService::load()
{
    try {
        QCoro::Task<PrefsStore> opening = progressPrefs::open(m_store);
        const PrefsStore prefs = co_await std::move(opening);
        const std::optional<QString> text = prefs.getString(kStoreKey);
        const std::optional<ordered_json> root = text ? json::parse(text->toStdString()) : std::nullopt;
        // Text that is missing, does not parse or is not an object leaves m_log as it was.
        if (root && root->is_object()) {
            // The log is built aside and moved in at the end, so an exception halfway leaves no
            // partly filled m_log.
            ordered_json log = ordered_json::object();
            for (const auto &[owner, events] : root->items()) {
                if (!events.is_array())
                    continue;
                ordered_json kept = ordered_json::array();
                for (const ordered_json &event : events) {
                    // Only objects are kept, so the rest of the class can look up an event's
                    // fields by key without checking its type again.
                    if (event.is_object())
                        kept.push_back(event);
                }
                log[owner] = std::move(kept);
            }
            m_log = std::move(log);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[HomeInterest] the stored log could not be read:" << error.what();
    }
    // Set after a failed read too, so rankings and records go on with the log in memory. It must
    // come before changed(): a listener that asks for rankings at once would otherwise get an
    // empty answer.
    m_loaded = true;
    emit changed();
}

void HomeInterestService::record(ordered_json event)
{
    // An event without a non-blank string id is dropped here, before anything is loaded or
    // written, since it could not be matched to an item later.
    const auto id = event.find("id");
    if (id == event.end() || !id->is_string() || contentText::isBlank(QString::fromStdString(id->get<std::string>())))
        return;
    recordAsync(std::move(event)); // runs on by itself; it never throws
}

QCoro::Task<> HomeInterestService::recordAsync(ordered_json event)
{
    QCoro::Task<> loading = ensureLoaded();
    co_await std::move(loading);
    // From here to the write there is no wait, so records made side by side never lose each other.
    const qint64 now = m_clock.nowUtcMs();
    const qint64 cutoff = now - kRetentionMs;
    const std::string owner = m_owner.toStdString();
    // Copying only the events still inside the retention window is what prunes the log. Other
    // owners' lists are left alone until something is recorded for them.
    ordered_json kept = ordered_json::array();
    if (m_log.contains(owner)) {
        for (const ordered_json &stored : m_log[owner]) {
            if (interestEventTime(stored) >= cutoff)
                kept.push_back(stored);
        }
    }
    // The time is set here and replaces any "t" the caller put in, so the log keeps the order in
    // which events were appended.
    event["t"] = now;
    kept.push_back(std::move(event));
    // New events go to the end, so the surplus is cut from the front, where the oldest are: one
    // event over the limit removes exactly one.
    if (kept.size() > std::size_t(kMaxEventsPerOwner))
        kept.erase(kept.begin(), kept.begin() + std::ptrdiff_t(kept.size() - kMaxEventsPerOwner));
    m_log[owner] = std::move(kept);
    // Announced before the store is written, so listeners see the new event without waiting for
    // the write, whatever its outcome.
    emit changed();
    // The log is turned into text before the wait, so records that arrive during the write cannot
    // change what is being written.
    QCoro::Task<> storing = storeLog(json::compactText(m_log));
    co_await std::move(storing);
}

// A refused write and an exception both end in a log line. The event stays in memory, and because
// the whole log is written each time, the next successful write includes it.
QCoro::Task<> HomeInterestService::storeLog(QString text)
{
    try {
        QCoro::Task<PrefsStore> opening = progressPrefs::open(m_store);
        PrefsStore prefs = co_await std::move(opening);
        QCoro::Task<bool> writing = prefs.setString(kStoreKey, std::move(text)); // named: see CONTRIBUTING.md
        if (!co_await std::move(writing))
            qDebug() << "[HomeInterest] the log could not be stored";
    } catch (const std::exception &error) {
        qDebug().noquote() << "[HomeInterest] the log could not be stored:" << error.what();
    }
}

// Optional fields are added only when they are not blank, so affinityProfile() can treat an absent
// field as unknown and look in the book list instead.
void HomeInterestService::recordBook(const BookModel &book, int weight)
{
    ordered_json event = ordered_json::object();
    event["k"] = "book";
    event["id"] = book.id;
    if (const QString categoryId = trimmedOf(book.categoryId); !categoryId.isEmpty())
        event["c"] = categoryId;
    if (book.category) {
        if (const QString name = contentText::trimmed(book.category->name); !name.isEmpty())
            event["n"] = name;
    }
    if (const QString author = trimmedOf(book.author); !author.isEmpty())
        event["a"] = author;
    // Weight 1 is what affinityProfile() assumes for an event without "w", so leaving it out
    // changes no score.
    if (weight > 1)
        event["w"] = weight;
    record(std::move(event));
}

void HomeInterestService::recordArticle(const ArticleModel &article, int weight)
{
    ordered_json event = ordered_json::object();
    // Stories get their own kind because classify() leaves them out of the dominant interest,
    // while articleScores() checks both kinds for an id.
    event["k"] = article.isStoryArticle() ? "story" : "article";
    event["id"] = article.id;
    if (const QString categoryId = trimmedOf(article.categoryId); !categoryId.isEmpty())
        event["c"] = categoryId;
    const QStringList names = interestArticleNames(article);
    if (!names.isEmpty())
        event["n"] = names.front();
    // A single name is already held by "n"; the full list is stored only from two names up.
    if (names.size() >= 2) {
        ordered_json list = ordered_json::array();
        for (const QString &name : names)
            list.push_back(name);
        event["ns"] = std::move(list);
    }
    if (const QString author = trimmedOf(article.author); !author.isEmpty())
        event["a"] = author;
    if (const QString tags = trimmedOf(article.tags); !tags.isEmpty())
        event["g"] = tags;
    if (weight > 1)
        event["w"] = weight;
    record(std::move(event));
}

// The event carries no category, author or tags, so it adds nothing to the affinities; it matters
// to dominant(), where it counts as a media summary.
void HomeInterestService::recordMediaSummary(const QString &contentId)
{
    record(ordered_json {{"k", "media"}, {"id", contentId}});
}

// The result refers into m_log, or to a shared empty array for an owner without events. Recording
// replaces the owner's array, so do not hold the reference across a wait or a change to the log.
const ordered_json &HomeInterestService::ownerEvents() const
{
    static const ordered_json none = ordered_json::array();
    const auto found = m_log.find(m_owner.toStdString());
    return found == m_log.end() ? none : *found;
}

// Gives a copy, which stays valid when the log changes. The name must match the stored one
// exactly, as it is neither trimmed nor replaced by the guest here.
ordered_json HomeInterestService::eventsOf(const QString &owner) const
{
    const std::string key = owner.toStdString();
    return m_log.contains(key) ? m_log.at(key) : ordered_json::array();
}

QStringList HomeInterestService::splitTags(const QString &text)
{
    // "Art, #Science;x" splits into "Art", a blank, "Science" and "x"; the length check drops the
    // blank and the single letter, leaving "art" and "science".
    static const QRegularExpression separators(QStringLiteral("[,;/|#]+"));
    QStringList tags;
    for (const QString &piece : text.split(separators)) {
        const QString tag = contentText::trimmed(piece).toLower();
        if (tag.size() >= 2)
            tags << tag;
    }
    return tags;
}

QStringList HomeInterestService::localRecommendedBookIds(
    const QList<BookModel> &books, const QList<BookCategory> &categories) const
{
    return topInterestIds(bookScores(books, categories));
}

QStringList HomeInterestService::localRecommendedArticleIds(
    const QList<ArticleModel> &articles, const QList<BookModel> &books, const QList<BookCategory> &categories) const
{
    return topInterestIds(articleScores(articles, books, categories));
}

QList<InterestScore> HomeInterestService::bookScores(
    const QList<BookModel> &books, const QList<BookCategory> &categories) const
{
    if (!m_loaded || books.isEmpty())
        return {};
    const InterestAffinityProfile profile = affinityProfile(books, categories);
    if (profile.isEmpty())
        return {};
    QHash<QString, QString> nameByCategoryId;
    for (const BookCategory &category : categories) {
        // Both sides are lowercased because this map is asked with a lowercased id and its names
        // are looked up in the lowercase affinity tables.
        const QString id = contentText::trimmed(category.id).toLower();
        const QString name = contentText::trimmed(category.name).toLower();
        if (!id.isEmpty() && !name.isEmpty())
            nameByCategoryId.insert(id, name);
    }
    QList<InterestScore> scored;
    for (const BookModel &book : books) {
        const QString id = contentText::trimmed(book.id);
        if (id.isEmpty() || profile.strongKeys.contains(u"book:"_s + id))
            continue;
        const QString categoryId = trimmedOf(book.categoryId).toLower();
        // A category attached to the book decides even when its name is blank; the list is asked
        // only when the book has none.
        const QString categoryName
            = book.category ? contentText::trimmed(book.category->name).toLower() : nameByCategoryId.value(categoryId);
        // A book with category affinity 0.5, name affinity 0.5 and an unknown author scores 4 ×
        // 0.5 + 3.5 × 0.5 = 3.75.
        double score = 4 * affinityOf(profile.categoryAffinity, categoryId)
            + 3.5 * affinityOf(profile.tagAffinity, categoryName)
            + 3.5 * affinityOf(profile.authorAffinity, trimmedOf(book.author).toLower());
        // Books that share nothing with the log are left out rather than ranked last, so the
        // result may be shorter than the recommendation limit.
        if (score <= 0)
            continue;
        // Recently touched books stay in the list but sink: the 3.75 from above becomes 0.9375.
        if (profile.recentKeys.contains(u"book:"_s + id))
            score *= 0.25;
        scored.append({id, score});
    }
    return sortedInterestScores(std::move(scored));
}

QList<InterestScore> HomeInterestService::articleScores(
    const QList<ArticleModel> &articles, const QList<BookModel> &books, const QList<BookCategory> &categories) const
{
    if (!m_loaded || articles.isEmpty())
        return {};
    // The books are passed along because logged book events may need them to fill in a category or
    // author, which then counts towards articles as well.
    const InterestAffinityProfile profile = affinityProfile(books, categories);
    if (profile.isEmpty())
        return {};
    QList<InterestScore> scored;
    for (const ArticleModel &article : articles) {
        const QString id = contentText::trimmed(article.id);
        // The same id may have been logged as an article or as a story, so both keys are tested
        // here and again for the recent penalty.
        const QString articleKey = u"article:"_s + id;
        const QString storyKey = u"story:"_s + id;
        if (id.isEmpty() || profile.strongKeys.contains(articleKey) || profile.strongKeys.contains(storyKey))
            continue;
        // A set, so a word that is both a category name and a tag of the article counts once.
        QSet<QString> terms;
        if (const QString name = trimmedOf(article.categoryName).toLower(); !name.isEmpty())
            terms.insert(name);
        for (const ArticleCategorySlimModel &category : article.categories) {
            if (const QString name = contentText::trimmed(category.name).toLower(); !name.isEmpty())
                terms.insert(name);
        }
        for (const QString &tag : splitTags(article.tags.value_or(QString())))
            terms.insert(tag);
        double score = 4 * affinityOf(profile.categoryAffinity, trimmedOf(article.categoryId).toLower())
            + 3.5 * affinityOf(profile.authorAffinity, trimmedOf(article.author).toLower());
        // With category affinity 1, no author match and two terms of 0.5 each, the score is 4 +
        // 1.5 + 1.5 = 7.
        for (const QString &term : terms)
            score += 3 * affinityOf(profile.tagAffinity, term);
        if (score <= 0)
            continue;
        if (profile.recentKeys.contains(articleKey) || profile.recentKeys.contains(storyKey))
            score *= 0.25;
        scored.append({id, score});
    }
    return sortedInterestScores(std::move(scored));
}

std::optional<HomeInterest> HomeInterestService::classify(const ordered_json &event,
    const QHash<QString, const BookModel *> &books, const QList<BookCategory> &categories) const
{
    const QString kind = interestText(event, "k");
    if (kind == u"article")
        return HomeInterest::Articles;
    if (kind == u"media")
        return HomeInterest::MediaSummary;
    if (kind != u"book" || !m_shelves)
        return std::nullopt; // stories count only in the affinities
    const BookModel *book = books.value(interestText(event, "id"), nullptr);
    // Here the listed book comes before the event's own fields, the reverse of affinityProfile(),
    // so a book that has changed category is classed by its present one.
    std::optional<QString> categoryId = book ? book->categoryId : std::nullopt;
    if (!categoryId && event.contains("c"))
        categoryId = interestText(event, "c");
    std::optional<QString> categoryName = book && book->category ? std::optional(book->category->name) : std::nullopt;
    if (!categoryName && event.contains("n"))
        categoryName = interestText(event, "n");
    const std::optional<QString> shelf = m_shelves(categories, categoryId, categoryName);
    if (!shelf)
        return std::nullopt;
    // A shelf other than personal development counts as literature; only a lookup without an
    // answer leaves the event out.
    return *shelf == kPersonalDevelopmentShelf ? HomeInterest::PersonalDevelopment : HomeInterest::Literature;
}

std::optional<HomeInterest> HomeInterestService::dominant(
    const QList<BookModel> &books, const QList<BookCategory> &categories) const
{
    if (!m_loaded)
        return std::nullopt;
    const qint64 cutoff = m_clock.nowUtcMs() - kRetentionMs;
    const QHash<QString, const BookModel *> booksById = interestBooksById(books);
    std::map<HomeInterest, QSet<QString>> seen; // interest to its distinct "id|day" pairs
    for (const ordered_json &event : ownerEvents()) {
        const qint64 time = interestEventTime(event);
        if (time < cutoff)
            continue;
        const std::optional<HomeInterest> interest = classify(event, booksById, categories);
        if (!interest)
            continue;
        const auto id = event.find("id");
        const QString idText = id == event.end() || id->is_null() ? QString() : contentText::textForm(*id);
        // Repeats of one item on one day collapse into a single pair: five events for a book today
        // count once, and one more tomorrow makes two.
        seen[*interest].insert(idText + u'|' + QString::number(time / kDayMs));
    }
    std::optional<HomeInterest> best;
    qsizetype bestCount = 0;
    bool tied = false;
    // A higher count clears an earlier tie, so 4, 4, 5 ends with the third interest leading, while
    // 4, 5, 5 ends tied.
    for (const auto &[interest, keys] : seen) {
        if (keys.size() > bestCount) {
            best = interest;
            bestCount = keys.size();
            tied = false;
        } else if (keys.size() == bestCount) {
            tied = true;
        }
    }
    // An answer needs a sole leader with at least three distinct pairs; a lead of two, or a shared
    // first place, gives none.
    if (!best || bestCount < 3 || tied)
        return std::nullopt;
    return best;
}
