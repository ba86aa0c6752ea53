/*
 * Turns a catalogue into an in-memory index and answers queries from it in five groups: books,
 * articles, current affairs, videos and audio. Building prepares each item once, as a hit, a
 * lower-case sort title, searchable text and a timestamp, so a query only matches, ranks and
 * sorts. Book and course hits are bare positions in the catalogue's lists, so results have to be
 * read against the catalogue the index was built from. A search scans the groups in turn, pausing
 * when its time slice is used up, and yields nothing at all once its caller reports it outdated.
 */
#include "app/services/home/home_search_index.h"

#include "app/models/segments/segment_tag_utils.h"
#include "app/services/home/home_search_texts.h"
#include "app/services/home/search_text_matcher.h"
#include "app/utils/async/clock.h"
#include "app/utils/json/json.h"
#include "engine/thread_hand_off.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Values = QList<std::optional<QString>>;

// Local midnight of 1 January 2000: the time of items that carry none.
qint64 searchIndexFallbackMicros()
{
    // QDateTime counts milliseconds and entries are compared in microseconds, hence the factor.
    // The value follows the machine's time zone: at UTC+5 it is 946666800000000.
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Creation time comes first here, unlike for articles and courses, where the last update does.
// updatedAt is only the substitute when createdAt does not parse, and is scaled from milliseconds.
qint64 bookTimestamp(const BookModel &book)
{
    if (const std::optional<qint64> created = json::parseIsoTimeMicros(book.createdAt))
        return *created;
    return book.updatedAt * 1000;
}

qint64 articleTimestamp(const ArticleModel &article)
{
    for (const std::optional<QString> &time : {article.updatedAt, article.publishedAt, article.createdAt}) {
        if (!time)
            continue;
        // The first time present decides, even when it does not parse.
        return json::parseIsoTimeMicros(*time).value_or(searchIndexFallbackMicros());
    }
    return searchIndexFallbackMicros();
}

qint64 courseTimestamp(const Course &course)
{
    if (course.updatedAt)
        return course.updatedAt->toMSecsSinceEpoch() * 1000;
    if (course.createdAt)
        return course.createdAt->toMSecsSinceEpoch() * 1000;
    return searchIndexFallbackMicros();
}

// The title is used twice, lower-cased as the last sort key and unchanged for matching. In each
// call the secondary values are also contained in all.
template<typename Hit>
HomeSearchIndex::Entry<Hit> indexEntry(
    Hit hit, const QString &title, const Values &secondary, const Values &all, qint64 timestamp)
{
    return {std::move(hit), title.toLower(), SearchTextDocument(title, secondary, all), timestamp};
}

std::optional<QString> cleanedSummary(const ArticleModel &article)
{
    if (!article.summary)
        return std::nullopt;
    const QString trimmed = article.summary->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // A summary that is not blank may still be empty after cleaning, so emptiness is tested again
    // on the result.
    return nonEmpty(SegmentTagUtils::sanitizePreviewText(trimmed));
}

const QStringList &audioHintWords()
{
    // These words are compared as they stand with normalized text, so a new one must already have
    // the form that SearchTextMatcher::normalize produces or it will never be found.
    static const QStringList words {u"audio"_s, u"podcast"_s, u"radio"_s, u"voice"_s, u"дыбыс"_s, u"аудио"_s, u"ән"_s,
        u"күй"_s, u"подкаст"_s, u"song"_s, u"music"_s, u"melody"_s};
    return words;
}

} // namespace

HomeSearchIndex HomeSearchIndex::build(const HomeSearchCatalog &catalog)
{
    HomeSearchIndex index;
    // The three list pointers must not be null. A default catalogue points at empty lists and
    // gives an empty index.
    const QList<BookModel> &books = *catalog.books;
    for (int i = 0; i < books.size(); ++i) {
        const BookModel &book = books[i];
        Values all {book.title, book.author, book.description};
        if (book.category)
            all.append(book.category->name);
        all.append(book.categoryId);
        all.append(book.slug);
        index.m_books.append(indexEntry(i, book.title, {book.author, book.description}, all, bookTimestamp(book)));
    }
    const QList<ArticleModel> &articles = *catalog.articles;
    for (int i = 0; i < articles.size(); ++i) {
        const ArticleModel &article = articles[i];
        const bool currentAffairs = article.articleFamily() == ArticleModel::kCurrentAffairsFamily;
        const QString cleanTitle = SegmentTagUtils::sanitizePreviewText(article.title);
        const QString title = cleanTitle.isEmpty() ? HomeSearchTexts::articleFallbackTitle : cleanTitle;
        const std::optional<QString> summary = cleanedSummary(article);
        // The title goes in as stored, so words that cleaning removes from the displayed title
        // remain part of the searchable text.
        Values all {article.title, summary, article.author, article.categoryName, article.articleType};
        for (const ArticleCategorySlimModel &category : article.categories)
            all.append(category.name);
        for (const ArticleCategorySlimModel &category : article.categories)
            all.append(category.slug);
        if (currentAffairs)
            all.append(HomeSearchTexts::currentAffairsKeyword);
        // The position counts in the whole article list, not in the group: if only article 1 of
        // three is current affairs, its hit keeps index 1 and the other group holds 0 and 2.
        HomeSearchArticleHit hit {article.getValidThumbnailUrl(), i, summary, title};
        auto entry = indexEntry(
            std::move(hit), title, {summary, article.author, article.categoryName}, all, articleTimestamp(article));
        (currentAffairs ? index.m_currentAffairs : index.m_articles).append(std::move(entry));
    }
    const QList<Course> &courses = *catalog.courses;
    for (int i = 0; i < courses.size(); ++i) {
        const Course &course = courses[i];
        const bool audio = isAudioCourse(course);
        Values all {
            course.title, course.description, course.shortDescription, course.categoryName, course.instructorName};
        if (audio)
            all << u"аудио"_s << u"audio"_s;
        else
            all << u"видео"_s << u"video"_s;
        auto entry = indexEntry(i, course.title, {course.description, course.shortDescription, course.categoryName},
            all, courseTimestamp(course));
        (audio ? index.m_audio : index.m_videos).append(std::move(entry));
    }
    return index;
}

QCoro::Task<std::shared_ptr<const HomeSearchIndex>> HomeSearchIndex::buildInBackground(
    HomeSearchCatalog catalog, Builder builder)
{
    // The lists are immutable and shared by pointer; the worker reads its own references to them.
    QCoro::Task<std::shared_ptr<const HomeSearchIndex>> building
        = threadHandOff::run([catalog = std::move(catalog), builder = std::move(builder)] {
              // A given builder replaces build and also runs on the worker, so it must not touch
              // state owned by another thread.
              return std::make_shared<const HomeSearchIndex>(builder ? builder(catalog) : build(catalog));
          });
    co_return co_await building;
}

// Published contents decide first, and a single audio item outweighs any number of videos. Only
// when neither type is found do the course's own texts decide, through the hint words.
bool HomeSearchIndex::isAudioCourse(const Course &course)
{
    QList<CourseContent> contents = course.standaloneContents.value_or(QList<CourseContent>());
    for (const CourseSection &section : course.sections.value_or(QList<CourseSection>()))
        contents.append(section.contents.value_or(QList<CourseContent>()));
    bool sawVideo = false;
    for (const CourseContent &content : contents) {
        if (!content.isPublished)
            continue;
        const QString type = content.contentType.value_or(QString()).trimmed().toLower();
        if (type == u"audio"_s)
            return true;
        if (type == u"video"_s)
            sawVideo = true;
    }
    // Known video content settles the matter, so a video course about music is not moved to audio
    // by its title.
    if (sawVideo)
        return false;
    QStringList parts {course.title};
    if (course.categoryName)
        parts.append(*course.categoryName);
    if (!course.description.isEmpty())
        parts.append(course.description);
    if (!course.shortDescription.isEmpty())
        parts.append(course.shortDescription);
    const QString text = SearchTextMatcher::normalize(parts.join(u' '));
    return std::any_of(audioHintWords().cbegin(), audioHintWords().cend(),
        [&text](const QString &word) { return text.contains(word); });
}

// No value means the search is outdated, while an empty list means that nothing matched.
template<typename Hit>
QCoro::Task<std::optional<QList<Hit>>> HomeSearchIndex::collect(const QList<Entry<Hit>> &entries,
    const SearchTextMatcher &matcher, const std::function<bool()> &isCurrent, Clock &clock, qint64 &sliceStart)
{
    if (!isCurrent())
        co_return std::nullopt;
    struct Retained {
        const Entry<Hit> *entry;
        int rank;
    };
    std::vector<Retained> retained;
    for (const Entry<Hit> &entry : entries) {
        // Whole milliseconds are compared: with a limit of 8, say, 8999 microseconds count as 8
        // and go on, while 9000 count as 9 and pause.
        if ((clock.steadyMicros() - sliceStart) / 1000 > kSliceLimit.count()) {
            QCoro::Task<> yielding = clock.delay(std::chrono::milliseconds(0));
            co_await std::move(yielding);
            if (!isCurrent())
                co_return std::nullopt;
            // The slice restarts after the pause, so time spent waiting is not charged to it.
            sliceStart = clock.steadyMicros();
        }
        if (matcher.matchesDocument(entry.text))
            retained.push_back({&entry, matcher.rankDocument(entry.text)});
    }
    // Stable, so entries equal in rank, time and title keep their catalogue order.
    std::stable_sort(retained.begin(), retained.end(), [](const Retained &a, const Retained &b) {
        // Lower ranks come first, then newer items, then titles in ascending order. An old item of
        // rank 0 therefore precedes a new one of rank 1.
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.entry->timestamp != b.entry->timestamp)
            return a.entry->timestamp > b.entry->timestamp;
        return a.entry->sortTitle < b.entry->sortTitle;
    });
    QList<Hit> hits;
    hits.reserve(qsizetype(retained.size()));
    for (const Retained &item : retained)
        hits.append(item.entry->hit);
    co_return hits;
}

// The index is taken by shared pointer because collect keeps pointers into its entries across
// pauses; the caller may drop its own reference meanwhile. The clock is only referenced and must
// outlive the task.
QCoro::Task<std::optional<HomeSearchResults>> HomeSearchIndex::search(
    std::shared_ptr<const HomeSearchIndex> index, QString query, std::function<bool()> isCurrent, Clock &clock)
{
    const SearchTextMatcher matcher(query);
    // One slice start serves all five groups, so several short scans in a row still add up to a
    // pause.
    qint64 sliceStart = clock.steadyMicros();
    HomeSearchResults results;
    std::optional<QList<int>> books = co_await collect(index->m_books, matcher, isCurrent, clock, sliceStart);
    if (!books)
        co_return std::nullopt;
    std::optional<QList<HomeSearchArticleHit>> articles
        = co_await collect(index->m_articles, matcher, isCurrent, clock, sliceStart);
    if (!articles)
        co_return std::nullopt;
    std::optional<QList<HomeSearchArticleHit>> currentAffairs
        = co_await collect(index->m_currentAffairs, matcher, isCurrent, clock, sliceStart);
    if (!currentAffairs)
        co_return std::nullopt;
    std::optional<QList<int>> videos = co_await collect(index->m_videos, matcher, isCurrent, clock, sliceStart);
    if (!videos)
        co_return std::nullopt;
    std::optional<QList<int>> audio = co_await collect(index->m_audio, matcher, isCurrent, clock, sliceStart);
    if (!audio)
        co_return std::nullopt;
    // Results are filled only after every group has finished, so the caller gets all five or none.
    results.books = std::move(*books);
    results.articles = std::move(*articles);
    results.currentAffairs = std::move(*currentAffairs);
    results.videos = std::move(*videos);
    results.audio = std::move(*audio);
    co_return results;
}
