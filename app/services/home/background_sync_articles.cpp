/*
 * Loads and filters the article and banner lists for a snapshot. An article list comes from two
 * requests made one after the other, a targeted one and one for recent articles; tryFetchArticles
 * puts a time limit on each and turns a failure into nullopt. The recent articles are filtered by
 * family or author category, merged with the targeted ones and cut to length. An article list is
 * missing only when both requests failed.
 */
#include "app/services/home/background_sync_articles.h"

#include "app/services/home/background_sync_sources.h"
#include "app/services/home/home_article_lists.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"

#include <QDebug>

namespace backgroundSyncArticles {

namespace {

// Holds the services until the fetch has ended: a fetch past its limit runs on after the sync has let go of them.
QCoro::Task<QList<ArticleModel>> fetchKeepingServices(
    std::shared_ptr<BackgroundSyncServices> services, QCoro::Task<QList<ArticleModel>> fetch)
{
    QList<ArticleModel> articles = co_await std::move(fetch);
    // Reached only when the fetch has finished; if it throws, the end of this coroutine releases
    // the share instead.
    services.reset();
    co_return articles;
}

bool isCategoryTokenChar(QChar c)
{
    static const QString kazakhLetters = QStringLiteral("ёәіңғүұқөһ");
    const char16_t unit = c.unicode();
    // In Unicode ё lies outside the range from а to я, as do the Kazakh letters, so these are
    // looked up in the list. Capitals are not accepted: the text must already be in lower case.
    return (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') || (unit >= u'а' && unit <= u'я')
        || kazakhLetters.contains(c);
}

QList<ArticleModel> firstSnapshotArticles(QList<ArticleModel> articles, int count)
{
    if (articles.size() > count)
        articles.resize(count);
    return articles;
}

} // namespace

QCoro::Task<std::optional<QList<ArticleModel>>> tryFetchArticles(
    Clock &clock, std::shared_ptr<BackgroundSyncServices> services, QCoro::Task<QList<ArticleModel>> fetch)
{
    try {
        QCoro::Task<QList<ArticleModel>> kept = fetchKeepingServices(std::move(services), std::move(fetch));
        QCoro::Task<QList<ArticleModel>> limited = withinTimeLimit(clock, kFetchLimit, std::move(kept));
        QList<ArticleModel> articles = co_await std::move(limited);
        homeArticleLists::sortArticlesByDate(articles);
        // An empty list is a success and stays distinct from nullopt, which stands for a failed
        // request.
        co_return articles;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Background sync article fetch failed:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<ArticleModel>>> loadFamilyArticlesForSnapshot(
    Clock &clock, std::shared_ptr<BackgroundSyncServices> services, QString family)
{
    // services is copied, not moved: the same call also uses it to start the fetch, and C++ does
    // not fix the order in which arguments are evaluated.
    QCoro::Task<std::optional<QList<ArticleModel>>> typedFetch
        = tryFetchArticles(clock, services, services->fetchArticlesByType(family));
    const std::optional<QList<ArticleModel>> typed = co_await std::move(typedFetch);
    QCoro::Task<std::optional<QList<ArticleModel>>> recentFetch
        = tryFetchArticles(clock, services, services->fetchArticles(kRecentTake, {}));
    const std::optional<QList<ArticleModel>> recent = co_await std::move(recentFetch);
    if (!typed && !recent)
        co_return std::nullopt;
    const QList<ArticleModel> familyPart = recent ? filterArticlesByFamily(*recent, family) : QList<ArticleModel>();
    // The cut comes after the merge, so the size limit holds for the two sources together.
    co_return firstSnapshotArticles(
        homeArticleLists::mergeArticleLists(typed.value_or(QList<ArticleModel>()), familyPart), kSnapshotListSize);
}

QCoro::Task<std::optional<QList<ArticleModel>>> loadAuthorArticlesForSnapshot(
    Clock &clock, std::shared_ptr<BackgroundSyncServices> services)
{
    ArticleListQuery slugQuery;
    slugQuery.categorySlug = kAuthorCategorySlug;
    QCoro::Task<std::optional<QList<ArticleModel>>> sluggedFetch
        = tryFetchArticles(clock, services, services->fetchArticles(kSluggedTake, slugQuery));
    const std::optional<QList<ArticleModel>> slugged = co_await std::move(sluggedFetch);
    QCoro::Task<std::optional<QList<ArticleModel>>> recentFetch
        = tryFetchArticles(clock, services, services->fetchArticles(kRecentTake, {}));
    const std::optional<QList<ArticleModel>> recent = co_await std::move(recentFetch);
    if (!slugged && !recent)
        co_return std::nullopt;
    // The recent articles are judged by their category names and slugs, so one that is filed under
    // another spelling than the queried slug can still be found.
    const QList<ArticleModel> authorPart = recent ? filterAuthorCategoryArticles(*recent) : QList<ArticleModel>();
    co_return firstSnapshotArticles(
        homeArticleLists::mergeArticleLists(slugged.value_or(QList<ArticleModel>()), authorPart), kSnapshotListSize);
}

QCoro::Task<std::optional<QList<BannerItem>>> loadBannersForSnapshot(std::shared_ptr<BackgroundSyncServices> services)
{
    QCoro::Task<std::optional<QList<BannerItem>>> fetching = services->fetchActiveSliders();
    const std::optional<QList<BannerItem>> banners = co_await std::move(fetching);
    // A missing answer is passed on as nullopt, while an empty list of banners goes on and stays
    // empty.
    if (!banners)
        co_return std::nullopt;
    co_return recolourBanners(*banners);
}

QList<BannerItem> recolourBanners(const QList<BannerItem> &banners)
{
    QList<BannerItem> coloured;
    coloured.reserve(banners.size());
    // The colour depends on the position alone: in a palette of five the sixth banner, index 5,
    // gets the first colour again. The palette must not be empty, as its size is the divisor.
    for (qsizetype index = 0; index < banners.size(); ++index)
        coloured.append(banners[index].copyWith({.color = kBannerPalette[index % kBannerPalette.size()]}));
    return coloured;
}

QList<ArticleModel> filterArticlesByFamily(const QList<ArticleModel> &articles, const QString &family)
{
    const QString key = ArticleModel::normalizeArticleFamilyKey(family);
    QList<ArticleModel> kept;
    for (const ArticleModel &article : articles) {
        if (article.belongsToArticleFamily(key))
            kept.append(article);
    }
    return kept;
}

QList<ArticleModel> filterAuthorCategoryArticles(const QList<ArticleModel> &articles)
{
    QList<ArticleModel> kept;
    for (const ArticleModel &article : articles) {
        // An absent name or slug becomes an empty token, which looksLikeAuthorCategoryToken
        // refuses.
        QStringList tokens {article.categoryName.value_or(QString())};
        for (const ArticleCategorySlimModel &category : article.categories)
            tokens << category.slug.value_or(QString()) << category.name;
        for (const QString &token : std::as_const(tokens)) {
            if (looksLikeAuthorCategoryToken(normalizeArticleCategoryToken(token))) {
                kept.append(article);
                // One matching token is enough; going on could add the same article twice.
                break;
            }
        }
    }
    return kept;
}

QString normalizeArticleCategoryToken(const QString &text)
{
    const QString lowered = text.trimmed().toLower();
    QString token;
    token.reserve(lowered.size());
    // "Кітап / Автор!" arrives here as "кітап / автор!", leaves the loop as "кітап-автор-" and is
    // returned as "кітап-автор".
    for (const QChar c : lowered) {
        if (isCategoryTokenChar(c))
            token.append(c);
        else if (!token.endsWith(u'-'))
            token.append(u'-'); // a run of other characters, and any "-" next to it, is one "-"
    }
    // A text without a single accepted character is just "-" at this point and ends up empty.
    if (token.startsWith(u'-'))
        token.remove(0, 1);
    if (token.endsWith(u'-'))
        token.chop(1);
    return token;
}

bool looksLikeAuthorCategoryToken(const QString &token)
{
    if (token.isEmpty())
        return false;
    if (token == kAuthorCategorySlug)
        return true;
    // Both words are needed, in either order: "authors-book" passes this test and "author-book"
    // does not.
    if (token.contains(u"authors") && token.contains(u"book"))
        return true;
    // Substrings are enough, so a longer form such as "авторлар" matches too. The second word is
    // accepted with the Kazakh і or with и.
    return token.contains(u"автор") && (token.contains(u"кітап") || token.contains(u"китап"));
}

} // namespace backgroundSyncArticles
