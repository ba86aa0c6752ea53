#pragma once

#include "app/models/segments/inline_marker_parser.h"
#include "app/models/segments/segment_model.h"
#include "app/widgets/segments/rich_text_segment_options.h"
#include "app/widgets/segments/rich_text_segment_plan.h"
#include "app/widgets/segments/segment_ink.h"

#include <optional>

// Decides how a text segment is drawn and builds its spans, without widgets, so that the decision is tested
// directly and pages can be measured away from the main thread: base style, heading, sentences, plain marked-up
// text or HTML, alignment, direction, signature lines, indent, text metrics, the karaoke highlight and the
// callout or box around the paragraph. Inline callouts stay as InlineCalloutBox data spans.
class RichTextSegmentPlanner {
public:
    RichTextSegmentPlanner(Segment segment, RichTextSegmentOptions options);

    RichTextSegmentPlan plan() const;

    Qt::LayoutDirection direction() const { return m_direction; }
    TextStyle baseStyle() const;
    double resolveIndentWidth(const TextStyle &style) const;
    TextAlign resolveTextAlign(TextAlign fallback) const;
    bool isBodyTextSegment() const;
    bool isProseTextSegment() const;
    bool hasCalloutTag() const;
    static bool isSignatureLine(const QString &text, TextAlign align);
    static bool looksLikeHtml(const QString &text);
    // The level table of heading cards: bar colour, weight and size factor.
    static RichTextSegmentPlan::Heading headingLevel(int level);
    // The spans with every text run given the style's line height and, when set, the font size.
    static QList<InlineSpan> applyTextMetrics(
        const QList<InlineSpan> &spans, const TextStyle &style, std::optional<double> fontSize = std::nullopt);
    const InlineMarkerParser &markerParser() const { return m_parser; }

private:
    RichTextSegmentPlan buildOriginalSegment(const TextStyle &base) const;
    RichTextSegmentPlan buildEditedSegment(const TextStyle &base) const;
    RichTextSegmentPlan buildHeading(
        const TextStyle &base, std::optional<int> level, std::optional<QString> text) const;
    RichTextSegmentPlan buildMarkedUpText(const TextStyle &base, const QString &rawText) const;
    RichTextSegmentPlan buildParagraphWithSentences(const TextStyle &base) const;
    RichTextSegmentPlan buildSentence(const TextStyle &base) const;
    RichTextSegmentPlan buildHtmlContent(const TextStyle &base) const;
    RichTextSegmentPlan buildStyledText(const TextStyle &base, int bottomMargin, QList<InlineSpan> spans,
        TextAlign align, bool indentFirstLine = false, double firstLineIndent = 0) const;
    QList<InlineSpan> applyKaraokeIfActive(const QList<InlineSpan> &spans, const TextStyle &style) const;
    QList<InlineSpan> parseHtml(const QString &html, const TextStyle &style) const;
    bool paragraphHasInlineMarkers() const;

    std::optional<QString> resolveHtmlSource() const;
    TextAlign resolveProseTextAlign() const;
    TextAlign resolveSpecialTagAlign(TextAlign align) const;
    TextAlign defaultTextAlign() const;
    // The prose rule for prose segments, else the segment's own alignment over `fallback`.
    TextAlign textAlignFor(TextAlign fallback) const;
    bool shouldIndent(TextAlign align, double width) const;
    TextStyle signatureTextStyle(const TextStyle &style) const;
    // Through the script transform, marker tokens kept out of it.
    QString transformed(const QString &text) const;
    RichTextSegmentPlan::Box cssClassBox(const QString &cssClass) const;

    // The segment's special tags, read once: each reading parses the segment's opening again.
    bool hasTag(const QString &canonicalName) const { return m_tags.contains(canonicalName); }

    Segment m_segment;
    RichTextSegmentOptions m_options;
    SegmentInk m_ink;
    Qt::LayoutDirection m_direction;
    QStringList m_tags;
    InlineMarkerParser m_parser;
};
