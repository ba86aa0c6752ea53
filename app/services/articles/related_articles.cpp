/*
 * Finds related articles for the open one and reports progress and results through a callback.
 * load resets the state and starts search, which tries its sources one after another: an exception
 * moves it to the next, while an answer, even an empty one, ends it in apply. select scores and
 * sorts candidates, and merge puts them behind the recommended ones. The state lives in a shared
 * block that the running search also holds, so a search can outlast its owner; before it writes,
 * it checks that the owner is alive and the article unchanged.
 */
#include "app/services/articles/related_articles.h"

#include "app/services/articles/article_reader_link_texts.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/utils/json/json.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <QSet>
#include <algorithm>

// Held by the owner and by each running search. articleId in state names the article whose answers
// are accepted, and alive says whether anyone is left to show them.
struct RelatedArticles::Shared {
    Sources sources;
    std::function<void()> onChanged;
    RelatedArticlesState state;
    bool alive = true;

    void changed() const
    {
        if (onChanged)
            onChanged();
    }
};

namespace {

struct ScoredCandidate {
    ArticleModel article;
    qint64 dateMicros = 0;
    int score = 0;
};

// The first time the record carries, publication first; the start of 1970 when it is missing or unreadable.
qint64 relatedDateMicros(const ArticleModel &article)
{
    // Only a missing field passes the turn on: an unreadable publication time ends as 0, so the
    // article sorts behind dated ones of equal score.
    const std::optional<QString> &text
        = article.publishedAt ? article.publishedAt : (article.createdAt ? article.createdAt : article.updatedAt);
    if (!text)
        return 0;
    return json::parseIsoTimeMicros(*text).value_or(0);
}

QString upperTrimmed(const std::optional<QString> &text)
{
    return contentText::trimmed(text.value_or(QString())).toUpper();
}

} // namespace

RelatedArticles::RelatedArticles(Sources sources, std::function<void()> onChanged)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->sources = std::move(sources);
    m_shared->onChanged = std::move(onChanged);
}

RelatedArticles::~RelatedArticles()
{
    // A suspended search still holds the block: the flag makes it drop its answer, and clearing
    // the callback means nothing can call into the departed owner.
    m_shared->alive = false;
    m_shared->onChanged = {};
}

const RelatedArticlesState &RelatedArticles::state() const
{
    return m_shared->state;
}

QCoro::Task<> RelatedArticles::load(ArticleModel article)
{
    const QString id = contentText::trimmed(article.id);
    if (id.isEmpty())
        co_return;
    const std::shared_ptr<Shared> shared = m_shared;
    // Writing the new id before the search starts makes the answer to a previous article fail the
    // check in apply.
    shared->state = RelatedArticlesState {.isLoading = true, .articles = {}, .message = std::nullopt, .articleId = id};
    shared->changed();
    QCoro::Task<> searching = search(shared, std::move(article), id);
    co_await std::move(searching);
}

// Tries three ways in turn. Each try block returns after apply, so the next is reached only
// through an exception; when the last one throws too, the tail sets the failure message itself.
// The arguments come by value, since the coroutine may run on after the caller's variables are
// gone.
QCoro::Task<> RelatedArticles::search(std::shared_ptr<Shared> shared, ArticleModel article, QString id)
{
    const Sources sources = shared->sources; // the owner may go while a way waits
    try {
        QCoro::Task<QList<ArticleModel>> recommending = sources.nextToRead(id);
        const QList<ArticleModel> recommended = filterToSameFamily(article, co_await std::move(recommending));
        QList<ArticleModel> related = recommended;
        // Three recommendations need no topping up: the list is not fetched and merge is skipped,
        // so the length then rests on nextToRead's own limit of three.
        if (recommended.size() < kMaxRelated) {
            QCoro::Task<QList<ArticleModel>> listing = sources.articles(kListTake);
            const QList<ArticleModel> listed = co_await std::move(listing);
            related = merge(id, select(article, listed), recommended);
        }
        // The sources answered here, so an empty result is reported as none found; the later ways
        // follow a failure and report an empty result as a failed load.
        apply(*shared, id, std::move(related), Failure::NoneFound);
        co_return;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Related articles: the recommendations failed:" << error.what();
    }
    try {
        QCoro::Task<QList<ArticleModel>> listing = sources.articles(kListTake);
        const QList<ArticleModel> listed = co_await std::move(listing);
        apply(*shared, id, select(article, listed), Failure::LoadFailed);
        co_return;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Related articles: the article list failed:" << error.what();
    }
    try {
        QCoro::Task<> interests = sources.loadInterests();
        co_await std::move(interests);
        QCoro::Task<HomeSnapshotData> reading = sources.homePreview();
        const HomeSnapshotData preview = co_await std::move(reading);
        const QList<ArticleModel> offline = preview.allArticles();
        // Calling an empty std::function would throw, so without this source the articles go on
        // with no preferred ids.
        const QStringList preferred = sources.preferredIds ? sources.preferredIds(offline) : QStringList();
        // select sorts again, but stably: this ranking decides only between candidates equal in
        // score, date and views.
        const QList<ArticleModel> ranked = RecommendationService::rankArticlesByRecommendationIds(offline, preferred);
        apply(*shared, id, select(article, ranked), Failure::LoadFailed);
        co_return;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Related articles: the offline preview failed:" << error.what();
    }
    // The check of apply, repeated since this path writes the state itself; the list is still
    // empty from load.
    if (!shared->alive || shared->state.articleId != id)
        co_return;
    shared->state.isLoading = false;
    shared->state.message = ArticleReaderLinkTexts::relatedLoadFailed;
    shared->changed();
}

void RelatedArticles::apply(Shared &shared, const QString &id, QList<ArticleModel> articles, Failure emptyMessage)
{
    if (!shared.alive || shared.state.articleId != id)
        return; // a newer article owns the section, or the reader closed
    shared.state.isLoading = false;
    shared.state.message = std::nullopt;
    if (articles.isEmpty()) {
        shared.state.message = emptyMessage == Failure::NoneFound ? ArticleReaderLinkTexts::relatedNoneFound
                                                                  : ArticleReaderLinkTexts::relatedLoadFailed;
    }
    shared.state.articles = std::move(articles);
    shared.changed();
}

QList<ArticleModel> RelatedArticles::filterToSameFamily(
    const ArticleModel &article, const QList<ArticleModel> &articles)
{
    QList<ArticleModel> same;
    for (const ArticleModel &candidate : articles) {
        if (article.isSameArticleFamily(candidate))
            same.append(candidate);
    }
    return same;
}

QList<ArticleModel> RelatedArticles::select(const ArticleModel &article, const QList<ArticleModel> &candidates)
{
    const QString openId = contentText::trimmed(article.id);
    const QString family = article.articleFamily();
    QList<ScoredCandidate> scored;
    for (const ArticleModel &candidate : candidates) {
        const QString id = contentText::trimmed(candidate.id);
        if (id.isEmpty() || id == openId || !candidate.isActive || candidate.articleFamily() != family)
            continue;
        scored.append({candidate, relatedDateMicros(candidate), similarity(article, candidate)});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const ScoredCandidate &a, const ScoredCandidate &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.dateMicros != b.dateMicros)
            return a.dateMicros > b.dateMicros;
        return a.article.viewCount > b.article.viewCount;
    });
    QList<ArticleModel> picked;
    QSet<QString> taken;
    // Candidates that share something come first; the others only fill what is left.
    for (const bool sharing : {true, false}) {
        for (const ScoredCandidate &candidate : std::as_const(scored)) {
            if (picked.size() >= kMaxRelated)
                return picked;
            if ((candidate.score > 0) != sharing)
                continue;
            const QString id = contentText::trimmed(candidate.article.id);
            if (taken.contains(id))
                continue;
            taken.insert(id);
            picked.append(candidate.article);
        }
    }
    return picked;
}

// Recommended A and selected A, B, C give A, B, C: the repeat is skipped and the selected ones
// fill up to three. The open article's id is in seen from the start, so it is never taken.
QList<ArticleModel> RelatedArticles::merge(
    const QString &articleId, const QList<ArticleModel> &selected, const QList<ArticleModel> &recommended)
{
    QList<ArticleModel> merged;
    QSet<QString> seen {contentText::trimmed(articleId)};
    const auto take = [&merged, &seen](const QList<ArticleModel> &articles) {
        for (const ArticleModel &article : articles) {
            if (merged.size() >= kMaxRelated)
                return;
            const QString id = contentText::trimmed(article.id);
            if (id.isEmpty() || seen.contains(id))
                continue;
            seen.insert(id);
            merged.append(article);
        }
    };
    take(recommended);
    take(selected);
    return merged;
}

// A sum of weighted matches. For example, an equal category (14), two shared tags (2 × 3) and an
// equal special flag (1) make 21. The flag counts when both are special and also when neither is.
int RelatedArticles::similarity(const ArticleModel &article, const ArticleModel &candidate)
{
    int score = 0;
    const QString category = upperTrimmed(article.categoryId);
    if (!category.isEmpty() && category == upperTrimmed(candidate.categoryId))
        score += 14;
    score += 10 * countSharedTokens(article.normalizedCategories(), candidate.normalizedCategories());
    const QString type = upperTrimmed(article.articleType);
    if (!type.isEmpty() && type == upperTrimmed(candidate.articleType))
        score += 8;
    score += 7 * countSharedTokens(article.normalizedTypes(), candidate.normalizedTypes());
    score += 3 * countSharedTokens(article.normalizedTags(), candidate.normalizedTags());
    if (article.isSpecialArticle() == candidate.isSpecialArticle())
        score += 1;
    return score;
}

// Counts the entries of second that occur in first, so a word repeated in second counts each time:
// {a, b} against {a, a, c} gives 2.
int RelatedArticles::countSharedTokens(const QStringList &first, const QStringList &second)
{
    if (first.isEmpty() || second.isEmpty())
        return 0;
    return int(std::count_if(
        second.cbegin(), second.cend(), [&first](const QString &token) { return first.contains(token); }));
}

QString RelatedArticles::meta(const ArticleModel &article)
{
    QStringList parts;
    for (const std::optional<QString> &part : {article.categoryName, article.articleType}) {
        const QString text = contentText::trimmed(part.value_or(QString()));
        if (!text.isEmpty())
            parts.append(text);
    }
    if (parts.isEmpty())
        parts = article.normalizedTags().mid(0, 2);
    return parts.join(ArticleReaderLinkTexts::metaSeparator);
}
