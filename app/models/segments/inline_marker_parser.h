#pragma once

#include "app/models/segments/inline_span.h"
#include "app/theme/text_style.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One inline callout found in a text: its canonical tag and its trimmed content.
struct InlineCalloutEntry {
    QString tag;
    QString content;

    bool operator==(const InlineCalloutEntry &) const = default;
};

// A heading line of Markdown: its level (1 to 6) and the text after the number signs.
struct MarkdownHeading {
    int level = 0;
    QString text;
};

// Turns the light inline markup of segment texts into styled spans: [B], [TERM] and [I] runs, Markdown bold and
// italic, quoted passages, leading metadata markers, and inline callouts such as [TIP]…[/TIP], which become
// embedded spans made by the callout factory (a data box without one, so the parse needs no widget).
// Stateless apart from its inputs; safe on any thread when its factory is.
class InlineMarkerParser {
public:
    using CalloutFactory
        = std::function<InlineSpan(const QString &tag, const QString &content, const TextStyle &style)>;

    // `segmentTags` are the special tags of the segment the text belongs to: a callout of one of them that is
    // the whole text is left to the segment's own callout.
    InlineMarkerParser(bool darkMode, QStringList segmentTags, CalloutFactory calloutFactory = {});

    // Never empty: a text without markup is one run of itself in `style`.
    QList<InlineSpan> parseTextAndBoldQuotes(const QString &text, const TextStyle &style) const;
    // Collects the inline callouts of `text` into `entries` and puts placeholders in their place.
    QString extractInlineCalloutTags(const QString &text, QList<InlineCalloutEntry> &entries) const;

    static std::optional<MarkdownHeading> extractMarkdownHeading(const QString &text);
    static QString normalizeInlineMarkerTokens(const QString &text);
    static std::optional<QString> canonicalizeInlineMarkerToken(const QString &token);
    static QString stripLeadingMetadataMarkers(const QString &text);
    static QString stripBidiControls(const QString &text);
    // `transform` of the text with its marker tokens kept out of it: each token that has a canonical form is
    // replaced by a "__TAGMK<n>__" marker (which the script converter copies as it is) and comes back in its
    // canonical form. A converted name such as [Кеңес] would otherwise no longer be a callout.
    static QString transformOutsideMarkers(
        const QString &text, const std::function<QString(const QString &)> &transform);
    // The inline callout names, written form to canonical tag, in their fixed order.
    static const QList<std::pair<QString, QString>> &calloutAliases();
    static std::optional<QString> calloutAlias(const QString &name);

    // The styles of the inline runs, each derived from the style in force where the run starts.
    TextStyle boldStyle(const TextStyle &style) const;
    TextStyle termStyle(const TextStyle &style) const;
    TextStyle bracketItalicStyle(const TextStyle &style) const;
    static TextStyle markdownBoldStyle(const TextStyle &style);
    static TextStyle markdownItalicStyle(const TextStyle &style);

private:
    struct StoredTexts;

    void processInlineTags(const QString &text, const StoredTexts &stored, const TextStyle &style,
        QList<InlineSpan> &out, QList<std::pair<int, qsizetype>> &expanding) const;
    InlineSpan calloutSpan(const InlineCalloutEntry &entry, const TextStyle &style) const;

    bool m_dark;
    QStringList m_segmentTags;
    CalloutFactory m_calloutFactory;
};
