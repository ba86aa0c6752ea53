#pragma once

#include <QList>
#include <QString>
#include <Qt>
#include <optional>

// The inline markup of a segment's text as the Word export reads it: HTML and bracket markers ([B], [I], [TERM],
// [QUOTE] and the inline callouts) brought to one form, then written as formatted runs.
namespace DocxInlineMarkup {

struct InlineCalloutEntry {
    QString label;
    QString text;
};

QString htmlToInlineMarkers(const QString &text);
QString normalizeInlineMarkerTokens(const QString &text);
std::optional<QString> canonicalizeInlineMarkerToken(const QString &token);
QString extractInlineCalloutTags(const QString &text, QList<InlineCalloutEntry> &entries);
QString replaceStandaloneInlineCalloutTokens(const QString &text, QList<InlineCalloutEntry> &entries);
QString sanitizeInlineRunText(const QString &text);
QString sanitizePlainText(const QString &text);

struct InlineRunsArgs {
    QString asciiFont;
    QString complexFont;
    std::optional<QString> colorHex {};
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double sizePt = 12;
    bool monochrome = false;
};
QString inlineRunsXml(const QString &raw, const InlineRunsArgs &args);

} // namespace DocxInlineMarkup
