/*
 * Gathers tag tokens from plain text and JSON into a list owned by the caller.
 * collectTagTokensFromText and collectTagTokensFromDynamic call each other: text that decodes to a
 * JSON array is passed on element by element, and strings found inside JSON come back as text.
 * Both append without looking for repeats, which collectUniqueTokens removes at the end.
 */
#include "app/models/articles/article_tag_tokens.h"

#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/ecma_regex.h"

namespace {

// "[!TAG]" or "[TAG!]": a tag marker with the bang before or after its name.
const EcmaRegex &tagMarkerPattern()
{
    static const EcmaRegex pattern(uR"(\[\s*(?:!\s*([^\]]+?)|([^\]]+?)\s*!)\s*\])", u"g");
    return pattern;
}

const EcmaRegex &tagSeparatorPattern()
{
    static const EcmaRegex pattern(uR"([,\n;|/])", u"g");
    return pattern;
}

void appendNormalized(const QString &word, QStringList &tokens)
{
    QString token = SegmentTagUtils::normalizeTagToken(word);
    if (!token.isEmpty())
        tokens.append(std::move(token));
}

} // namespace

namespace ArticleTagTokens {

void collectTagTokensFromText(const QString &text, QStringList &tokens)
{
    if (contentText::isBlank(text))
        return;
    // Markers are matched on the uncut text because a name may contain a separator: "[!A/B]"
    // yields the name "A/B" here, while the split below would cut it at the slash.
    for (const EcmaRegex::Match &match : tagMarkerPattern().matchAll(text)) {
        // Only one alternative of the pattern takes part in a match: group 1 for "[!TAG]", group 2
        // for "[TAG!]".
        const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        appendNormalized(name, tokens);
    }
    const QString trimmed = contentText::trimmed(text);
    if (const std::optional<ordered_json> decoded = json::parse(trimmed.toStdString());
        decoded && decoded->is_array()) {
        for (const ordered_json &element : *decoded)
            collectTagTokensFromDynamic(element, tokens);
    }
    for (const QString &piece : tagSeparatorPattern().split(trimmed))
        appendNormalized(piece, tokens);
}

void collectTagTokensFromDynamic(const ordered_json &value, QStringList &tokens)
{
    if (value.is_string()) {
        collectTagTokensFromText(contentText::string(value), tokens);
    } else if (value.is_array() || value.is_object()) {
        // Iterating an object visits its values, so keys do not become tokens. Numbers, booleans
        // and null add nothing.
        for (const ordered_json &element : value)
            collectTagTokensFromDynamic(element, tokens);
    }
}

QStringList collectUniqueTokens(const std::vector<std::optional<QString>> &values)
{
    QStringList all;
    for (const std::optional<QString> &value : values) {
        if (value)
            collectTagTokensFromText(*value, all);
    }
    QStringList unique;
    QSet<QString> seen;
    // The token goes into the set before it is moved into the result, since it must not be read
    // after the move. Tokens A, B, A give A, B.
    for (QString &token : all) {
        if (!seen.contains(token)) {
            seen.insert(token);
            unique.append(std::move(token));
        }
    }
    return unique;
}

} // namespace ArticleTagTokens
