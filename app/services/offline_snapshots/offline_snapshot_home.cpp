// The home snapshot: reads, the light preview, the family-exclusive save and the article index.
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/offline_snapshots/snapshot_codec.h"
#include "app/storage/prefs_store.h"
#include "app/utils/text/content_text.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr qint64 kSecondsLimit = 10'000'000'000;
constexpr std::array<const char *, 4> kHomeArticleFields {
    "articles", "authorArticles", "storyArticles", "currentAffairsArticles"};

bool isArticleBodyField(const std::string &key)
{
    for (const char *body : {"contentJson", "ContentJson", "content_json", "content", "Content", "body", "Body"}) {
        if (key == body)
            return true;
    }
    return false;
}

qint64 sortMillisFromInteger(qint64 value)
{
    return value <= kSecondsLimit ? value * 1000 : value;
}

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

qint64 OfflineSnapshotService::parseSortDate(const ordered_json *value)
{
    if (value == nullptr || value->is_null())
        return 0;
    if (value->is_number_unsigned())
        return sortMillisFromInteger(qint64(std::min<quint64>(value->get<quint64>(), quint64(INT64_MAX))));
    if (value->is_number_integer())
        return sortMillisFromInteger(value->get<qint64>());
    if (value->is_number_float()) {
        const double real = value->get<double>();
        if (!std::isfinite(real) || std::abs(real) > 9.0e18)
            return 0;
        return sortMillisFromInteger(qint64(real));
    }
    const QString text = contentText::trimmed(contentText::textForm(*value));
    if (text.isEmpty())
        return 0;
    bool isInteger = false;
    const qint64 integer = text.toLongLong(&isInteger);
    if (isInteger)
        return sortMillisFromInteger(integer);
    const std::optional<qint64> micros = json::parseIsoTimeMicros(text);
    return micros ? *micros / 1000 : 0;
}

qint64 OfflineSnapshotService::rawSortDate(const ordered_json &object)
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

QString OfflineSnapshotService::rawArticleId(const ordered_json &object)
{
    const auto found = object.find("id");
    if (found == object.end() || found->is_null())
        return {};
    return contentText::trimmed(contentText::textForm(*found));
}

bool OfflineSnapshotService::rawArticleHasContent(const ordered_json &object)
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

bool OfflineSnapshotService::isBlankField(const ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() || contentText::isBlank(contentText::textForm(*found));
}

QString OfflineSnapshotService::rawArticleFamily(const ordered_json &object)
{
    // The family comes from the type, categories and tags: the record is built without the body, which can be
    // long and which reading would scan for pictures.
    ordered_json light = ordered_json::object();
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

HomeSnapshotData OfflineSnapshotService::parseHomeSnapshot(const ordered_json &document)
{
    HomeSnapshotData data;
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

QCoro::Task<HomeSnapshotData> OfflineSnapshotService::readHomeSnapshot()
{
    QCoro::Task<std::optional<ordered_json>> loading = loadSnapshotMap(kHomeSnapshotAsset, kHomeSnapshotKey);
    const std::optional<ordered_json> document = co_await std::move(loading);
    if (!document)
        co_return HomeSnapshotData {};
    co_return parseHomeSnapshot(*document);
}

QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::decodeStoredHomePreview()
{
    QCoro::Task<PrefsStore> choosing = prefs();
    const PrefsStore store = co_await std::move(choosing);
    const std::optional<QString> text = store.getString(kHomePreviewKey);
    if (!text || contentText::isBlank(*text))
        co_return std::nullopt;
    ++m_decodeCount;
    QCoro::Task<std::shared_ptr<snapshotCodec::Decoded>> decoding = threadHandOff::run(
        [text = *text] { return std::make_shared<snapshotCodec::Decoded>(snapshotCodec::decodeOffThread(text)); });
    const std::shared_ptr<snapshotCodec::Decoded> decoded = co_await decoding;
    co_return std::move(decoded->document);
}

QCoro::Task<std::optional<ordered_json>> OfflineSnapshotService::decodeStoredFullAsPreview()
{
    QCoro::Task<PrefsStore> choosing = prefs();
    const PrefsStore store = co_await std::move(choosing);
    const std::optional<QString> text = store.getString(kHomeSnapshotKey);
    if (!text || contentText::isBlank(*text))
        co_return std::nullopt;
    ++m_decodeCount;
    QCoro::Task<std::shared_ptr<snapshotCodec::Decoded>> decoding = threadHandOff::run([text = *text] {
        auto decoded = std::make_shared<snapshotCodec::Decoded>(snapshotCodec::decodeOffThread(text));
        if (decoded->document)
            decoded->document = snapshotCodec::homePreviewForm(std::move(*decoded->document));
        return decoded;
    });
    const std::shared_ptr<snapshotCodec::Decoded> decoded = co_await decoding;
    co_return std::move(decoded->document);
}

QCoro::Task<HomeSnapshotData> OfflineSnapshotService::readHomePreview()
{
    try {
        QCoro::Task<std::optional<ordered_json>> preview = decodeStoredHomePreview();
        if (const std::optional<ordered_json> document = co_await std::move(preview))
            co_return parseHomeSnapshot(*document);
    } catch (const std::exception &) {
        // The next source answers instead.
    }
    try {
        QCoro::Task<std::optional<ordered_json>> reduced = decodeStoredFullAsPreview();
        if (const std::optional<ordered_json> document = co_await std::move(reduced))
            co_return parseHomeSnapshot(*document);
    } catch (const std::exception &) {
    }
    QCoro::Task<std::optional<ordered_json>> loading = loadSnapshotMap(kHomePreviewAsset, kHomePreviewKey);
    const std::optional<ordered_json> document = co_await std::move(loading);
    if (!document)
        co_return HomeSnapshotData {};
    co_return parseHomeSnapshot(*document);
}

QCoro::Task<> OfflineSnapshotService::saveHomeSnapshot(HomeSnapshotUpdate update)
{
    QCoro::Task<> step
        = m_homeWriteChain.run<void>([this, update = std::move(update)]() { return runSaveHomeSnapshot(update); });
    co_await std::move(step);
}

ordered_json OfflineSnapshotService::mergeHomeArticles(
    const QSet<QString> &excluded, const ordered_json *stored, const QString &family, const QList<ArticleModel> &given)
{
    const QString familyKey = ArticleModel::normalizeArticleFamilyKey(family);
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
        if (article.articleFamily() != familyKey)
            continue;
        ordered_json object = article.toJson();
        const QString id = rawArticleId(object);
        if (id.isEmpty() || excluded.contains(id) || takenIds.contains(id))
            continue;
        if (const ordered_json *storedEntry = noted.value(id, nullptr)) {
            // A list answer without bodies must not wipe the body an earlier detail fetch stored.
            if (!rawArticleHasContent(object) && rawArticleHasContent(*storedEntry)) {
                for (const char *field :
                    {"contentJson", "ContentJson", "content_json", "content", "Content", "body", "Body"}) {
                    const auto body = storedEntry->find(field);
                    if (body != storedEntry->end() && !body->is_null()) {
                        object["contentJson"] = *body;
                        break;
                    }
                }
            }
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
        if (takenIds.contains(id) || rawArticleFamily(*entry) != familyKey)
            continue;
        takenIds.insert(id);
        taken.push_back(*entry);
    }
    return taken;
}

ordered_json OfflineSnapshotService::evictRawArticlesByIdOrFamily(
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

ordered_json OfflineSnapshotService::limitRawArticlesForPreview(const ordered_json &articles)
{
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

void OfflineSnapshotService::applyHomeLists(ordered_json &document, const HomeSnapshotUpdate &update)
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
        const auto found = document.find(list.field);
        const ordered_json *stored = found == document.end() ? nullptr : &*found;
        if (list.given)
            document[list.field]
                = limitRawArticlesForPreview(mergeHomeArticles(list.excluded, stored, list.family, *list.given));
        else if (!list.excluded.isEmpty())
            document[list.field] = evictRawArticlesByIdOrFamily(list.excluded, stored, list.family);
    }
    if (update.recommendedBookIds)
        document["recommendedBookIds"] = stringList(dedupeStringList(*update.recommendedBookIds));
    if (update.recommendedArticleIds)
        document["recommendedArticleIds"] = stringList(dedupeStringList(*update.recommendedArticleIds));
}

QCoro::Task<> OfflineSnapshotService::runSaveHomeSnapshot(HomeSnapshotUpdate update)
{
    try {
        QCoro::Task<std::optional<ordered_json>> loading = loadSnapshotMap(kHomeSnapshotAsset, kHomeSnapshotKey);
        ordered_json document = (co_await std::move(loading)).value_or(ordered_json::object());
        if (!document.contains("schemaVersion"))
            document["schemaVersion"] = 1;
        document["generatedAt"] = nowIso();
        if (update.banners) {
            ordered_json banners = ordered_json::array();
            for (const BannerItem &banner : *update.banners)
                banners.push_back(banner.toJson());
            document["banners"] = std::move(banners);
        }
        if (update.categories)
            document["categories"] = jsonList(*update.categories);
        if (update.books) {
            const auto stored = document.find("books");
            const auto categories = document.find("categories");
            QCoro::Task<QList<BookModel>> preparing
                = prepareBooksForPreview(parseCategories(categories == document.end() ? nullptr : &*categories),
                    stored == document.end() ? ordered_json() : *stored, *update.books);
            document["books"] = jsonList(co_await std::move(preparing));
        }
        // Merging the article lists walks every stored body: it runs on the worker with the encoding.
        struct Finished {
            std::shared_ptr<const ordered_json> document;
            snapshotCodec::EncodedHome texts;
        };
        QCoro::Task<Finished> finishing = threadHandOff::run([document = std::move(document), update]() mutable {
            applyHomeLists(document, update);
            auto shared = std::make_shared<const ordered_json>(std::move(document));
            return Finished {shared, snapshotCodec::encodeHome(*shared)};
        });
        const Finished finished = co_await finishing;
        const snapshotCodec::EncodedHome &texts = finished.texts;
        const std::shared_ptr<const ordered_json> &shared = finished.document;
        QCoro::Task<PrefsStore> choosing = prefs();
        PrefsStore store = co_await std::move(choosing);
        QCoro::Task<bool> storingFull = store.setString(kHomeSnapshotKey, texts.full);
        if (!co_await std::move(storingFull))
            throw std::runtime_error("the store refused the home snapshot");
        QCoro::Task<bool> storingPreview = store.setString(kHomePreviewKey, texts.preview);
        if (!co_await std::move(storingPreview))
            throw std::runtime_error("the store refused the home preview");
        m_homeSnapshot = {texts.full, shared};
        forgetHomeArticleIndex();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Offline home snapshot save failed: " + QString::fromUtf8(error.what());
    }
}

void OfflineSnapshotService::forgetHomeArticleIndex()
{
    m_homeArticleIndex.reset();
    ++m_homeIndexGeneration;
}

QCoro::Task<OfflineSnapshotService::ArticleIndex> OfflineSnapshotService::loadHomeArticleRawIndex()
{
    if (m_homeArticleIndex)
        co_return ArticleIndex(*m_homeArticleIndex);
    const quint64 generation = m_homeIndexGeneration;
    QCoro::Task<std::optional<ordered_json>> loading = loadSnapshotMap(kHomeSnapshotAsset, kHomeSnapshotKey);
    const std::optional<ordered_json> document = co_await std::move(loading);
    ArticleIndex index;
    if (document) {
        for (const char *field : kHomeArticleFields) {
            const auto list = document->find(field);
            if (list == document->end() || !list->is_array())
                continue;
            for (const ordered_json &element : *list) {
                if (!element.is_object())
                    continue;
                const QString id = rawArticleId(element);
                if (id.isEmpty())
                    continue;
                const auto found = index.find(id);
                if (found == index.end())
                    index.insert(id, element);
                else if (rawArticleHasContent(element) && !rawArticleHasContent(*found))
                    *found = element;
            }
        }
    }
    // A save or a seed during the load made this index stale: answer it, but do not keep it.
    if (generation == m_homeIndexGeneration)
        m_homeArticleIndex = index;
    co_return index;
}

QCoro::Task<std::optional<ArticleModel>> OfflineSnapshotService::findHomeArticleById(QString articleId)
{
    try {
        const QString id = contentText::trimmed(articleId);
        if (id.isEmpty())
            co_return std::nullopt;
        QCoro::Task<ArticleIndex> indexing = loadHomeArticleRawIndex();
        const ArticleIndex index = co_await std::move(indexing);
        const auto found = index.constFind(id);
        if (found == index.constEnd())
            co_return std::nullopt;
        co_return ArticleModel::fromJson(*found);
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

QCoro::Task<> OfflineSnapshotService::warmHomeArticleIndex()
{
    try {
        QCoro::Task<ArticleIndex> indexing = loadHomeArticleRawIndex();
        co_await std::move(indexing);
    } catch (const std::exception &) {
    }
}
