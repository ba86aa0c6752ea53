/*
 * Infers an article's family by testing its tokens against fixed word sets. resolveArticleFamily
 * asks the categories first, then the type, then the tags, and compares tokens exactly as given,
 * so its callers must pass them in canonical form. normalizeFamilyKey does the same job for one
 * free text, which it splits into tokens itself, and has simpler precedence rules. Both end at the
 * general family when no word matches.
 */
#include "app/models/articles/article_families.h"

#include "app/models/articles/article_model.h"
#include "app/models/articles/article_tag_tokens.h"
#include "app/models/segments/segment_tag_utils.h"

namespace ArticleFamilies {

// The words go through the tag normaliser so that they match tokens normalised the same way.
// Spellings that normalise alike collapse into one entry, and empty results are dropped so that an
// empty token cannot match.
QSet<QString> buildNormalizedTokenSet(std::initializer_list<const char16_t *> words)
{
    QSet<QString> set;
    for (const char16_t *word : words) {
        const QString token = SegmentTagUtils::normalizeTagToken(QString::fromUtf16(word));
        if (!token.isEmpty())
            set.insert(token);
    }
    return set;
}

const QSet<QString> &generalArticleFamilyTokens()
{
    // Built once on the first call, which is thread-safe for a local static. The returned
    // reference stays valid for later callers.
    static const QSet<QString> set = buildNormalizedTokenSet({u"GENERAL", u"AUTHOR", u"AUTHORS", u"MAQALA",
        u"MAQALALAR", u"МАҚАЛА", u"МАҚАЛАЛАР", u"IDEA", u"IDEAS", u"ИДЕЯ", u"ИДЕИЯ", u"ИДЕЯЛАР", u"ИДЕИЯЛАР",
        u"AUTHOR_AND_BOOKS", u"AUTHOR_BOOKS", u"AUTHORS_AND_BOOKS", u"AUTHORS_BOOKS", u"AUTHOR_AND_IDEAS",
        u"AUTHOR_IDEAS", u"AUTHORS_AND_IDEAS", u"AUTHORS_IDEAS", u"АВТОР", u"АВТОРЛАР", u"АВТОР_МЕН_КІТАПТАР",
        u"АВТОР_МЕН_КИТАПТАР", u"АВТОРЛАР_МЕН_КІТАПТАР", u"АВТОРЛАР_МЕН_КИТАПТАР", u"АВТОР_МЕН_ИДЕЯ",
        u"АВТОР_МЕН_ИДЕИЯ", u"АВТОР_МЕН_ИДЕЯЛАР", u"АВТОР_МЕН_ИДЕИЯЛАР", u"АВТОРЛАР_МЕН_ИДЕЯ", u"АВТОРЛАР_МЕН_ИДЕИЯ",
        u"АВТОРЛАР_МЕН_ИДЕЯЛАР", u"АВТОРЛАР_МЕН_ИДЕИЯЛАР"});
    return set;
}

const QSet<QString> &storyArticleFamilyTokens()
{
    static const QSet<QString> set = buildNormalizedTokenSet({u"STORY", u"STORIES", u"NARRATIVE", u"ANGIME",
        u"ANGIMELER", u"ӘҢГІМЕ", u"ӘҢГІМЕЛЕР", u"АНГИМЕ", u"АНГИМЕЛЕР", u"ХИКАЯ", u"ХИКАЯТ", u"ХИКАЯЛАР"});
    return set;
}

const QSet<QString> &strictCurrentAffairsArticleFamilyTokens()
{
    // NEWS alone is left to the weak set below, which is consulted when the stronger words have
    // decided nothing.
    static const QSet<QString> set = buildNormalizedTokenSet({u"CURRENT_AFFAIRS", u"CURRENTAFFAIRS", u"CURRENT_AFFAIR",
        u"CURRENT", u"AGYMDAGY_ISTER", u"АҒЫМДАҒЫ_ІСТЕР", u"АҒЫМДАҒЫ_ІС", u"NEWS_AND_CURRENT_AFFAIRS"});
    return set;
}

const QSet<QString> &weakCurrentAffairsArticleFamilyTokens()
{
    static const QSet<QString> set = buildNormalizedTokenSet({u"NEWS"});
    return set;
}

const QSet<QString> &genericArticleTypeTokens()
{
    static const QSet<QString> set = buildNormalizedTokenSet({u"ARTICLE", u"POST", u"CONTENT", u"NEWS"});
    return set;
}

// Compared with the normalised tags as they are.
const QSet<QString> &specialArticleTokens()
{
    static const QSet<QString> set {QStringLiteral("SPECIAL"), QStringLiteral("FEATURED"), QStringLiteral("STORY"),
        QStringLiteral("FACT"), QStringLiteral("IMPORTANT"), QStringLiteral("EDITOR_PICK"), QStringLiteral("TOP"),
        QStringLiteral("RECOMMENDED")};
    return set;
}

// An exact, case-sensitive match; an empty token list gives false.
bool containsAnyToken(const QStringList &tokens, const QSet<QString> &set)
{
    for (const QString &token : tokens) {
        if (set.contains(token))
            return true;
    }
    return false;
}

bool hasStoryFamilySignal(const QStringList &tokens)
{
    return containsAnyToken(tokens, storyArticleFamilyTokens());
}

bool hasGeneralFamilySignal(const QStringList &tokens)
{
    return containsAnyToken(tokens, generalArticleFamilyTokens());
}

bool hasStrictCurrentAffairsFamilySignal(const QStringList &tokens)
{
    return containsAnyToken(tokens, strictCurrentAffairsArticleFamilyTokens());
}

bool hasWeakCurrentAffairsFamilySignal(const QStringList &tokens)
{
    return containsAnyToken(tokens, weakCurrentAffairsArticleFamilyTokens());
}

std::optional<QString> resolveConflictWithinSource(const QStringList &tokens)
{
    const bool general = hasGeneralFamilySignal(tokens);
    const bool currentAffairs = hasStrictCurrentAffairsFamilySignal(tokens);
    // Equal means both families or neither, and then this source cannot decide. Story words play
    // no part here.
    if (general == currentAffairs)
        return std::nullopt;
    return general ? ArticleModel::kGeneralFamily : ArticleModel::kCurrentAffairsFamily;
}

QString resolveArticleFamily(
    const QStringList &categoryTokens, const QStringList &tagTokens, const QStringList &typeTokens)
{
    struct Signals {
        bool story, general, currentAffairs;
        int count() const { return int(story) + int(general) + int(currentAffairs); }
        bool any() const { return count() > 0; }
        // Meaningful when count() is 1: it tests story and general and takes current affairs for
        // granted, so with no signal at all it would still name current affairs.
        QString single() const
        {
            return story  ? ArticleModel::kStoryFamily
                : general ? ArticleModel::kGeneralFamily
                          : ArticleModel::kCurrentAffairsFamily;
        }
    };
    auto signalsOf = [](const QStringList &tokens) {
        return Signals {
            hasStoryFamilySignal(tokens), hasGeneralFamilySignal(tokens), hasStrictCurrentAffairsFamilySignal(tokens)};
    };
    // Categories that point to exactly one family settle the matter, whatever the type and tags
    // say.
    const Signals categories = signalsOf(categoryTokens);
    if (categories.count() == 1)
        return categories.single();
    // Reached when the categories are silent or mixed. Categories with story and general words and
    // a type with just a general word give general.
    const Signals type = signalsOf(typeTokens);
    if (type.count() == 1)
        return type.single();
    // From here categories and type are each silent or mixed, and a story word in either mix wins:
    // story and general categories with a silent type give story.
    if (categories.story || type.story)
        return ArticleModel::kStoryFamily;
    const Signals tags = signalsOf(tagTokens);
    // Story tags count only while categories and type are silent.
    if (!categories.any() && !type.any() && tags.story)
        return ArticleModel::kStoryFamily;

    // With story ruled out, categories and type each hold both remaining families or neither, so
    // the tags are pooled in to add or tip a signal.
    const bool general = categories.general || type.general || tags.general;
    const bool currentAffairs = categories.currentAffairs || type.currentAffairs || tags.currentAffairs;
    if (general && !currentAffairs)
        return ArticleModel::kGeneralFamily;
    if (currentAffairs && !general)
        return ArticleModel::kCurrentAffairsFamily;
    if (general && currentAffairs) {
        // The first source that names one side alone breaks the tie. Categories with both families
        // and tags with just a general word give general.
        for (const QStringList *source : {&categoryTokens, &typeTokens, &tagTokens}) {
            if (std::optional<QString> resolved = resolveConflictWithinSource(*source))
                return *resolved;
        }
        // No source is one-sided, so current affairs wins the tie.
        return ArticleModel::kCurrentAffairsFamily;
    }
    // NEWS counts here because no stronger word was found in any source.
    if (hasWeakCurrentAffairsFamilySignal(categoryTokens) || hasWeakCurrentAffairsFamilySignal(typeTokens)
        || hasWeakCurrentAffairsFamilySignal(tagTokens))
        return ArticleModel::kCurrentAffairsFamily;
    return ArticleModel::kGeneralFamily;
}

QString normalizeFamilyKey(const QString &text)
{
    const QStringList tokens = ArticleTagTokens::collectUniqueTokens({text});
    if (tokens.isEmpty())
        return ArticleModel::kGeneralFamily;
    // Story beats the other families here, and a strict current affairs word beats a general one
    // without the tie-breaking of resolveArticleFamily.
    if (hasStoryFamilySignal(tokens))
        return ArticleModel::kStoryFamily;
    if (hasStrictCurrentAffairsFamilySignal(tokens))
        return ArticleModel::kCurrentAffairsFamily;
    // A general word outweighs the weak one: the tokens AUTHOR and NEWS give general, NEWS alone
    // gives current affairs.
    if (!hasGeneralFamilySignal(tokens) && hasWeakCurrentAffairsFamilySignal(tokens))
        return ArticleModel::kCurrentAffairsFamily;
    return ArticleModel::kGeneralFamily;
}

} // namespace ArticleFamilies
