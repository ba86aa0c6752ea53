/*
 * Matches and ranks texts against a query in two scripts at once. A text becomes up to two
 * normalized variants, its own form and its kz2zaze conversion, and the query is cut into one
 * token list per variant. Matching asks whether all tokens of one query form occur in one text
 * variant; ranking then compares the whole phrase with title and secondary texts. Documents bring
 * their variants ready made, while loose values are built on each call. The cache is unlocked
 * state shared by the process, so calls using it must stay on the UI thread.
 */
#include "app/services/home/search_text_matcher.h"

#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/home/search_text_document.h"

#include <QHash>

namespace {

// The 41 characters that separate words in a search: ASCII punctuation, Arabic punctuation, brackets, quotes.
bool isSearchSeparator(char16_t c)
{
    switch (c) {
    case u'-':
    case u'_':
    case u'/':
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'!':
    case u'?':
    case u'\u060C':
    case u'\u061B':
    case u'\u061F':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'"':
    case u'\'':
    case u'\u00AB':
    case u'\u00BB':
    case u'\u201C':
    case u'\u201D':
    case u'\u2018':
    case u'\u2019':
    case u'`':
    case u'~':
    case u'@':
    case u'#':
    case u'$':
    case u'%':
    case u'^':
    case u'&':
    case u'*':
    case u'+':
    case u'=':
    case u'<':
    case u'>':
    case u'|':
    case u'\\':
        return true;
    default:
        return false;
    }
}

// White space as regular expressions of the interface's language read it: includes the no-break spaces and BOM.
bool isSearchWhiteSpace(char16_t c)
{
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
    case u'\uFEFF':
        return true;
    default:
        // The run of typographic spaces from U+2000 to U+200A, the only contiguous block and so
        // tested as a range.
        return c >= u'\u2000' && c <= u'\u200A';
    }
}

bool isTrimmedSpace(QChar c)
{
    // QChar::isSpace does not count U+FEFF as a space, so it is tested separately.
    return c.isSpace() || c.unicode() == u'\uFEFF';
}

QString trimSearchText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmedSpace(text.at(end - 1)))
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

// The process's variant cache; the UI thread is its only user.
QHash<QString, QStringList> &variantCache()
{
    static QHash<QString, QStringList> cache;
    return cache;
}

// Tokens are found as substrings in any order, so "art" is found in "smart". An empty token list
// would pass for every text, which is why tokenizeVariants drops such lists.
bool containsAllTokens(const QString &variant, const QStringList &tokens)
{
    for (const QString &token : tokens)
        if (!variant.contains(token))
            return false;
    return true;
}

// An empty phrase would pass the prefix and substring tests on any variant; phrases come from
// non-empty token lists, so that does not arise.
bool anyVariant(const QStringList &variants, const QString &phrase, bool (*test)(const QString &, const QString &))
{
    for (const QString &variant : variants)
        if (test(variant, phrase))
            return true;
    return false;
}

bool variantEquals(const QString &variant, const QString &phrase)
{
    return variant == phrase;
}

bool variantStartsWith(const QString &variant, const QString &phrase)
{
    return variant.startsWith(phrase);
}

bool variantContains(const QString &variant, const QString &phrase)
{
    return variant.contains(phrase);
}

} // namespace

SearchTextMatcher::SearchTextMatcher(const QString &query)
    : m_tokenVariants(tokenizeVariants(query))
{
}

QString SearchTextMatcher::normalize(const QString &text)
{
    // Trimming comes before separators are replaced, so "Foo -- Bar" gives "foo bar", but "(Foo)"
    // gives "foo" with a space on each side. The tokenizer skips the empty parts such edge spaces
    // cause.
    const QString lower = trimSearchText(text).toLower();
    QString result;
    result.reserve(lower.size());
    bool inGap = false;
    // A run of separators becomes one space and a run of white space one space, so any mixed run is one space.
    for (const QChar c : lower) {
        if (isSearchSeparator(c.unicode()) || isSearchWhiteSpace(c.unicode())) {
            if (!inGap)
                result.append(u' ');
            inGap = true;
        } else {
            result.append(c);
            inGap = false;
        }
    }
    return result;
}

QStringList SearchTextMatcher::buildVariants(const QString &text, VariantCache cache)
{
    const QString trimmed = trimSearchText(text);
    if (trimmed.isEmpty())
        return {};
    // The key is the trimmed text before normalizing, so "Foo" and "foo" take separate entries.
    if (cache == VariantCache::Use) {
        const auto found = variantCache().constFind(trimmed);
        if (found != variantCache().cend())
            return *found;
    }
    QStringList variants;
    const QString cyrillic = normalize(trimmed);
    if (!cyrillic.isEmpty())
        variants.append(cyrillic);
    // The converter gets the trimmed original, with its case and punctuation still in place;
    // normalizing follows the conversion.
    const QString zaze = normalize(Kz2ZazeService::kz2zaze(trimmed));
    // Text that the conversion leaves the same after normalizing is kept once, which saves
    // comparing it twice.
    if (!zaze.isEmpty() && zaze != cyrillic)
        variants.append(zaze);
    if (cache == VariantCache::Use) {
        // The whole cache is dropped rather than single entries. The test runs before the insert,
        // so the size can reach kVariantCacheLimit + 1. Lists returned earlier are separate values
        // and stay valid.
        if (variantCache().size() > kVariantCacheLimit)
            variantCache().clear();
        variantCache().insert(trimmed, variants);
    }
    return variants;
}

QList<QStringList> SearchTextMatcher::tokenizeVariants(const QString &text)
{
    QList<QStringList> tokenVariants;
    for (const QString &variant : buildVariants(text)) {
        QStringList tokens = variant.split(u' ', Qt::SkipEmptyParts);
        // Text made only of separators, such as "!!!", normalizes to a single space and yields no
        // tokens. Left out here, it matches nothing instead of everything.
        if (!tokens.isEmpty())
            tokenVariants.append(std::move(tokens));
    }
    return tokenVariants;
}

QString SearchTextMatcher::joinSearchValues(const QList<std::optional<QString>> &values)
{
    QStringList present;
    // Blank values are left out, and the rest go in untrimmed because normalize collapses the
    // extra spaces later.
    for (const std::optional<QString> &value : values)
        if (value && !trimSearchText(*value).isEmpty())
            present.append(*value);
    return present.join(u' ');
}

bool SearchTextMatcher::matchesVariants(const QStringList &variants) const
{
    // One query form has to be found completely within one variant; tokens are not gathered across
    // forms or scripts. With no query tokens the result is false.
    for (const QStringList &tokens : m_tokenVariants)
        for (const QString &variant : variants)
            if (containsAllTokens(variant, tokens))
                return true;
    return false;
}

const QStringList &SearchTextMatcher::queryPhrases() const
{
    // Built on the first ranking and kept, so searches that only match never pay for it. That
    // first call writes to the matcher despite being const, so one matcher must not be ranked from
    // two threads at once.
    if (!m_queryPhrases) {
        QStringList phrases;
        for (const QStringList &tokens : m_tokenVariants)
            phrases.append(tokens.join(u' '));
        m_queryPhrases = std::move(phrases);
    }
    return *m_queryPhrases;
}

int SearchTextMatcher::rankVariants(
    const QStringList &title, const QStringList &secondary, const QStringList &titleAndSecondary) const
{
    // Lower is better, and 6 means the phrase occurs nowhere as a whole. For "war peace", the
    // title "war and peace" contains both tokens but not the phrase, so it stays at 6 unless
    // another text has it. Title "war" with secondary "peace" gets 5, since the phrase appears
    // only where the two are joined.
    int rank = 6;
    for (const QString &phrase : queryPhrases()) {
        if (anyVariant(title, phrase, variantEquals))
            return 0;
        int level = 6;
        if (anyVariant(title, phrase, variantStartsWith))
            level = 1;
        else if (anyVariant(title, phrase, variantContains))
            level = 2;
        else if (anyVariant(secondary, phrase, variantStartsWith))
            level = 3;
        else if (anyVariant(secondary, phrase, variantContains))
            level = 4;
        else if (anyVariant(titleAndSecondary, phrase, variantContains))
            level = 5;
        // The better of the query's forms counts; only an exact title match ends the loop early,
        // as nothing can beat 0.
        rank = std::min(rank, level);
    }
    return rank;
}

bool SearchTextMatcher::matches(const QList<std::optional<QString>> &values) const
{
    // Saves joining and converting the values when the query has nothing to look for.
    if (m_tokenVariants.isEmpty())
        return false;
    return matchesVariants(buildVariants(joinSearchValues(values)));
}

bool SearchTextMatcher::matchesDocument(const SearchTextDocument &document) const
{
    return matchesVariants(document.allValueVariants());
}

int SearchTextMatcher::rankDocument(const SearchTextDocument &document) const
{
    return rankVariants(document.titleVariants(), document.secondaryVariants(), document.titleAndSecondaryVariants());
}

bool SearchTextMatcher::matchesQuery(const QString &query, const QList<std::optional<QString>> &values)
{
    // Tokenizes the query on every call; to test many items against one query, keep a matcher
    // instead.
    return SearchTextMatcher(query).matches(values);
}

int SearchTextMatcher::variantCacheSize()
{
    return int(variantCache().size());
}

void SearchTextMatcher::clearVariantCache()
{
    variantCache().clear();
}
