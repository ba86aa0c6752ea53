// The offline snapshots' parsing and merging rules: pure functions over the JSON documents.
#include "app/services/offline_snapshots/snapshot_rules.h"

#include "app/utils/text/content_text.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace {

// Splits second stamps from millisecond stamps by size: integers up to this limit count as
// seconds, larger ones as milliseconds. As seconds the limit lies in the year 2286, as
// milliseconds in April 1970, so present-day stamps of either unit fall on the right side.
constexpr qint64 kSecondsLimit = 10'000'000'000;

// The match is exact, case included. rawArticleHasContent() and mergeHomeArticles() carry the same
// spellings in the same order, so a new spelling has to be added in all three places.
bool isArticleBodyField(const std::string &key)
{
    for (const char *body : {"contentJson", "ContentJson", "content_json", "content", "Content", "body", "Body"}) {
        if (key == body)
            return true;
    }
    return false;
}

// 1'700'000'000 becomes 1'700'000'000'000, while 1'700'000'000'000 is above the limit and stays as
// it is, so both sort as the same moment.
qint64 sortMillisFromInteger(qint64 value)
{
    return value <= kSecondsLimit ? value * 1000 : value;
}

// An absent list and an empty one both give the empty set, which applyHomeLists() reads as
// "nothing to exclude". Identifiers are trimmed here because rawArticleId() trims the stored ones
// they are compared with.
QSet<QString> idsOf(const std::optional<QList<ArticleModel>> &articles)
{
    QSet<QString> ids;
    if (!articles)
        return ids;
    for (const ArticleModel &article : *articles) {
        const QString id = contentText::trimmed(article.id);
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

// Anything but a list reads as no articles. An element that is not an object, or whose record
// cannot be built, is left out and its neighbours stay in order.
QList<ArticleModel> parseArticles(const ordered_json *raw)
{
    QList<ArticleModel> articles;
    if (raw == nullptr || !raw->is_array())
        return articles;
    for (const ordered_json &element : *raw) {
        if (!element.is_object())
            continue;
        try {
            articles += ArticleModel::fromJson(element);
        } catch (const std::exception &) {
        }
    }
    return articles;
}

} // namespace

// The builder runs once for each object, in list order, and its exceptions end here. It should
// therefore add to its target only after the record is complete, as the callers here do by
// appending the finished result.
void SnapshotRules::parseList(const ordered_json *raw, const Builder &build)
{
    if (raw == nullptr || !raw->is_array())
        return;
    for (const ordered_json &element : *raw) {
        if (!element.is_object())
            continue;
        try {
            build(element);
        } catch (const std::exception &) {
            // A record that cannot be built is skipped; the rest of the list stays.
        }
    }
}

// A null element becomes an empty text first, which dedupeStringList() then drops together with
// the blank ones.
QStringList SnapshotRules::parseStringList(const ordered_json *raw)
{
    if (raw == nullptr || !raw->is_array())
        return {};
    QStringList texts;
    for (const ordered_json &element : *raw)
        texts += element.is_null() ? QString() : contentText::textForm(element);
    return dedupeStringList(texts);
}

// Keeps the first appearance of each trimmed text, in input order and with case respected: " a",
// "b", "a", "" gives "a", "b".
QStringList SnapshotRules::dedupeStringList(const QStringList &texts)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &text : texts) {
        const QString trimmedText = contentText::trimmed(text);
        if (trimmedText.isEmpty() || seen.contains(trimmedText))
            continue;
        seen.insert(trimmedText);
        result += trimmedText;
    }
    return result;
}

// A missing, null, blank or unreadable time gives no value instead of an error, so a document
// without a usable time can still be read. A time that reads is converted to UTC.
std::optional<QDateTime> SnapshotRules::parseGeneratedAt(const ordered_json *raw)
{
    if (raw == nullptr || raw->is_null())
        return std::nullopt;
    const QString text = contentText::trimmed(contentText::textForm(*raw));
    if (text.isEmpty())
        return std::nullopt;
    std::optional<QDateTime> time = json::parseIsoTime(text);
    if (time)
        time = time->toUTC();
    return time;
}

QList<BookModel> SnapshotRules::parseBooks(const ordered_json *raw)
{
    QList<BookModel> books;
    parseList(raw, [&](const ordered_json &object) { books += BookModel::fromJson(object); });
    return books;
}

QList<BookCategory> SnapshotRules::parseCategories(const ordered_json *raw)
{
    QList<BookCategory> categories;
    parseList(raw, [&](const ordered_json &object) { categories += BookCategory::fromJson(object); });
    return categories;
}

// Starts from an explicit array because a default-constructed JSON value is null: no books must be
// stored as [] and not as null. The other list builders below do the same.
ordered_json SnapshotRules::jsonList(const QList<BookModel> &books)
{
    ordered_json list = ordered_json::array();
    for (const BookModel &book : books)
        list.push_back(book.toJson());
    return list;
}

ordered_json SnapshotRules::jsonList(const QList<BookCategory> &categories)
{
    ordered_json list = ordered_json::array();
    for (const BookCategory &category : categories)
        list.push_back(category.toJson());
    return list;
}

ordered_json SnapshotRules::stringList(const QStringList &texts)
{
    ordered_json list = ordered_json::array();
    for (const QString &text : texts)
        list.push_back(text);
    return list;
}

// Dates below zero count as 0, so such books tie with those dated 0 and sort behind every book
// with a later date.
qint64 SnapshotRules::bookSortDate(const BookModel &book)
{
    return std::max<qint64>(0, book.createdDateMillis());
}

// Sorting comes before the removal of duplicates, so the newest copy of a book is the one that
// stays. With a limit of 2, the books a (date 5), b (date 9) and a (date 7) give b and then a of
// date 7. A limit below 1 gives an empty list.
QList<BookModel> SnapshotRules::limitBooksForPreview(const QList<BookModel> &books, int limit)
{
    if (limit < 1)
        return {};
    QList<BookModel> sorted;
    for (const BookModel &book : books) {
        if (!contentText::isBlank(book.id))
            sorted += book;
    }
    // Stable: books of one date keep their input order, so the same input always saves the same list.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const BookModel &a, const BookModel &b) { return bookSortDate(a) > bookSortDate(b); });
    QList<BookModel> result;
    QSet<QString> seen;
    for (const BookModel &book : sorted) {
        // Tested against the result and not the position in the input, so skipped duplicates do
        // not use up the limit.
        if (result.size() >= limit)
            break;
        const QString id = contentText::trimmed(book.id);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        result += book;
    }
    return result;
}

// Brings a date in any of its stored forms to milliseconds since 1970. Missing, null, blank and
// unreadable values give 0, which sorts last among dates from 1970 on.
qint64 SnapshotRules::parseSortDate(const ordered_json *value)
{
    if (value == nullptr || value->is_null())
        return 0;
    // Has to come before the signed test, which is true for unsigned numbers as well. The cap
    // keeps a value above INT64_MAX from turning negative in the conversion.
    if (value->is_number_unsigned())
        return sortMillisFromInteger(qint64(std::min<quint64>(value->get<quint64>(), quint64(INT64_MAX))));
    if (value->is_number_integer())
        return sortMillisFromInteger(value->get<qint64>());
    if (value->is_number_float()) {
        const double real = value->get<double>();
        // Converting a double outside the range of qint64 is undefined, and so is converting
        // infinity or NaN. The bound of 9.0e18 stays just below 2^63, which is about 9.22e18.
        if (!std::isfinite(real) || std::abs(real) > 9.0e18)
            return 0;
        // The fraction is cut off before the unit is chosen: 1700000000.9 is taken as
        // 1'700'000'000 seconds.
        return sortMillisFromInteger(qint64(real));
    }
    const QString text = contentText::trimmed(contentText::textForm(*value));
    if (text.isEmpty())
        return 0;
    // Digits stored as text follow the same seconds or milliseconds rule as a number. Only a text
    // that is not a whole integer is tried as an ISO time, whose microseconds are divided down to
    // milliseconds.
    bool isInteger = false;
    const qint64 integer = text.toLongLong(&isInteger);
    if (isInteger)
        return sortMillisFromInteger(integer);
    const std::optional<qint64> micros = json::parseIsoTimeMicros(text);
    return micros ? *micros / 1000 : 0;
}

// The latest of all these fields counts, whatever their order. Each is brought to milliseconds
// first, so "createdAt" of 1600000000 and "updatedAt" of 1700000000000 can be compared, and the
// second one wins. Without a usable field the date is 0.
qint64 SnapshotRules::rawSortDate(const ordered_json &object)
{
    qint64 latest = 0;
    for (const char *field : {"updatedAt", "updatedAtUtc", "modifiedAt", "publishedAt", "publishDate", "createdAt",
             "creatTime", "createTime", "lastDownloadDate"}) {
        const auto found = object.find(field);
        if (found != object.end())
            latest = std::max(latest, parseSortDate(&*found));
    }
    return latest;
}

// An empty answer stands for a missing, null or blank identifier; the merging functions below drop
// such articles, as they could not be matched or deduplicated.
QString SnapshotRules::rawArticleId(const ordered_json &object)
{
    const auto found = object.find("id");
    if (found == object.end() || found->is_null())
        return {};
    return contentText::trimmed(contentText::textForm(*found));
}

// The first spelling present in the object decides and later ones are not looked at. A body that
// is not text is judged by its compact JSON, so an empty object, an empty list and null count as
// no content, as do the texts "{}", "[]" and "NULL".
bool SnapshotRules::rawArticleHasContent(const ordered_json &object)
{
    for (const char *field : {"contentJson", "ContentJson", "content_json", "content", "Content", "body", "Body"}) {
        const auto found = object.find(field);
        if (found == object.end())
            continue;
        const QString text
            = contentText::trimmed(found->is_string() ? contentText::string(*found) : json::compactText(*found));
        const QString lower = text.toLower();
        return !(text.isEmpty() || lower == u"null" || lower == u"{}" || lower == u"[]");
    }
    return false;
}

// A missing field, a null and a text of white space are all blank, so a caller that gets false may
// read the field without a further test.
bool SnapshotRules::isBlankField(const ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() || contentText::isBlank(contentText::textForm(*found));
}

QString SnapshotRules::rawArticleFamily(const ordered_json &object)
{
    // The family comes from the type, categories and tags: the record is built without the body, which can be
    // long and which reading would scan for pictures.
    ordered_json light = ordered_json::object();
    // Copies every member except the bodies. This runs for each stored article that is checked, so
    // a body spelling missing from isArticleBodyField() would be copied and read each time.
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!isArticleBodyField(member.key()))
            light[member.key()] = member.value();
    }
    try {
        return ArticleModel::fromJson(light).articleFamily();
    } catch (const std::exception &) {
        return {}; // matches no family
    }
}

// Each field is read on its own, so a missing or damaged list leaves only its own part of the data
// empty.
HomeSnapshotData SnapshotRules::parseHomeSnapshot(const ordered_json &document)
{
    HomeSnapshotData data;
    // Points into the document without copying; null stands for a missing field, which the parsers
    // take as an empty list or no time.
    const auto field = [&](const char *name) -> const ordered_json * {
        const auto found = document.find(name);
        return found == document.end() ? nullptr : &*found;
    };
    data.generatedAt = parseGeneratedAt(field("generatedAt"));
    parseList(field("banners"), [&](const ordered_json &object) { data.banners += BannerItem::fromJson(object); });
    data.categories = parseCategories(field("categories"));
    data.books = parseBooks(field("books"));
    data.articles = parseArticles(field("articles"));
    data.authorArticles = parseArticles(field("authorArticles"));
    data.storyArticles = parseArticles(field("storyArticles"));
    data.currentAffairsArticles = parseArticles(field("currentAffairsArticles"));
    parseList(field("continueReading"),
        [&](const ordered_json &object) { data.continueReading += ContinueReadingItem::fromJson(object); });
    data.recommendedBookIds = parseStringList(field("recommendedBookIds"));
    data.recommendedArticleIds = parseStringList(field("recommendedArticleIds"));
    return data;
}

// Builds the new list of one family: first the given articles in their order, then the stored ones
// that were not given again. Each identifier appears once, and excluded identifiers and articles
// of another family are left out. Neither order by date nor the size cap is applied here;
// limitRawArticlesForPreview() does that afterwards.
ordered_json SnapshotRules::mergeHomeArticles(
    const QSet<QString> &excluded, const ordered_json *stored, const QString &family, const QList<ArticleModel> &given)
{
    const QString familyKey = ArticleModel::normalizeArticleFamilyKey(family);
    // Both hold pointers into the stored list, which must stay unchanged until the result is
    // built. The vector keeps the stored order, the hash finds the stored entry of a given
    // article.
    std::vector<const ordered_json *> kept;
    QHash<QString, const ordered_json *> noted;
    if (stored != nullptr && stored->is_array()) {
        for (const ordered_json &element : *stored) {
            if (!element.is_object())
                continue;
            const QString id = rawArticleId(element);
            if (id.isEmpty() || excluded.contains(id))
                continue;
            kept.push_back(&element);
            const auto found = noted.find(id);
            if (found == noted.end())
                noted.insert(id, &element);
            else if (rawArticleHasContent(element) && !rawArticleHasContent(**found))
                *found = &element;
        }
    }
    ordered_json taken = ordered_json::array();
    QSet<QString> takenIds;
    for (const ArticleModel &article : given) {
        // The article's own family decides and not the list it came in, so a given article of
        // another family is not stored here.
        if (article.articleFamily() != familyKey)
            continue;
        ordered_json object = article.toJson();
        const QString id = rawArticleId(object);
        if (id.isEmpty() || excluded.contains(id) || takenIds.contains(id))
            continue;
        if (const ordered_json *storedEntry = noted.value(id, nullptr)) {
            // A list answer without bodies must not wipe the body an earlier detail fetch stored.
            if (!rawArticleHasContent(object) && rawArticleHasContent(*storedEntry)) {
                // The body is stored under "contentJson" whatever its old spelling, because
                // rawArticleHasContent() looks there first. A stored "content" of "text" for
                // article 7 thus comes back as "contentJson" of "text" when the new article 7 has
                // no body.
                for (const char *field :
                    {"contentJson", "ContentJson", "content_json", "content", "Content", "body", "Body"}) {
                    const auto body = storedEntry->find(field);
                    if (body != storedEntry->end() && !body->is_null()) {
                        object["contentJson"] = *body;
                        break;
                    }
                }
            }
            // Only blank fields are filled from the stored entry; a new summary or author replaces
            // the old one. The test of the stored field also ensures that at() finds it.
            for (const char *field : {"summary", "author"}) {
                if (isBlankField(object, field) && !isBlankField(*storedEntry, field))
                    object[field] = storedEntry->at(field);
            }
        }
        takenIds.insert(id);
        taken.push_back(std::move(object));
    }
    for (const ordered_json *entry : kept) {
        const QString id = rawArticleId(*entry);
        // The family test builds a record from the JSON, so it comes second and is spared for
        // identifiers already taken.
        if (takenIds.contains(id) || rawArticleFamily(*entry) != familyKey)
            continue;
        takenIds.insert(id);
        taken.push_back(*entry);
    }
    return taken;
}

// Filters a stored list for which the save brought no articles. Entries that stay are copied
// unchanged and in order, without sorting or a cap. Without a stored list the answer is an empty
// array.
ordered_json SnapshotRules::evictRawArticlesByIdOrFamily(
    const QSet<QString> &excluded, const ordered_json *stored, const QString &family)
{
    ordered_json kept = ordered_json::array();
    if (stored == nullptr || !stored->is_array())
        return kept;
    const QString familyKey = ArticleModel::normalizeArticleFamilyKey(family);
    for (const ordered_json &element : *stored) {
        if (!element.is_object())
            continue;
        const QString id = rawArticleId(element);
        if (!id.isEmpty() && !excluded.contains(id) && rawArticleFamily(element) == familyKey)
            kept.push_back(element);
    }
    return kept;
}

// Newest first, one entry for each identifier, at most kMaxPreviewArticles. As the duplicates are
// removed after sorting, the newest copy stays.
ordered_json SnapshotRules::limitRawArticlesForPreview(const ordered_json &articles)
{
    // The date is worked out once per article and kept beside it, since the sort compares each
    // article several times and rawSortDate() looks up many fields.
    struct Dated {
        const ordered_json *object;
        qint64 date;
    };
    std::vector<Dated> dated;
    for (const ordered_json &element : articles) {
        if (element.is_object() && !rawArticleId(element).isEmpty())
            dated.push_back({&element, rawSortDate(element)});
    }
    // Stable: articles of one date keep their order, so repeated saves of the same lists store the same text.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated &a, const Dated &b) { return a.date > b.date; });
    ordered_json limited = ordered_json::array();
    QSet<QString> seen;
    for (const Dated &entry : dated) {
        if (int(limited.size()) >= kMaxPreviewArticles)
            break;
        const QString id = rawArticleId(*entry.object);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        limited.push_back(*entry.object);
    }
    return limited;
}

// Each list excludes the identifiers given for the other families, so an article that moved leaves
// its old place: with article 7 among the given story articles, the stored 7 disappears from the
// general and current affairs lists. The two general lists do not exclude each other and may share
// articles.
void SnapshotRules::applyHomeLists(ordered_json &document, const HomeSnapshotUpdate &update)
{
    const QSet<QString> general = idsOf(update.articles) + idsOf(update.authorArticles);
    const QSet<QString> story = idsOf(update.storyArticles);
    const QSet<QString> currentAffairs = idsOf(update.currentAffairsArticles);
    const struct {
        const char *field;
        const std::optional<QList<ArticleModel>> &given;
        QString family;
        QSet<QString> excluded;
    } lists[] = {
        {"articles", update.articles, ArticleModel::kGeneralFamily, story + currentAffairs},
        {"authorArticles", update.authorArticles, ArticleModel::kGeneralFamily, story + currentAffairs},
        {"storyArticles", update.storyArticles, ArticleModel::kStoryFamily, general + currentAffairs},
        {"currentAffairsArticles", update.currentAffairsArticles, ArticleModel::kCurrentAffairsFamily, general + story},
    };
    for (const auto &list : lists) {
        // Looked up anew for each list: adding a missing field to an ordered JSON object may move
        // its other members, so a pointer from an earlier round could dangle.
        const auto found = document.find(list.field);
        const ordered_json *stored = found == document.end() ? nullptr : &*found;
        // A given list is merged even when it is empty, which filters, sorts and caps the stored
        // entries again. A list that was not given is only filtered, and only when another family
        // brought identifiers; otherwise the field is not touched.
        if (list.given)
            document[list.field]
                = limitRawArticlesForPreview(mergeHomeArticles(list.excluded, stored, list.family, *list.given));
        else if (!list.excluded.isEmpty())
            document[list.field] = evictRawArticlesByIdOrFamily(list.excluded, stored, list.family);
    }
    // Recommendations replace the stored ones whole instead of being merged. An absent value keeps
    // what is stored, an empty one clears it.
    if (update.recommendedBookIds)
        document["recommendedBookIds"] = stringList(dedupeStringList(*update.recommendedBookIds));
    if (update.recommendedArticleIds)
        document["recommendedArticleIds"] = stringList(dedupeStringList(*update.recommendedArticleIds));
}

// Reads only these three lists, each on its own, so a damaged one does not cost the others.
BookshelfSnapshotData SnapshotRules::parseBookshelfSnapshot(const ordered_json &document)
{
    BookshelfSnapshotData data;
    data.categories = parseCategories(json::findAny(document, {"categories"}));
    data.books = parseBooks(json::findAny(document, {"books"}));
    data.recommendedBookIds = parseStringList(json::findAny(document, {"recommendedBookIds"}));
    return data;
}
