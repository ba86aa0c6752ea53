/*
 * Keeps the card selection of each discovery shelf and changes it when the inputs, the reader's
 * interest or the rotation change. Until restore() has read the saved record, inputs are only
 * taken in; afterwards selectMissing() keeps cards that are still valid, fills the gaps and saves
 * the outcome. rotate() moves the visible cards into the previous and history lists, which later
 * selections receive as cards shown before, and clears the selection. The reason text for the
 * daily book is loaded separately through a queue. Work that may outlive the object checks a
 * shared alive flag before touching it.
 */
#include "app/services/home/home_discovery_state.h"

#include "app/services/books/home_discovery_selection.h"
#include "app/services/home/daily_discovery_service.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps the first place of each id. The limit counts accepted ids, so blanks and repeats do not
// use it up, and a limit of zero gives an empty list.
QStringList distinctNonEmpty(const QStringList &ids, qsizetype limit)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (out.size() >= limit)
            break;
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        out += id;
    }
    return out;
}

// Reads saved data leniently: a value that is not an array gives an empty list, and items that are
// not strings are skipped without counting towards the limit.
QStringList textItems(const QJsonValue &value, qsizetype limit)
{
    QStringList out;
    for (const QJsonValue &item : value.toArray()) {
        if (out.size() >= limit)
            break;
        if (item.isString())
            out += item.toString();
    }
    return out;
}

QJsonObject toJson(const QHash<QString, QStringList> &map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return object;
}

// Runs to its end on its own: the chain and the store are held here, so the state may go first.
QCoro::Task<> writeRecord(std::shared_ptr<SerialChain> writes, std::shared_ptr<KvStore> store, QString record)
{
    QCoro::Task<> step = writes->run<void>([store, record]() -> QCoro::Task<> {
        try {
            QCoro::Task<bool> writing = store->setString(HomeDiscoveryState::kStoreKey, record);
            co_await std::move(writing);
        } catch (const std::exception &) {
            // A failed write leaves the in-memory state as it is.
        }
    });
    co_await std::move(step);
}

const QStringList &bookShelves()
{
    return HomeDiscoverySelection::shelfNames();
}

} // namespace

HomeDiscoveryState::HomeDiscoveryState(std::shared_ptr<KvStore> store, Clock &clock, InterestSource interest,
    std::function<void()> onRefresh, Inputs inputs)
    : m_store(std::move(store))
    , m_clock(clock)
    , m_interestSource(std::move(interest))
    , m_onRefresh(std::move(onRefresh))
    , m_inputs(std::move(inputs))
    , m_now(clock.nowLocal())
{
    // The books and the interest are made ready here, but nothing is selected: that waits for
    // restore(). The timer runs already, and a rotation before then advances the time and the
    // counter alone.
    indexBooks();
    updateInterest();
    scheduleRotation();
}

// Pending coroutines and queued work hold their own copy of the alive flag and see it turn false.
// The timer's callback has no such check and uses `this` directly, so it has to be cancelled.
HomeDiscoveryState::~HomeDiscoveryState()
{
    *m_alive = false;
    m_rotationTimer.cancel();
}

// The growth shelf has 2 rows and the others 1, doubled when the shelf suits the reader's
// interest: growth has 4 rows under PersonalDevelopment, while the literature shelves have 2 under
// Literature.
int HomeDiscoveryState::bookRows(const QString &shelf) const
{
    const bool growth = shelf == HomeDiscoverySelection::kPersonalGrowthShelf;
    const HomeInterest own = growth ? HomeInterest::PersonalDevelopment : HomeInterest::Literature;
    return (growth ? 2 : 1) * (m_interest == own ? 2 : 1);
}

int HomeDiscoveryState::textCount(const QString &shelf) const
{
    if (shelf == kArticleShelf)
        return m_interest == HomeInterest::Articles ? 4 : 2;
    return 2;
}

// Tells how many ids at the front of a stored selection are on screen. Selections are made for the
// widest grid, so with one row of 5 columns a shelf may store 8 books and show 5; only those 5
// count as seen.
int HomeDiscoveryState::visibleLimit(const QString &shelf) const
{
    if (shelf == kDailyShelf)
        return 1;
    if (shelf == kArticleShelf || shelf == kStoryShelf)
        return textCount(shelf);
    if (shelf == kSummaryShelf)
        return mediaRows() * m_mediaColumns;
    return bookRows(shelf) * m_bookColumns;
}

int HomeDiscoveryState::mediaRows() const
{
    return m_interest == HomeInterest::MediaSummary ? 2 : 1;
}

// Caps the ids read back for a shelf at its largest possible selection: 4 rows of 8 for growth, 2
// rows of 8 for the literature shelves. The remaining shelves need fewer than 16.
int HomeDiscoveryState::maxCardCount(const QString &shelf) const
{
    return shelf == HomeDiscoverySelection::kPersonalGrowthShelf ? 32 : 16;
}

void HomeDiscoveryState::setColumns(int bookColumns)
{
    // At least one column keeps the visible limit above zero. No new selection is needed after a
    // resize, because the stored one already covers 8 columns.
    m_bookColumns = std::max(1, bookColumns);
}

void HomeDiscoveryState::setMediaColumns(int mediaColumns)
{
    m_mediaColumns = std::max(1, mediaColumns);
}

void HomeDiscoveryState::notifyChanged()
{
    if (m_onChanged)
        m_onChanged();
}

QList<MediaBookSummary> HomeDiscoveryState::selectedSummaries() const
{
    // The order comes from the selection and the index serves only for lookup. An id whose summary
    // has gone is skipped, so the result can be shorter than the selection.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < m_inputs.mediaSummaries.size(); ++i)
        index.insert(m_inputs.mediaSummaries[i].id(), i);
    QList<MediaBookSummary> shown;
    for (const QString &id : m_selection.value(kSummaryShelf)) {
        const auto found = index.constFind(id);
        if (found != index.constEnd())
            shown += m_inputs.mediaSummaries[*found];
    }
    return shown;
}

// Returns whether the stored selection changed, which selectMissing() uses to decide about saving.
bool HomeDiscoveryState::selectSummaries()
{
    const QList<MediaBookSummary> &summaries = m_inputs.mediaSummaries;
    // Six is the widest media grid, so 6 or 12 ids are kept whatever the present column count.
    const int count = mediaRows() * 6;
    QSet<QString> known;
    for (const MediaBookSummary &summary : summaries)
        known.insert(summary.id());
    // A server id names a course or an upload; either summary of it is preferred.
    QStringList preferred;
    // The id 42 becomes course_42, upload_42 and 42, in that order of preference.
    for (const QString &id : m_inputs.recommendedMediaIds)
        preferred << u"course_"_s + id << u"upload_"_s + id << id;
    QStringList ids;
    // Cards already chosen come first and in their old order, so a change of inputs does not
    // reshuffle what the reader is looking at; new picks only follow them.
    for (const QString &id : m_selection.value(kSummaryShelf)) {
        if (known.contains(id))
            ids += id;
    }
    // Selected by id alone: the same order as over the summaries, without copying them.
    QStringList allIds;
    for (const MediaBookSummary &summary : summaries)
        allIds += summary.id();
    const auto same = [](const QString &id) { return id; };
    for (const QString &id : HomeDiscoverySelection::selectById<QString>(allIds, m_now, count, same,
             effectivePreviousFor(kSummaryShelf, known.size(), visibleLimit(kSummaryShelf)), preferred, m_rotation)) {
        if (!ids.contains(id))
            ids += id;
    }
    // Kept ids and new picks together can exceed the count: 4 kept and 6 new ones are cut to 6,
    // dropping the last new picks.
    return store(kSummaryShelf, ids.mid(0, count));
}

QList<ArticleModel> HomeDiscoveryState::eligibleShelfItems(const QString &shelf, const QList<ArticleModel> &items) const
{
    QList<ArticleModel> eligible;
    for (const ArticleModel &article : items) {
        // The story shelf also accepts articles without any family; every other shelf passed in
        // gets general articles.
        const bool fits = shelf == kStoryShelf
            ? article.articleFamily() == u"story"_s || article.articleFamilyTokens().isEmpty()
            : article.isGeneralArticle();
        if (fits)
            eligible += article;
    }
    return eligible;
}

// Lists the ids a new selection should treat as shown before, most recent first: the visible part
// of the previous shelf, then the history.
QStringList HomeDiscoveryState::effectivePreviousFor(const QString &shelf, qsizetype poolSize, int limit) const
{
    const QStringList candidates = m_previousShelves.value(shelf).mid(0, limit) + m_history.value(shelf);
    // Keep enough of a larger pool outside "previous" to fill the shelf, and at least one item of a pool of two.
    const qsizetype n = limit < poolSize ? poolSize - limit : std::max<qsizetype>(poolSize - 1, 1);
    return distinctNonEmpty(candidates, n);
}

QList<BookModel> HomeDiscoveryState::selected(const QString &shelf) const
{
    QList<BookModel> books;
    for (const QString &id : m_selection.value(shelf)) {
        // Ids of books that have left the inputs are skipped. For the daily shelf an empty result
        // is the sign that a new book must be picked.
        const auto found = m_booksById.constFind(id);
        if (found != m_booksById.constEnd())
            books += *found;
    }
    return books;
}

// Returns whether the interest differs from before. Without a source there is no interest, and the
// shelves have their basic sizes.
bool HomeDiscoveryState::updateInterest()
{
    const std::optional<HomeInterest> next
        = m_interestSource ? m_interestSource(m_inputs.books, m_inputs.categories) : std::nullopt;
    const bool changed = next != m_interest;
    m_interest = next;
    return changed;
}

// The index holds copies of the books, so it must be rebuilt whenever m_inputs.books changes;
// selected() reads only from it.
void HomeDiscoveryState::indexBooks()
{
    m_booksById.clear();
    for (const BookModel &book : m_inputs.books)
        m_booksById.insert(book.id, book);
}

bool HomeDiscoveryState::store(const QString &shelf, const QStringList &ids)
{
    const auto current = m_selection.constFind(shelf);
    // Storing the same ids again reports no change, which spares a write. A shelf without an entry
    // differs from one with an empty list, so its first store counts as a change.
    if (current != m_selection.constEnd() && *current == ids)
        return false;
    m_selection.insert(shelf, ids);
    return true;
}

// Brings every shelf in line with the current inputs: ids that are no longer available go, the
// others stay in place, and fresh picks fill the rest. It can be called again at will, since
// unchanged shelves cause no write.
void HomeDiscoveryState::selectMissing()
{
    bool changed = selectSummaries();
    const auto bookId = [](const BookModel &book) { return book.id; };
    for (const QString &shelf : bookShelves()) {
        const QList<BookModel> pool = HomeDiscoverySelection::poolFor(shelf, m_inputs.books, m_inputs.categories);
        // Eight is the widest book grid, so a shelf stores 8, 16 or 32 ids depending on its rows.
        const int count = bookRows(shelf) * 8;
        QSet<QString> poolIds;
        for (const BookModel &book : pool)
            poolIds.insert(book.id);
        QStringList ids;
        for (const QString &id : m_selection.value(shelf)) {
            if (poolIds.contains(id))
                ids += id;
        }
        const QList<BookModel> picks = HomeDiscoverySelection::selectById<BookModel>(pool, m_now, count, bookId,
            effectivePreviousFor(shelf, pool.size(), visibleLimit(shelf)), m_inputs.recommendedBookIds, m_rotation);
        for (const BookModel &book : picks) {
            if (!ids.contains(book.id))
                ids += book.id;
        }
        // The bitwise form always calls store(); a short-circuiting `changed || store(...)` would
        // skip the later shelves after the first change.
        changed |= store(shelf, ids.mid(0, count));
    }

    // The daily book is replaced only when there is none or its book has gone, so it survives
    // ordinary input updates. rotate() and onInterestChanged() force a new one by removing the
    // entry.
    if (!m_inputs.books.isEmpty() && selected(kDailyShelf).isEmpty()) {
        QList<BookModel> pool;
        if (m_interest == HomeInterest::Literature) {
            pool = HomeDiscoverySelection::poolFor(
                       HomeDiscoverySelection::kKazakhLiteratureShelf, m_inputs.books, m_inputs.categories)
                + HomeDiscoverySelection::poolFor(
                    HomeDiscoverySelection::kWorldLiteratureShelf, m_inputs.books, m_inputs.categories);
        } else if (m_interest == HomeInterest::PersonalDevelopment) {
            pool = HomeDiscoverySelection::poolFor(
                HomeDiscoverySelection::kPersonalGrowthShelf, m_inputs.books, m_inputs.categories);
        }
        // Covers a reader without an interest, an interest that has no book shelf, and shelves
        // that turned out empty: all books then compete.
        if (pool.isEmpty())
            pool = m_inputs.books;
        QStringList ids;
        for (const BookModel &book : HomeDiscoverySelection::select(pool, m_now, 1, m_inputs.recommendedBookIds,
                 effectivePreviousFor(kDailyShelf, pool.size(), 1), m_rotation))
            ids += book.id;
        changed |= store(kDailyShelf, ids);
    }

    const auto articleId = [](const ArticleModel &article) { return article.id; };
    // Unlike the book shelves, these two store exactly as many ids as they show, so textCount()
    // serves both as the number to pick and as the visible limit.
    for (const auto &[shelf, source] :
        {std::pair {kArticleShelf, &m_inputs.articles}, std::pair {kStoryShelf, &m_inputs.storyArticles}}) {
        const QList<ArticleModel> eligible = eligibleShelfItems(shelf, *source);
        const int count = textCount(shelf);
        QSet<QString> eligibleIds;
        for (const ArticleModel &article : eligible)
            eligibleIds.insert(article.id);
        QStringList ids;
        for (const QString &id : m_selection.value(shelf)) {
            if (eligibleIds.contains(id))
                ids += id;
        }
        for (const ArticleModel &article :
            HomeDiscoverySelection::selectById<ArticleModel>(eligible, m_now, count, articleId,
                effectivePreviousFor(shelf, eligible.size(), count), m_inputs.recommendedArticleIds, m_rotation)) {
            if (!ids.contains(article.id))
                ids += article.id;
        }
        changed |= store(shelf, ids.mid(0, count));
    }
    if (changed)
        persist();
    // Called even when nothing changed, because the day or the owner may have; the key check
    // inside keeps it from asking twice.
    loadDailyCopy();
}

// Only stores the source. The text is requested the next time selectMissing() runs.
void HomeDiscoveryState::setDailyCopySource(std::shared_ptr<DailyDiscoveryService> daily, QueueTask queueTask)
{
    m_daily = std::move(daily);
    m_queueTask = std::move(queueTask);
}

void HomeDiscoveryState::loadDailyCopy()
{
    // Returning before the key is recorded leaves the request open for a later call, once books or
    // the source are there.
    if (!m_daily || !m_queueTask || m_inputs.books.isEmpty())
        return;
    const QString key = m_inputs.ownerKey + u':' + HomeDiscoverySelection::dayKey(m_now);
    if (m_dailyCopyKey == key)
        return;
    // Recorded before the work is queued, so further calls for the same owner and day return early
    // while the request is still under way.
    m_dailyCopyKey = key;
    // The queue may run this work after the object is gone. The lambda therefore owns a copy of
    // the flag and tests it before using `this`; otherwise it returns a task that finishes at
    // once.
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<> queued = m_queueTask(u"daily-copy:"_s + key, [this, alive, key]() -> QCoro::Task<> {
        if (*alive)
            return fetchDailyCopy(key);
        return []() -> QCoro::Task<> { co_return; }();
    });
    // The result is deliberately not awaited. Dropping a QCoro task does not stop its coroutine.
    Q_UNUSED(queued);
}

QCoro::Task<> HomeDiscoveryState::fetchDailyCopy(QString key)
{
    // Starts the ask and returns: waiting here would hold the home queue, and every refresh behind it, for as
    // long as the assistant takes.
    if (m_dailyCopyKey != key)
        co_return;
    // Passing midnight instead of the current time gives select() the same moment throughout the
    // day.
    QDateTime midnight = m_now;
    midnight.setTime(QTime(0, 0));
    // The book on the daily shelf leads the candidates, and up to 16 further picks follow, without
    // repeating it.
    QList<BookModel> books = selected(kDailyShelf);
    QSet<QString> seen;
    for (const BookModel &book : books)
        seen.insert(book.id);
    for (const BookModel &book :
        HomeDiscoverySelection::select(m_inputs.books, midnight, 16, m_inputs.recommendedBookIds)) {
        if (!seen.contains(book.id)) {
            seen.insert(book.id);
            books += book;
        }
    }
    QList<DailyDiscoveryCandidate> candidates;
    for (const BookModel &book : books)
        candidates += DailyDiscoveryCandidate {
            .id = book.id, .title = book.title, .author = book.author, .description = book.description};
    applyDailyCopy(key, m_daily->load(candidates, m_now, m_inputs.ownerKey, u"books"_s));
}

QCoro::Task<> HomeDiscoveryState::applyDailyCopy(QString key, QCoro::Task<DailyDiscoveryCopy> loading)
{
    // Copied before the first suspension, because afterwards `this` may no longer exist and the
    // member could not be read.
    const std::shared_ptr<bool> alive = m_alive;
    DailyDiscoveryCopy copy;
    try {
        copy = co_await std::move(loading);
    } catch (const std::exception &) {
        // The key stays set, so loadDailyCopy() does not ask again for this owner and day.
        co_return; // the store could not be reached: no reason today
    }
    // A copy for an owner, day or view that has moved on is dropped.
    if (*alive && m_dailyCopyKey == key) {
        m_dailyCopy = copy;
        notifyChanged();
    }
}

// Puts the visible ids in front of the shelf's older history: c, a shown over a history of a, b
// gives c, a, b, cut at kHistoryLimit. It writes to the map passed in, so rotate() can update the
// real history and persist() a copy.
void HomeDiscoveryState::recordVisibleIntoHistory(QHash<QString, QStringList> &history) const
{
    for (auto it = m_selection.constBegin(); it != m_selection.constEnd(); ++it) {
        const QStringList visible = it.value().mid(0, visibleLimit(it.key()));
        if (visible.isEmpty())
            continue;
        history.insert(it.key(), distinctNonEmpty(visible + history.value(it.key()), kHistoryLimit));
    }
}

void HomeDiscoveryState::rotate()
{
    m_now = m_clock.nowLocal();
    ++m_rotation;
    updateInterest();
    // History and previous shelves are both read from m_selection, so they must be filled before
    // it is cleared. Cards beyond the visible limit are left out and may still come up as new.
    recordVisibleIntoHistory(m_history);
    for (auto it = m_selection.constBegin(); it != m_selection.constEnd(); ++it)
        m_previousShelves.insert(it.key(), it.value().mid(0, visibleLimit(it.key())));
    m_selection.clear();
    if (m_restored)
        selectMissing();
    // The timer fires once, so each rotation has to arm the next one.
    scheduleRotation();
}

void HomeDiscoveryState::scheduleRotation()
{
    m_rotationTimer = m_clock.singleShot(std::chrono::seconds(kRotationSeconds), [this] {
        // Rotating comes before the notification, so listeners read the new selection.
        rotate();
        notifyChanged();
        if (m_onRefresh)
            m_onRefresh();
    });
}

QCoro::Task<> HomeDiscoveryState::restore(std::function<QCoro::Task<>()> interestLoaded)
{
    // Each call takes a new number. A call that finds a higher one after its wait gives up, so the
    // record is applied by the latest call.
    const int generation = ++m_restoreGeneration;
    const std::shared_ptr<bool> alive = m_alive;
    // The first selection follows the reader's interest, so it waits until the profile has been read.
    if (interestLoaded) {
        try {
            QCoro::Task<> loading = interestLoaded();
            co_await std::move(loading);
        } catch (const std::exception &) {
            // An unreadable profile counts as no interest.
        }
    }
    // The store answers at once; the guard keeps a later caller's wait from finishing an earlier restore.
    if (!*alive || generation != m_restoreGeneration)
        co_return;
    const std::optional<QString> text = m_store->getString(kStoreKey);
    const QJsonDocument document = QJsonDocument::fromJson(text.value_or(QString()).toUtf8());
    const QJsonObject record = document.object();
    // A missing or unreadable text gives a document that is not an object; nothing is taken over
    // and the first selection starts without a past.
    if (document.isObject() && record.value(u"shelves"_s).isObject()) {
        const QJsonValue rotation = record.value(u"rotation"_s);
        // Only whole numbers are accepted, so 2.5 is ignored. The value is added, not assigned,
        // because a rotation may have happened during the wait: 3 saved and 1 counted since give
        // 4.
        if (rotation.isDouble() && rotation.toDouble() == double(rotation.toInteger()))
            m_rotation += int(rotation.toInteger());
        const QJsonObject shelves = record.value(u"shelves"_s).toObject();
        for (auto it = shelves.constBegin(); it != shelves.constEnd(); ++it) {
            if (it.value().isArray())
                m_previousShelves.insert(it.key(), textItems(it.value(), maxCardCount(it.key())));
        }
        const QJsonObject history = record.value(u"history"_s).toObject();
        for (auto it = history.constBegin(); it != history.constEnd(); ++it) {
            if (it.value().isArray())
                m_history.insert(it.key(), textItems(it.value(), kHistoryLimit));
        }
    }
    updateInterest();
    // From here on setInputs(), rotate() and onInterestChanged() may select; before this they
    // would have chosen without the saved history.
    m_restored = true;
    selectMissing();
    notifyChanged();
}

void HomeDiscoveryState::setInputs(Inputs inputs)
{
    // The old inputs are kept for comparison, while every method called below already sees the new
    // ones.
    const Inputs old = std::exchange(m_inputs, std::move(inputs));
    const bool booksChanged = old.books != m_inputs.books;
    const bool categoriesChanged = old.categories != m_inputs.categories;
    const bool ownerChanged = old.ownerKey != m_inputs.ownerKey;
    // The reason text belongs to one owner, so it goes at once, and clearing the key lets the next
    // selection request another.
    if (ownerChanged) {
        m_dailyCopy = DailyDiscoveryCopy::empty();
        m_dailyCopyKey.reset();
    }
    // Must precede any selection, since selected() would otherwise look up ids in the index of the
    // old books.
    if (booksChanged)
        indexBooks();
    bool interestChanged = false;
    if (booksChanged || categoriesChanged || ownerChanged)
        interestChanged = updateInterest();
    // A changed tick asks for new cards. rotate() selects from the new inputs itself, so the
    // comparison below is not needed.
    if (old.refreshTick != m_inputs.refreshTick) {
        rotate();
        return;
    }
    if (!m_restored)
        return;
    const bool same = !booksChanged && !categoriesChanged && !ownerChanged && !interestChanged
        && old.articles == m_inputs.articles && old.storyArticles == m_inputs.storyArticles
        && old.recommendedBookIds == m_inputs.recommendedBookIds
        && old.recommendedArticleIds == m_inputs.recommendedArticleIds && old.mediaSummaries == m_inputs.mediaSummaries
        && old.recommendedMediaIds == m_inputs.recommendedMediaIds;
    if (!same)
        selectMissing();
}

void HomeDiscoveryState::onInterestChanged()
{
    if (!updateInterest())
        return;
    // selectMissing() keeps a daily book that still exists, so the entry is removed to get one
    // that suits the new interest. The other shelves keep their leading cards and only grow or
    // shrink, growth for example from 16 to 32.
    m_selection.remove(kDailyShelf);
    if (m_restored)
        selectMissing();
    notifyChanged();
}

void HomeDiscoveryState::persist()
{
    // Works on a copy: the saved history already counts the visible cards as seen, in case the
    // program ends before the next rotation, while m_history receives them only in rotate().
    QHash<QString, QStringList> history = m_history;
    recordVisibleIntoHistory(history);
    QHash<QString, QStringList> shelves = m_previousShelves;
    // Current selections replace the previous entry of the same shelf; a shelf without a selection
    // keeps its older one in the record.
    for (auto it = m_selection.constBegin(); it != m_selection.constEnd(); ++it)
        shelves.insert(it.key(), it.value());
    const QJsonObject record {{u"slot"_s, HomeDiscoverySelection::slotKey(m_now)}, {u"rotation"_s, m_rotation},
        {u"shelves"_s, toJson(shelves)}, {u"history"_s, toJson(history)}};
    writeRecord(m_writes, m_store, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> HomeDiscoveryState::persisted()
{
    const std::shared_ptr<SerialChain> writes = m_writes;
    // An empty step on the chain that carries the writes; waiting for it is how a caller waits for
    // the writes queued earlier. The local pointer keeps the chain alive meanwhile.
    QCoro::Task<> last = writes->run<void>([]() -> QCoro::Task<> { co_return; });
    co_await std::move(last);
}
