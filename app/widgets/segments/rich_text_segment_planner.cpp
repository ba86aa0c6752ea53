/*
 * Decides how one text segment is drawn and returns that decision as a RichTextSegmentPlan,
 * creating no widgets. The constructor settles the text direction, and the planning methods then
 * read the same segment, options, tags and direction without changing them. plan() computes the
 * base style and takes either the edited or the original route; both end in buildHeading or
 * buildStyledText, which fill the plan. On the way, stored text passes through the script
 * transform, then the HTML or marker parser, then the karaoke highlight, so each stage works on
 * text already in the displayed script.
 */
#include "app/widgets/segments/rich_text_segment_planner.h"

#include "app/models/read_aloud/tts_karaoke_highlighter.h"
#include "app/models/segments/html_rich_text_parser.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/models/segments/tag_callout_styles.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/utils/text/ecma_regex.h"

#include <QDebug>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kHighlightBlue = 0xFF2196F3;

// Tags whose segments take the decorative face of their script.
const QStringList &decorativeFamilyTags()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList tags {
        u"STORY"_s, u"DIALOGUE"_s, u"WARNING"_s, u"LIST_NUM"_s, u"EXAMPLE"_s, u"DEFINITION"_s};
    return tags;
}

// Callout tags whose segments are laid out as blocks, not as prose.
const QStringList &nonProseTags()
{
    // Consulted only for segments that carry a callout tag, because isProseTextSegment accepts
    // plain body text before it looks here.
    static const QStringList tags {u"SUBHEADING"_s, u"DIVIDER"_s, u"LIST_NUM"_s, u"LIST_DOT"_s, u"LIST_STEPS"_s,
        u"TABLE"_s, u"POEM"_s, u"IMG"_s, u"VIDEO"_s, u"CODE"_s};
    return tags;
}

// Needs a letter straight after the bracket: "<b>" matches, while "3 < 5" and a lone "</p>" do
// not.
const EcmaRegex &htmlTagPattern()
{
    static const EcmaRegex pattern(uR"(<[a-zA-Z][^>]*>)");
    return pattern;
}

// Looser than htmlTagPattern, so closing tags match too; the "g" flag makes replaceAll strip every
// tag and not just the first.
const EcmaRegex &anyTagPattern()
{
    static const EcmaRegex pattern(uR"(<[^>]*>)", u"g");
    return pattern;
}

// An asterisk right after a backslash is literal text and does not count as a marker.
const EcmaRegex &unescapedAsteriskPattern()
{
    static const EcmaRegex pattern(uR"((?<!\\)\*)");
    return pattern;
}

// U+FEFF is tested by hand because QChar::isSpace does not count it as a space. Text made only of
// such characters gives an empty string.
QString trimmedStart(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i].isSpace() || text[i] == u'\uFEFF'))
        ++i;
    return text.sliced(i);
}

// The whole trimmed text must be a number: "1.5 " gives 1.5, while "1.5x" and an empty text give
// nullopt.
std::optional<double> leadingNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

void logFailure(const QString &line, const std::exception &error)
{
    qDebug().noquote() << line + QString::fromUtf8(error.what());
    qDebug().noquote() << u"Stack trace: "_s;
}

} // namespace

// The later members are read from m_segment and m_options, not from the parameters, which have
// been moved from by then. Members are initialised in the order of their declaration, so the class
// must declare those two ahead of the members that read them.
RichTextSegmentPlanner::RichTextSegmentPlanner(Segment segment, RichTextSegmentOptions options)
    : m_segment(std::move(segment))
    , m_options(std::move(options))
    , m_ink(m_options.render.settings)
    , m_direction(Qt::LeftToRight)
    , m_tags(m_segment.specialTags())
    , m_parser(m_options.render.settings.isDarkMode, m_tags)
{
    // The first source that is set wins: the caller's direction, then the segment's own style,
    // then whatever its HTML declares. Without any of them the direction stays left to right.
    if (m_options.render.textDirection) {
        m_direction = *m_options.render.textDirection;
    } else if (m_segment.style() && m_segment.style()->direction) {
        m_direction = m_segment.style()->textDirection();
    } else if (const std::optional<QString> source = resolveHtmlSource()) {
        m_direction = HtmlRichTextParser::extractTextDirection(*source).value_or(Qt::LeftToRight);
    }
}

// Builds the style in layers, each overwriting the one before, so the order of the blocks is the
// precedence. A segment tagged both STORY and QUOTE ends up with the QUOTE face.
TextStyle RichTextSegmentPlanner::baseStyle() const
{
    const SegmentSettings &settings = m_options.render.settings;
    const bool rtl = m_direction == Qt::RightToLeft;
    TextStyle style {.color = m_options.isHighlighted ? QColor::fromRgba(kHighlightBlue) : settings.textColor,
        .fontSize = settings.fontSize,
        .letterSpacing = 0.3,
        .height = settings.lineHeight,
        .decoration = m_segment.isUnderlined() ? TextStyle::Decorations(TextStyle::Decoration::Underline)
                                               : TextStyle::Decorations(),
        .fontFamily = AppFonts::zaze,
        .fontFamilyFallback = QStringList {AppFonts::sans}};
    // Sets the colour outright, so a highlighted segment of this class shows muted ink instead of
    // the highlight blue.
    if (m_segment.style() && m_segment.style()->cssClass == u"qa-section") {
        style.color = m_ink.mutedInk();
        style.fontWeight = 500;
        style.fontStyle = TextStyle::FontStyle::Italic;
        style.letterSpacing = 0.2;
    }
    // Every tag in the list leads to the same face, so the first match is enough and the list's
    // order has no effect.
    for (const QString &tag : decorativeFamilyTags()) {
        if (hasTag(tag)) {
            style.fontFamily = rtl ? AppFonts::ukijChiwerKesme : AppFonts::kzUnbounded;
            break;
        }
    }
    // Runs after the decorative faces so that a subheading keeps its own. The weight is set for
    // left-to-right text only; right-to-left text keeps whatever weight it had.
    if (hasTag(u"SUBHEADING"_s)) {
        if (rtl) {
            style.fontFamily = AppFonts::kazakhSoftAsilya;
        } else {
            style.fontFamily = AppFonts::serif;
            style.fontWeight = 500;
        }
    }
    if (hasTag(u"QUOTE"_s))
        style.fontFamily = rtl ? AppFonts::headline : AppFonts::sans;
    return style;
}

// An edited text that is present but empty counts as no edit, and the original content is drawn.
RichTextSegmentPlan RichTextSegmentPlanner::plan() const
{
    const TextStyle base = baseStyle();
    if (m_segment.editedText() && !m_segment.editedText()->isEmpty())
        return buildEditedSegment(base);
    return buildOriginalSegment(base);
}

// Tries the routes from the most specific to the most general. SUBHEADING keeps even a segment of
// type heading out of the heading card, so it is laid out as a paragraph.
RichTextSegmentPlan RichTextSegmentPlanner::buildOriginalSegment(const TextStyle &base) const
{
    const std::optional<MarkdownHeading> heading = InlineMarkerParser::extractMarkdownHeading(m_segment.fullText());
    if ((m_segment.baseType() == u"heading" || heading) && !hasTag(u"SUBHEADING"_s)) {
        return buildHeading(base, heading ? std::optional<int>(heading->level) : std::nullopt,
            heading ? std::optional<QString>(heading->text) : std::nullopt);
    }
    if (m_segment.isParagraph() && m_segment.sentences() && !m_segment.sentences()->isEmpty())
        return buildParagraphWithSentences(base);
    if (m_segment.baseType() == u"sentence")
        return buildSentence(base);
    const QString text = m_segment.text().value_or(QString());
    // Past this test either the HTML is non-empty or the text looks like HTML, so
    // resolveHtmlSource finds a source for buildHtmlContent.
    if (m_segment.html().value_or(QString()).isEmpty() && !looksLikeHtml(text))
        return buildMarkedUpText(base, text);
    return buildHtmlContent(base);
}

// Needs editedText to be set, which plan() checks. The edit is read with the marker parser even if
// it contains tags, and the stored sentences are ignored. The stored HTML can still supply the
// alignment through resolveTextAlign.
RichTextSegmentPlan RichTextSegmentPlanner::buildEditedSegment(const TextStyle &base) const
{
    const QString edited = *m_segment.editedText();
    const std::optional<MarkdownHeading> heading = InlineMarkerParser::extractMarkdownHeading(edited);
    // A text is passed in every case, which stops buildHeading from drawing the segment's HTML
    // with its unedited wording.
    if ((m_segment.baseType() == u"heading" || heading) && !hasTag(u"SUBHEADING"_s))
        return buildHeading(
            base, heading ? std::optional<int>(heading->level) : std::nullopt, heading ? heading->text : edited);
    return buildMarkedUpText(base, edited);
}

// The runs are parsed in the signature style where it applies, while base goes on to
// buildStyledText for the line height and the karaoke highlight. The two never meet an indent:
// only body text is indented, and its alignment is Justify or Center, whereas a signature needs
// Right or End.
RichTextSegmentPlan RichTextSegmentPlanner::buildMarkedUpText(const TextStyle &base, const QString &rawText) const
{
    const QString text = transformed(rawText);
    const TextAlign align = textAlignFor(defaultTextAlign());
    const TextStyle runStyle = isSignatureLine(text, align) ? signatureTextStyle(base) : base;
    const double width = resolveIndentWidth(runStyle);
    return buildStyledText(base, 16, m_parser.parseTextAndBoldQuotes(text, runStyle), resolveSpecialTagAlign(align),
        shouldIndent(align, width), width);
}

// The try block spans the lookup, the transform and the parse, so a failure in any of them drops
// the whole layout. The fallback shows the segment's text as one unparsed run with the wider
// bottom margin and no indent.
RichTextSegmentPlan RichTextSegmentPlanner::buildHtmlContent(const TextStyle &base) const
{
    try {
        const std::optional<QString> source = resolveHtmlSource();
        if (!source)
            throw std::runtime_error("the segment holds no HTML");
        const QString html = transformed(*source);
        // Left applies only to segments that are not prose and name no alignment themselves;
        // textAlignFor ignores the fallback for prose.
        const TextAlign align = textAlignFor(TextAlign::Left);
        const TextStyle runStyle = isSignatureLine(html, align) ? signatureTextStyle(base) : base;
        const double width = resolveIndentWidth(runStyle);
        return buildStyledText(
            base, 4, parseHtml(html, runStyle), resolveSpecialTagAlign(align), shouldIndent(align, width), width);
    } catch (const std::exception &error) {
        logFailure(u"Failed to render HTML segment "_s + QString::number(m_segment.index()) + u": "_s, error);
        return buildStyledText(base, 16, {InlineSpan::plain(transformed(m_segment.text().value_or(QString())), base)},
            textAlignFor(defaultTextAlign()));
    }
}

// Unlike buildHtmlContent, only the parse is guarded here, so a sentence whose HTML fails keeps
// its alignment, indent, margin and signature style and loses just the inline formatting.
RichTextSegmentPlan RichTextSegmentPlanner::buildSentence(const TextStyle &base) const
{
    const std::optional<QString> source = resolveHtmlSource();
    const QString text = transformed(m_segment.text().value_or(QString()));
    const QString html = source ? transformed(*source) : QString();
    const TextAlign align = textAlignFor(TextAlign::Justify);
    const TextStyle runStyle = isSignatureLine(source ? html : text, align) ? signatureTextStyle(base) : base;
    QList<InlineSpan> spans;
    if (source) {
        try {
            spans = parseHtml(html, runStyle);
        } catch (const std::exception &error) {
            qDebug().noquote() << u"Failed to parse sentence HTML: "_s + QString::fromUtf8(error.what());
            spans = {InlineSpan::plain(text, runStyle)};
        }
    } else {
        spans = m_parser.parseTextAndBoldQuotes(text, runStyle);
    }
    const double width = resolveIndentWidth(runStyle);
    return buildStyledText(base, 4, spans, resolveSpecialTagAlign(align), shouldIndent(align, width), width);
}

// Needs a sentence list, since it is dereferenced unchecked; buildOriginalSegment calls this only
// when the list is present and not empty.
RichTextSegmentPlan RichTextSegmentPlanner::buildParagraphWithSentences(const TextStyle &base) const
{
    const QList<Sentence> &sentences = *m_segment.sentences();
    const TextAlign align = textAlignFor(TextAlign::Justify);
    const double width = resolveIndentWidth(base);
    QList<InlineSpan> spans;
    if (paragraphHasInlineMarkers()) {
        // One run for the whole paragraph, so that a marker opened in one sentence closes in another.
        QStringList contents;
        bool anyHtml = false;
        for (const Sentence &sentence : sentences) {
            const bool hasHtml = sentence.html && !sentence.html->isEmpty();
            // One sentence with HTML is enough to have the joined paragraph parsed as HTML,
            // including the sentences that only have text.
            anyHtml = anyHtml || hasHtml;
            contents += hasHtml ? *sentence.html : sentence.text;
        }
        const QString joined = contents.join(u' ');
        const QString shown = transformed(joined);
        // Tests the stored string rather than the transformed one, so the choice of parser does
        // not depend on the displayed script.
        if (anyHtml || looksLikeHtml(joined)) {
            try {
                spans = parseHtml(shown, base);
            } catch (const std::exception &error) {
                qDebug().noquote() << u"Failed to parse combined paragraph HTML: "_s + QString::fromUtf8(error.what());
                spans = m_parser.parseTextAndBoldQuotes(shown, base);
            }
        } else {
            spans = m_parser.parseTextAndBoldQuotes(shown, base);
        }
    } else {
        // Without markers that could span sentences, each is parsed on its own. A sentence whose
        // HTML fails falls back to its plain text and the others keep their formatting.
        for (qsizetype i = 0; i < sentences.size(); ++i) {
            const Sentence &sentence = sentences[i];
            const bool hasHtml = sentence.html && !sentence.html->isEmpty();
            const QString text = transformed(sentence.text);
            if (hasHtml || looksLikeHtml(sentence.text)) {
                try {
                    spans += parseHtml(transformed(hasHtml ? *sentence.html : sentence.text), base);
                } catch (const std::exception &error) {
                    qDebug().noquote() << u"Failed to parse sentence HTML: "_s + QString::fromUtf8(error.what());
                    spans += InlineSpan::plain(text, base);
                }
            } else {
                spans += m_parser.parseTextAndBoldQuotes(text, base);
            }
            // Matches the single space that join puts between sentences in the other branch, with
            // none after the last: "A." and "B." give "A. B.".
            if (i + 1 < sentences.size())
                spans += InlineSpan::plain(u" "_s, base);
        }
    }
    return buildStyledText(base, 4, spans, resolveSpecialTagAlign(align), shouldIndent(align, width), width);
}

// A given level or text, taken from a markdown heading or an edit, wins over the segment's own.
// Only the heading part, spans and alignment are decided here; callout, box, bullet and indent
// keep their defaults.
RichTextSegmentPlan RichTextSegmentPlanner::buildHeading(
    const TextStyle &base, std::optional<int> givenLevel, std::optional<QString> givenText) const
{
    RichTextSegmentPlan plan;
    plan.kind = RichTextSegmentPlan::Kind::Heading;
    plan.direction = m_direction;
    plan.baseStyle = base;
    plan.segmentText = m_segment.text().value_or(QString());
    const int level = givenLevel.value_or(int(m_segment.level().value_or(1)));
    RichTextSegmentPlan::Heading heading = headingLevel(level);
    double factor = heading.factor;
    // Right-to-left headings keep 40% of the enlargement: at a base size of 16, level 1 has factor
    // 1.5 and gives 24, but damped to 1.2 it gives 19.2. Factors of 1 or less are left alone, so
    // level 6 stays at 0.9. The plan's heading.factor keeps the undamped value.
    if (m_direction == Qt::RightToLeft && factor > 1)
        factor = 1 + (factor - 1) * 0.4;
    TextStyle style = base;
    style.fontSize = base.fontSize.value_or(16) * factor;
    style.fontWeight = heading.weight;
    style.color = m_ink.primaryInk();
    if (hasTag(u"TITLE"_s))
        style.fontFamily = AppFonts::headline;
    heading.style = style;

    QList<InlineSpan> spans;
    const QString html = m_segment.html().value_or(QString());
    bool fromHtml = false;
    if (!givenText && !html.isEmpty()) {
        try {
            // Carries only the line height, and the size goes in separately, so all text runs get
            // the heading's size even where the HTML sets another, while their other styling is
            // kept.
            TextStyle metrics;
            metrics.height = base.height;
            spans = applyTextMetrics(parseHtml(transformed(html), style), metrics, style.fontSize);
            // Set only once parsing has succeeded. If it throws, the flag stays false and the text
            // route below supplies the spans.
            fromHtml = true;
        } catch (const std::exception &error) {
            qDebug().noquote() << u"Failed to parse HTML in heading "_s + QString::number(m_segment.index()) + u": "_s
                    + QString::fromUtf8(error.what());
        }
    }
    if (!fromHtml) {
        const QString text = givenText.value_or(m_segment.text().value_or(QString()));
        spans = m_parser.parseTextAndBoldQuotes(transformed(text), style);
    }
    heading.fromHtml = fromHtml;
    plan.heading = heading;
    // The highlighter gets the enlarged heading style, not base, as the style to work from.
    plan.spans = applyKaraokeIfActive(spans, style);
    plan.align = TextAlign::Center;
    return plan;
}

RichTextSegmentPlan::Heading RichTextSegmentPlanner::headingLevel(int level)
{
    struct Row {
        QRgb bar;
        int weight;
        double factor;
    };
    static const Row rows[] = {{0xFF2F6FB6, 600, 1.2}, {0xFF2F6FB6, 800, 1.5}, {0xFF00ACC1, 700, 1.3},
        {0xFFFF6B6B, 600, 1.17}, {0xFF6B5B95, 600, 1.1}, {0xFFFF9800, 500, 1.0}, {0xFF4CAF50, 500, 0.9}};
    // Row 0 serves every level outside 1 to 6, so 0 and 7 both give weight 600 and factor 1.2. For
    // the rest the level is the index. The plan still records the level as it was given.
    const Row &row = level <= 0 || level >= 7 ? rows[0] : rows[level];
    RichTextSegmentPlan::Heading heading;
    heading.level = level;
    heading.barColor = QColor::fromRgba(row.bar);
    heading.weight = row.weight;
    heading.factor = row.factor;
    return heading;
}

// The common end of all paragraph routes. bottomMargin counts only for a segment without a css
// class, because a class brings its own box. The bullet, callout and box are worked out
// independently, and the view chooses between callout and box.
RichTextSegmentPlan RichTextSegmentPlanner::buildStyledText(const TextStyle &base, int bottomMargin,
    QList<InlineSpan> spans, TextAlign align, bool indentFirstLine, double firstLineIndent) const
{
    RichTextSegmentPlan plan;
    plan.kind = RichTextSegmentPlan::Kind::Text;
    plan.direction = m_direction;
    plan.baseStyle = base;
    // No font size is passed to applyTextMetrics, so runs get the base line height but keep their
    // own size, such as the smaller one of a signature line. The highlight goes last, over the
    // finished runs.
    plan.spans = applyKaraokeIfActive(applyTextMetrics(spans, base), base);
    plan.align = align;
    plan.indentFirstLine = indentFirstLine;
    plan.firstLineIndent = firstLineIndent;
    plan.listDot = hasTag(u"LIST_DOT"_s);
    plan.callout = TagCalloutStyles::resolve(m_tags);
    plan.segmentText = m_segment.text().value_or(QString());
    const QString cssClass = m_segment.style() ? m_segment.style()->cssClass.value_or(QString()) : QString();
    if (!cssClass.isEmpty()) {
        plan.box = cssClassBox(cssClass);
        // Drops only the fill and borders; margin and padding stay, so flat rendering does not
        // shift the text.
        if (m_options.render.flatRendering)
            plan.box.decoration.reset();
    } else {
        plan.box = {QMargins(0, 0, 0, bottomMargin), QMargins(16, 16, 16, 16), std::nullopt};
    }
    return plan;
}

// QMargins takes left, top, right, bottom, so these boxes differ in their vertical spacing. A
// class not named here still gets a box, the last one, with a bar on its start side.
RichTextSegmentPlan::Box RichTextSegmentPlanner::cssClassBox(const QString &cssClass) const
{
    const bool dark = m_options.render.settings.isDarkMode;
    // The fill goes through adaptCalloutBg, while the border takes its colour as given, with a
    // lower opacity value in dark mode.
    const auto framed = [&](QMargins margin, QRgb fill, QRgb border) {
        return RichTextSegmentPlan::Box {margin, QMargins(16, 16, 16, 16),
            BoxDecoration {.color = m_ink.adaptCalloutBg(QColor::fromRgba(fill)),
                .border = BoxDecoration::Side {withOpacity(QColor::fromRgba(border), dark ? 55 : 85), 1},
                .radius = 8}};
    };
    // Has no frame and no padding; the class is set apart by the muted italic style that baseStyle
    // gives it.
    if (cssClass == u"qa-section")
        return {QMargins(0, 0, 0, 4), QMargins(), std::nullopt};
    if (cssClass == u"sidebar")
        return framed(QMargins(0, 20, 0, 20), 0xFFE8F6F3, 0xFF1ABC9C);
    if (cssClass == u"note" || cssClass == u"info")
        return framed(QMargins(0, 12, 0, 12), 0xFFE3F2FD, 0xFF2196F3);
    if (cssClass == u"warning")
        return framed(QMargins(0, 12, 0, 12), 0xFFFFF3E0, 0xFFFF9800);
    // In light mode the fill is mixed halfway from the reader's background towards a light grey,
    // so that the box follows the chosen page colour.
    const QColor fill = dark ? withOpacity(Qt::white, 5)
                             : lerpColour(m_options.render.settings.backgroundColor, QColor::fromRgba(0xFFF5F5F5), 0.5);
    return {QMargins(0, 12, 0, 12), QMargins(12, 10, 12, 10),
        BoxDecoration {
            .color = fill, .startBorder = BoxDecoration::Side {QColor::fromRgba(0xFF3498DB), 4}, .radius = 2}};
}

// Returns a copy of the span tree with the line height of `style` and the separate `fontSize`
// written into each text run. Nothing else in `style` is used, not even its own font size. Passing
// neither value returns the spans as they are.
QList<InlineSpan> RichTextSegmentPlanner::applyTextMetrics(
    const QList<InlineSpan> &spans, const TextStyle &style, std::optional<double> fontSize)
{
    if (!style.height && !fontSize)
        return spans;
    QList<InlineSpan> out;
    out.reserve(spans.size());
    for (const InlineSpan &span : spans) {
        // Embedded content is copied untouched, and the walk does not go into its children.
        if (span.isEmbedded()) {
            out += span;
            continue;
        }
        InlineSpan rebuilt = span;
        // A run without a style of its own takes only the metrics, so that it keeps what its parent gives it.
        TextStyle runStyle = span.style.value_or(TextStyle {});
        if (style.height)
            runStyle.height = style.height;
        if (fontSize)
            runStyle.fontSize = fontSize;
        rebuilt.style = runStyle;
        // Nested runs can carry metrics of their own that would override the parent's, so they are
        // rewritten too.
        rebuilt.children = applyTextMetrics(span.children, style, fontSize);
        out += rebuilt;
    }
    return out;
}

// Without a karaoke state the spans come back unchanged. `style` must be the one the runs were
// laid out with: base for paragraphs, the enlarged style for headings.
QList<InlineSpan> RichTextSegmentPlanner::applyKaraokeIfActive(
    const QList<InlineSpan> &spans, const TextStyle &style) const
{
    if (!m_options.karaokeState)
        return spans;
    const SegmentSettings &settings = m_options.render.settings;
    // The displayed script's transform also maps the spoken chunks into it.
    if (!m_options.applyKaraokeSpans)
        return TtsKaraokeHighlighter::applyKaraokeSpans(settings.backgroundColor, style, settings.isDarkMode,
            *m_options.karaokeState, spans, m_options.render.textTransform);
    return m_options.applyKaraokeSpans(settings.backgroundColor, style, settings.isDarkMode, *m_options.karaokeState,
        spans, m_options.render.textTransform);
}

// An empty std::function throws when called, hence the test. Exceptions from either parser pass
// through, so each caller wraps this in a try block with its own fallback.
QList<InlineSpan> RichTextSegmentPlanner::parseHtml(const QString &html, const TextStyle &style) const
{
    return m_options.parseHtml ? m_options.parseHtml(html, style) : HtmlRichTextParser::parseHtml(html, style);
}

// Tells buildParagraphWithSentences whether the sentences must be parsed as one run. It reads the
// same content that would be parsed, a sentence's HTML before its text, and stops at the first
// hit.
bool RichTextSegmentPlanner::paragraphHasInlineMarkers() const
{
    for (const Sentence &sentence : *m_segment.sentences()) {
        const QString content = sentence.html && !sentence.html->isEmpty() ? *sentence.html : sentence.text;
        // A single asterisk is enough, because its partner may be in another sentence: "*One."
        // followed by "Two.*" must be joined to be read as a pair.
        if (unescapedAsteriskPattern().test(content))
            return true;
        const QList<ParsedSegmentTagToken> tokens
            = SegmentTagUtils::extractBracketTagTokens(InlineMarkerParser::normalizeInlineMarkerTokens(content));
        for (const ParsedSegmentTagToken &token : tokens) {
            if (token.name == u"B" || token.name == u"TERM" || token.name == u"I" || token.name == u"QUOTE"
                || SegmentTagUtils::isCalloutTag(token.name))
                return true;
        }
    }
    return false;
}

// Stored HTML comes first, then a text that itself looks like HTML. Direction, alignment and
// content all use this choice, so they agree on the source.
std::optional<QString> RichTextSegmentPlanner::resolveHtmlSource() const
{
    if (m_segment.html() && !m_segment.html()->isEmpty())
        return *m_segment.html();
    if (m_segment.text() && looksLikeHtml(*m_segment.text()))
        return *m_segment.text();
    return std::nullopt;
}

// Goes through transformOutsideMarkers instead of running textTransform over the whole string,
// because parsing comes afterwards and must still recognise the markers.
QString RichTextSegmentPlanner::transformed(const QString &text) const
{
    const SegmentRenderOptions &render = m_options.render;
    if (!render.textTransform || text.isEmpty())
        return text;
    return InlineMarkerParser::transformOutsideMarkers(text, render.textTransform);
}

// The search for "<" is a cheap first test that spares most plain text the regular expression.
bool RichTextSegmentPlanner::looksLikeHtml(const QString &text)
{
    return text.contains(u'<') && htmlTagPattern().test(text);
}

bool RichTextSegmentPlanner::hasCalloutTag() const
{
    return std::any_of(
        m_tags.begin(), m_tags.end(), [](const QString &tag) { return SegmentTagUtils::isCalloutTag(tag); });
}

// Body text is what may get a first-line indent. Special types, titles, list items and anything in
// a callout are out, and so is a segment with only whitespace.
bool RichTextSegmentPlanner::isBodyTextSegment() const
{
    const QString type = m_segment.baseType();
    if (type == u"heading" || type == u"video" || type == u"table" || m_segment.isImage() || m_segment.isDivider()
        || m_segment.isBookCard())
        return false;
    if (hasTag(u"LIST_DOT"_s) || hasTag(u"TITLE"_s) || hasTag(u"SUBHEADING"_s) || hasCalloutTag())
        return false;
    return !m_segment.fullText().trimmed().isEmpty();
}

// Wider than body text: it also takes in callouts, unless one of their tags is in nonProseTags.
// Prose has its alignment narrowed by resolveProseTextAlign, but only body text can be indented.
bool RichTextSegmentPlanner::isProseTextSegment() const
{
    if (isBodyTextSegment())
        return true;
    if (m_segment.baseType() == u"heading" || !hasCalloutTag())
        return false;
    const QStringList &excluded = nonProseTags();
    return std::none_of(excluded.begin(), excluded.end(), [this](const QString &tag) { return hasTag(tag); });
}

// The segment's style decides first, then its HTML, then the fallback. An alignment that is set
// but not one of the three names gives Left, and the HTML is not asked.
TextAlign RichTextSegmentPlanner::resolveTextAlign(TextAlign fallback) const
{
    if (m_segment.style() && m_segment.style()->alignment) {
        const QString &alignment = *m_segment.style()->alignment;
        if (alignment == u"center")
            return TextAlign::Center;
        if (alignment == u"right")
            return TextAlign::Right;
        if (alignment == u"justify")
            return TextAlign::Justify;
        return TextAlign::Left;
    }
    if (const std::optional<QString> source = resolveHtmlSource()) {
        if (const std::optional<TextAlign> align = HtmlRichTextParser::extractTextAlign(*source))
            return *align;
    }
    return fallback;
}

TextAlign RichTextSegmentPlanner::defaultTextAlign() const
{
    return m_direction == Qt::RightToLeft ? TextAlign::Right : TextAlign::Justify;
}

// Prose honours only centring; a stored "right" or "left" becomes Justify.
TextAlign RichTextSegmentPlanner::resolveProseTextAlign() const
{
    return resolveTextAlign(TextAlign::Justify) == TextAlign::Center ? TextAlign::Center : TextAlign::Justify;
}

// Turns Left into Right for right-to-left text. Callers apply it after the signature test, so a
// line that is on the right only because of this switch does not get the signature style.
TextAlign RichTextSegmentPlanner::resolveSpecialTagAlign(TextAlign align) const
{
    if (m_direction == Qt::RightToLeft && align != TextAlign::Center && align != TextAlign::Justify)
        return TextAlign::Right;
    return align;
}

TextAlign RichTextSegmentPlanner::textAlignFor(TextAlign fallback) const
{
    return isProseTextSegment() ? resolveProseTextAlign() : resolveTextAlign(fallback);
}

bool RichTextSegmentPlanner::isSignatureLine(const QString &text, TextAlign align)
{
    if (align != TextAlign::Right && align != TextAlign::End)
        return false;
    // Tags go first and spaces second, so "<p> — Name</p>" is reduced to "— Name" and its dash is
    // found. The empty check below must precede bare[0], since text made only of tags leaves
    // nothing to index.
    const QString bare = trimmedStart(anyTagPattern().replaceAll(text, u""));
    return !bare.isEmpty() && (bare[0] == u'-' || bare[0] == u'—' || bare[0] == u'–');
}

TextStyle RichTextSegmentPlanner::signatureTextStyle(const TextStyle &style) const
{
    TextStyle signature = style;
    signature.fontStyle = TextStyle::FontStyle::Italic;
    signature.fontWeight = 500;
    // Shrinks a known size only, 16 to 15.2 for example; an unset size stays unset.
    if (style.fontSize)
        signature.fontSize = *style.fontSize * 0.95;
    signature.color = m_ink.mutedInk();
    signature.letterSpacing = 0.4;
    return signature;
}

// Turns the stored indent into a width: at font size 16, "1.5em" gives 24, "12pt" gives 15.96, and
// "20px" or a bare "20" gives 20. A value that cannot be read, such as "10%", falls through to
// twice the font size, here 32.
double RichTextSegmentPlanner::resolveIndentWidth(const TextStyle &style) const
{
    const double fontSize = style.fontSize.value_or(16);
    const QString raw = m_segment.style() ? m_segment.style()->textIndent.value_or(QString()) : QString();
    if (!raw.isEmpty()) {
        const QString value = raw.toLower().trimmed();
        std::optional<double> width;
        if (value.endsWith(u"em")) {
            if (const auto number = leadingNumber(value.chopped(2)))
                width = *number * fontSize;
        } else if (value.endsWith(u"pt")) {
            if (const auto number = leadingNumber(value.chopped(2)))
                width = *number * 1.33;
        } else if (value.endsWith(u"px")) {
            width = leadingNumber(value.chopped(2));
        } else {
            width = leadingNumber(value);
        }
        // Tests whether a number was read, not whether it is non-zero, so an explicit "0" is
        // returned as 0 and shouldIndent then turns the indent off.
        if (width)
            return *width;
    }
    return style.fontSize ? *style.fontSize * 2 : 32;
}

// Centred lines are excluded because an indent would push the first one off centre.
bool RichTextSegmentPlanner::shouldIndent(TextAlign align, double width) const
{
    return width > 0 && !hasTag(u"LIST_DOT"_s) && !hasCalloutTag() && isBodyTextSegment() && align != TextAlign::Center;
}
