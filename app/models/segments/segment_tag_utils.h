#pragma once

#include "app/utils/json/json.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// One bracket token such as "[!TIP]" or "[/NOTE]", its name in canonical form.
struct ParsedSegmentTagToken {
    QString name;
    bool isClosing = false;
    bool hasBang = false;

    bool operator==(const ParsedSegmentTagToken &) const = default;
};

// The single vocabulary of content tags: canonical names for every written form (Kazakh, Latin, look-alike
// Cyrillic letters, spaces or dashes), bracket tokens, the tags of a type, of a text's opening and of a JSON
// object, and removal of tag tokens from shown text. Every operation is a pure function of its arguments;
// the tables are built once and are safe to read from any thread.
class SegmentTagUtils {
public:
    enum class BangRule { Required, Optional };
    enum class InlineFormatting { Strip, Keep };

    static const QStringList &calloutTags();
    static const QStringList &knownTags();
    static const QStringList &inlineFormattingTags();
    // Inline callout name to the callout it shows, in their fixed order.
    static const QList<std::pair<QString, QString>> &inlineCalloutNames();
    static const QHash<QString, QString> &tagSynonyms();

    static bool isCalloutTag(const QString &name);
    static bool isKnownTag(const QString &name);
    static bool isInlineFormattingTag(const QString &name);

    static QString normalizeTagToken(const QString &token);
    static std::optional<ParsedSegmentTagToken> parseBracketTagToken(const QString &text);
    static QList<ParsedSegmentTagToken> extractBracketTagTokens(const QString &text);
    static QStringList extractBracketTags(const QString &text);
    static QStringList extractLeadingMetadataTags(const QString &text, BangRule bang = BangRule::Required);
    static QStringList collectExplicitTagsFromJson(const ordered_json &object);
    static QString appendTagsToType(const QString &type, const QStringList &tags);
    static std::optional<QString> normalizeInlineCalloutToken(const QString &text);
    static const QString &inlineCalloutRegexAlternation();
    static QString stripDanglingRenderTokens(const QString &text, const QSet<QString> &preserveTags = {},
        InlineFormatting inlineFormatting = InlineFormatting::Strip);
    static QString sanitizePreviewText(const QString &text);

    // Removes U+FEFF and the zero-width space, non-joiner and joiner, and turns U+00A0 into a space.
    static QString stripInvisible(const QString &text);
};
