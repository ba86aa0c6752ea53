/*
 * Exercises InlineMarkerParser, which turns text with bracket markers, asterisks and quotation
 * marks into a tree of InlineSpan. Most cases go through parse(), flatten the tree with
 * flattenSpans and look at its leaves: shown() gives what a reader sees, styleOf() the look of one
 * leaf, and callouts() the embedded boxes. The static helpers for tokens, headings and the script
 * transform are called directly. The last part compares extractInlineCalloutTags with a slow
 * reference that searches again from the start of the text after each match.
 */
#include "app/models/segments/inline_callout_box.h"
#include "app/models/segments/inline_marker_parser.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/text/ecma_regex.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/text_style_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The base style that parse() hands to the parser. A leaf that still equals it was left unstyled,
// which is how the tests below recognise plain text.
const TextStyle kStyle {.color = QColor(Qt::black), .fontSize = 20, .height = 1.7};
// The colour expected of [B] and [I] runs, one per mode. Bold made with asterisks keeps the base
// colour instead.
const QColor kBoldLight = QColor::fromRgba(0xFF8B4513);
const QColor kBoldDark = QColor::fromRgba(0xFFD99B66);

// `tags` are the segment's own tags. They decide whether a callout that fills the text is
// unwrapped or kept as a box.
QList<InlineSpan> parse(const QString &text, bool dark = false, const QStringList &tags = {})
{
    // A new parser for each call, so nothing stored by one case can reach the next.
    return InlineMarkerParser(dark, tags).parseTextAndBoldQuotes(text, kStyle);
}

// The shown text of the leaves, and "[TAG:content]" for each inline callout.
QString shown(const QList<InlineSpan> &spans)
{
    QString out;
    for (const StyledRun &run : flattenSpans(spans)) {
        // A text run has a null box, and dynamic_cast of null gives null, so such a run falls
        // through to its text.
        if (const auto *callout = dynamic_cast<const InlineCalloutBox *>(run.box.get()))
            out += u'[' + callout->tag() + u':' + callout->content() + u']';
        else
            out += run.text;
    }
    return out;
}

// The style of the leaf whose text is exactly `text`.
std::optional<TextStyle> styleOf(const QList<InlineSpan> &spans, const QString &text)
{
    // The first leaf that matches wins, so a text looked up here should occur as a leaf just once
    // in its case.
    for (const StyledRun &run : flattenSpans(spans)) {
        if (run.text == text)
            return run.style;
    }
    return std::nullopt;
}

// The returned pointers own nothing. The runs they are read from are gone when this returns, so
// `spans` has to outlive the result.
QList<const InlineCalloutBox *> callouts(const QList<InlineSpan> &spans)
{
    QList<const InlineCalloutBox *> out;
    for (const StyledRun &run : flattenSpans(spans)) {
        if (const auto *callout = dynamic_cast<const InlineCalloutBox *>(run.box.get()))
            out += callout;
    }
    return out;
}

} // namespace

TEST(InlineMarkerParser, BracketRunsTakeTheirStylesInEitherMode)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QList<InlineSpan> spans = parse(u"a [B]қалың[/B] b [TERM]термин[/TERM] c [I]көлбеу[/I]"_s, dark);
        EXPECT_EQ(shown(spans), u"a қалың b термин c көлбеу"_s);
        const TextStyle bold = *styleOf(spans, u"қалың"_s);
        EXPECT_EQ(bold.fontWeight, 700);
        EXPECT_EQ(bold.color, dark ? kBoldDark : kBoldLight);
        const TextStyle term = *styleOf(spans, u"термин"_s);
        EXPECT_EQ(term.fontWeight, 700);
        EXPECT_EQ(term.color, QColor::fromRgba(dark ? 0xFF38BDF8 : 0xFF0891B2));
        EXPECT_TRUE(term.hasDecoration(TextStyle::Decoration::Underline));
        // The underline has a colour of its own, different from the text colour in both modes.
        EXPECT_EQ(term.decorationColor, QColor::fromRgba(dark ? 0xFF22D3EE : 0xFF06B6D4));
        EXPECT_EQ(term.decorationThickness, 1.5);
        const TextStyle italic = *styleOf(spans, u"көлбеу"_s);
        // [I] shows itself by weight 600 and the bold colour, not by a slant; a slanted run comes
        // from single asterisks.
        EXPECT_EQ(italic.fontWeight, 600);
        EXPECT_EQ(italic.color, dark ? kBoldDark : kBoldLight);
        EXPECT_FALSE(italic.isItalic());
        EXPECT_EQ(*styleOf(spans, u"a "_s), kStyle);
    }
}

TEST(InlineMarkerParser, MarkdownAsterisks)
{
    const QList<InlineSpan> italic = parse(u"бір *екі* үш"_s);
    EXPECT_EQ(shown(italic), u"бір екі үш"_s);
    EXPECT_TRUE(styleOf(italic, u"екі"_s)->isItalic());
    EXPECT_EQ(styleOf(italic, u"екі"_s)->fontWeight, 600);

    const QList<InlineSpan> bold = parse(u"**қалың** сөз"_s);
    EXPECT_EQ(styleOf(bold, u"қалың"_s)->fontWeight, 700);
    // Unlike [B], double asterisks change the weight and leave the colour alone.
    EXPECT_EQ(styleOf(bold, u"қалың"_s)->color, kStyle.color);

    // A backslash before the first asterisk stops the emphasis, and the backslash itself stays in
    // the shown text.
    const QList<InlineSpan> escaped = parse(u"\\*x*"_s);
    EXPECT_EQ(shown(escaped), u"\\*x*"_s);
    for (const StyledRun &run : flattenSpans(escaped))
        EXPECT_EQ(run.style, kStyle);
}

TEST(InlineMarkerParser, NestingFollowsThePassOrder)
{
    // Bold is stored first, so it can sit inside a term; a term inside bold stays as typed.
    const QList<InlineSpan> boldInTerm = parse(u"[TERM]a [B]b[/B][/TERM]"_s);
    EXPECT_EQ(shown(boldInTerm), u"a b"_s);
    const TextStyle b = *styleOf(boldInTerm, u"b"_s);
    EXPECT_EQ(b.fontWeight, 700);
    // Bold and term both have weight 700, so the colour is what proves that the inner run's style
    // was laid over the term's.
    EXPECT_EQ(b.color, kBoldLight);
    EXPECT_TRUE(b.hasDecoration(TextStyle::Decoration::Underline)); // still inside the term

    EXPECT_EQ(shown(parse(u"[B]a [TERM]b[/TERM][/B]"_s)), u"a [TERM]b[/TERM]"_s);
}

TEST(InlineMarkerParser, TokensAreNormalisedWithinTwentyFiveCharacters)
{
    // The second row is written with the Cyrillic letter Ve, which looks like a Latin B and is
    // read as one.
    const struct {
        const char *name;
        QString text;
        QString shown;
        bool bold;
    } rows[] = {
        {"spaced", u"[ b ]x[/ b ]"_s, u"x"_s, true},
        {"cyrillicVe", u"[В]x[/В]"_s, u"x"_s, true},
        {"trailingSlash", u"[B]x[B/]"_s, u"x"_s, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<InlineSpan> spans = parse(row.text);
        EXPECT_EQ(shown(spans), row.shown);
        // A missing leaf falls back to kStyle and counts as not bold, so a failed parse is
        // reported as a mismatch instead of dereferencing an empty optional.
        EXPECT_EQ(styleOf(spans, u"x"_s).value_or(kStyle).fontWeight == 700, row.bold);
    }
    // Kazakh names are mapped to the canonical tag whatever their case, and spaces inside the
    // brackets go.
    EXPECT_EQ(InlineMarkerParser::normalizeInlineMarkerTokens(u"[кеңес]a[/ Кеңес ]"_s), u"[TIP]a[/TIP]"_s);
    // At most 25 characters between the brackets: one more and the token stays as typed.
    const QString within = u"[B"_s + QString(24, u' ') + u"]x"_s;
    // B and 24 spaces make the 25 characters allowed above; B and 25 spaces make 26.
    const QString beyond = u"[B"_s + QString(25, u' ') + u"]x"_s;
    EXPECT_EQ(InlineMarkerParser::normalizeInlineMarkerTokens(within), u"[B]x"_s);
    EXPECT_EQ(InlineMarkerParser::normalizeInlineMarkerTokens(beyond), beyond);
    EXPECT_EQ(InlineMarkerParser::canonicalizeInlineMarkerToken(u"[!note]"_s), u"[!NOTE]"_s);
    // A bracketed word that is no marker gives nullopt, not the word itself.
    EXPECT_EQ(InlineMarkerParser::canonicalizeInlineMarkerToken(u"[сөз]"_s), std::nullopt);
}

TEST(InlineMarkerParser, QuotedPassagesAreBoldWithTheirMarks)
{
    const struct {
        const char *name;
        QString text;
        QString passage;
    } rows[] = {
        {"guillemets", u"Ол «Абай жолы» деді"_s, u"«Абай жолы»"_s},
        {"curly", u"Ол “Абай жолы” деді"_s, u"“Абай жолы”"_s},
        {"straight", u"Ол \"Абай жолы\" деді"_s, u"\"Абай жолы\""_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<InlineSpan> spans = parse(row.text);
        EXPECT_EQ(shown(spans), row.text);
        // ASSERT ends the test here if the leaf is missing, before the next line dereferences the
        // optional.
        ASSERT_TRUE(styleOf(spans, row.passage));
        EXPECT_EQ(styleOf(spans, row.passage)->fontWeight, 700);
    }
    // A passage has to close on the line where it opens. With no closing mark, or with a line
    // break before it, the text stays as typed in the base style.
    for (const QString &unclosed : {u"Ол «Абай жолы деді"_s, u"Ол «Абай\nжолы» деді"_s}) {
        const QList<InlineSpan> spans = parse(unclosed);
        EXPECT_EQ(shown(spans), unclosed);
        for (const StyledRun &run : flattenSpans(spans))
            EXPECT_EQ(run.style, kStyle);
    }
    // A stored run inside a passage is expanded, never shown as its placeholder.
    const QList<InlineSpan> nested = parse(u"«[B]бір[/B] екі»"_s);
    EXPECT_EQ(shown(nested), u"«бір екі»"_s);
    // The weight would not tell this run from the passage around it, so the check is on the colour
    // that [B] brings along.
    EXPECT_EQ(styleOf(nested, u"бір"_s)->color, kBoldLight);
}

TEST(InlineMarkerParser, LeadingMetadataAndHeadingPrefixesAreDropped)
{
    // The quote sign, the token and the punctuation after it are dropped together; the next line
    // shows that an escaped quote sign and a dash are treated alike.
    EXPECT_EQ(shown(parse(u"> [!NOTE]: Мәтін"_s)), u"Мәтін"_s);
    EXPECT_EQ(shown(parse(u"&gt; [!TIP] — Мәтін"_s)), u"Мәтін"_s);
    EXPECT_EQ(shown(parse(u"## Тарау"_s)), u"Тарау"_s);
    // Later in the text a bang token is not metadata, but it is a stray token all the same.
    EXPECT_EQ(shown(parse(u"Мәтін [!NOTE] соңы"_s)), u"Мәтін  соңы"_s);
    // The closing form is not metadata, so the text comes back whole.
    EXPECT_EQ(InlineMarkerParser::stripLeadingMetadataMarkers(u"[/!NOTE] x"_s), u"[/!NOTE] x"_s);
}

TEST(InlineMarkerParser, MarkdownHeadingsHaveOneToSixSigns)
{
    // Spaces before the signs are allowed and do not reach the heading's text.
    const auto two = InlineMarkerParser::extractMarkdownHeading(u"  ## Тарау"_s);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->level, 2);
    EXPECT_EQ(two->text, u"Тарау"_s);
    EXPECT_EQ(InlineMarkerParser::extractMarkdownHeading(u"###### алты"_s)->level, 6);
    // Seven signs are one too many, and in the next line the space after the sign is missing, so
    // neither is a heading.
    EXPECT_FALSE(InlineMarkerParser::extractMarkdownHeading(u"####### x"_s));
    EXPECT_FALSE(InlineMarkerParser::extractMarkdownHeading(u"#тег"_s));
}

TEST(InlineMarkerParser, InlineCalloutsBecomeEntriesInPlace)
{
    // Opening and closing names must agree: in the second row they differ, so both tokens are
    // dropped as strays and b stays as plain text. A callout with blank content disappears whole.
    // An alias is reported under its canonical tag, so DANGER gives WARNING.
    const struct {
        const char *name;
        QString text;
        QString shown;
    } rows[] = {
        {"kazakhNameAnyCase", u"a [Кеңес]b[/кеңес] c"_s, u"a [TIP:b] c"_s},
        {"mismatchedNames", u"a [TIP]b[/NOTE] c"_s, u"a b c"_s},
        {"emptyContent", u"a [TIP] [/TIP]c"_s, u"a c"_s},
        {"alias", u"[DANGER]сақ бол[/DANGER] сөз"_s, u"[WARNING:сақ бол] сөз"_s},
        {"closingVariants", u"x [NOTE] b [NOTE/]"_s, u"x [NOTE:b]"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shown(parse(row.text)), row.shown);
    }
}

TEST(InlineMarkerParser, ATextOfCalloutsOnlyIsTheirCards)
{
    const QList<InlineSpan> spans = parse(u"[TIP]a[/TIP] [NOTE]b[/NOTE]"_s, false, {u"TIP"_s});
    // The blank between the two callouts gives no span of its own. TIP is the segment's own tag
    // here, yet it still becomes a box because it does not fill the text alone.
    ASSERT_EQ(spans.size(), 2);
    const QList<const InlineCalloutBox *> cards = callouts(spans);
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->tag(), u"TIP"_s);
    EXPECT_EQ(cards[1]->tag(), u"NOTE"_s);
    EXPECT_EQ(cards[1]->content(), u"b"_s);
    EXPECT_EQ(cards[1]->style(), kStyle);
}

TEST(InlineMarkerParser, AWholeCalloutOfTheSegmentsOwnTagIsLeftToItsCallout)
{
    // A box would be shown as [TIP:Мәтін]. The bare word proves that the callout was unwrapped,
    // and the outer spaces trimmed with it.
    EXPECT_EQ(shown(parse(u" [TIP]Мәтін[/TIP] "_s, false, {u"TIP"_s})), u"Мәтін"_s);
    // Without the tag, or with other text beside it, it is an inline card.
    EXPECT_EQ(shown(parse(u"[TIP]Мәтін[/TIP]"_s)), u"[TIP:Мәтін]"_s);
    EXPECT_EQ(shown(parse(u"a [TIP]Мәтін[/TIP]"_s, false, {u"TIP"_s})), u"a [TIP:Мәтін]"_s);
}

// A placeholder typed in content names itself; expansion stops instead of running forever.
TEST(InlineMarkerParser, ASelfNamingPlaceholderIsDropped)
{
    // This is the first bold run, so it is stored at index 0, the very index its own content
    // names.
    const QList<InlineSpan> spans = parse(u"x [B]y ___BOLD_0___[/B] z"_s);
    // Of the two spaces before z, one ended the bold content and the other followed the closing
    // token.
    EXPECT_EQ(shown(spans), u"x y  z"_s);
    EXPECT_EQ(styleOf(spans, u"y "_s)->fontWeight, 700);
    // Unknown indices, QUOTE and lower-case placeholders vanish too.
    EXPECT_EQ(shown(parse(u"a___BOLD_9___b___QUOTE_0___c___bold_0___d"_s)), u"abcd"_s);
}

TEST(InlineMarkerParser, TheScriptTransformLeavesMarkerTokensAlone)
{
    // Stands in for the Zaze conversion: every Cyrillic letter becomes another script's letter.
    const auto convert = [](const QString &text) {
        QString out = text;
        for (QChar &c : out) {
            // Latin letters lie outside this range and would survive in any case, so the tokens at
            // risk are the ones written in Cyrillic.
            if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
                c = QChar(u'\u0627');
        }
        return out;
    };
    // Known tokens come back in canonical form. [сөз] is no marker, so its three letters are
    // converted and its brackets kept.
    EXPECT_EQ(InlineMarkerParser::transformOutsideMarkers(u"[Кеңес]ас[/ кеңес ] [В]б[/В] [сөз]"_s, convert),
        u"[TIP]اا[/TIP] [B]ا[/B] [ااا]"_s);
    // A marker typed in the text is not a token to restore.
    EXPECT_EQ(InlineMarkerParser::transformOutsideMarkers(u"[B]__TAGMK0__"_s, convert), u"[B]__TAGMK0__"_s);
}

namespace {

// The extraction as first written: after every match the search starts again from the beginning.
QString extractLiterally(const QString &input, const QStringList &segmentTags, QList<InlineCalloutEntry> &entries)
{
    QStringList names;
    for (const auto &[key, tag] : InlineMarkerParser::calloutAliases())
        names += key;
    names += SegmentTagUtils::calloutTags();
    names.removeDuplicates();
    // Group 1 is the name and group 2 the content, taken lazily up to the nearest closing token of
    // the same name. The slash may stand before the closing name, after it or be absent. Flag i
    // lets the closing name differ in case, and s lets the content run over line breaks.
    const EcmaRegex pattern(
        uR"(\[\s*()"_s + names.join(u'|') + uR"()\s*\](.*?)\[\s*(?:/\s*\1|\1\s*/|\1)\s*\])"_s, u"is");
    QString text = input;
    // Starting over matters because a removal can join its two sides into a new token. The loop
    // ends because each pass takes at least two pairs of brackets out of the text and adds none.
    while (const auto match = pattern.match(text)) {
        QString tag = match->captured(1).trimmed().toUpper();
        tag = InlineMarkerParser::calloutAlias(tag).value_or(tag);
        const QString content = match->captured(2).trimmed();
        if (content.isEmpty()) {
            // Nothing is added to `entries`, so an empty callout uses up no placeholder number.
            text.remove(match->start(), match->length());
        } else if (segmentTags.contains(tag) && text.first(match->start()).trimmed().isEmpty()
            && text.sliced(match->end()).trimmed().isEmpty()) {
            // The content becomes the whole text and is searched again. A TIP around
            // "[NOTE]inner[/NOTE] outer" first leaves just that, and the next pass turns it into
            // "___CALLOUT_0___ outer".
            text = content;
        } else {
            // The size is read before the entry is added, so the number in the placeholder is the
            // index the entry will have.
            text.replace(
                match->start(), match->length(), u"___CALLOUT_"_s + QString::number(entries.size()) + u"___"_s);
            entries += InlineCalloutEntry {tag, content};
        }
    }
    return text;
}

} // namespace

TEST(InlineMarkerParser, CalloutExtractionResumesAsTheLiteralRuleWouldEnd)
{
    // Forty filled callouts, each followed by an empty one, so replacements and removals alternate
    // through one long text.
    const QString many = [] {
        QString text;
        for (int i = 0; i < 40; ++i)
            text += u"сөз [TIP]кеңес "_s + QString::number(i) + u"[/TIP] [NOTE][/NOTE]"_s;
        return text;
    }();
    // In the second row, removing the NOTE pair leaves "[TIP]x[/TIP] after". Its opening bracket
    // lies before the cut, so a search resumed at the cut itself would miss this callout.
    const QString rows[] = {
        u"[TIP]a[/TIP] [NOTE]b[/NOTE] [TIP]c[/tip]"_s,
        u"[TI[NOTE][/NOTE]P]x[/TIP] after"_s, // a removal that completes a token
        u"[TIP]a[/TI[NOTE] [/NOTE]P] rest"_s, // one that completes a closing token
        u" [TIP] [NOTE]inner[/NOTE] outer [/TIP] "_s, // the segment's own tag around another callout
        u"[TIP]x [NOTE]y[/NOTE][/TIP] z"_s,
        u"[Мысал]бір[/МЫСАЛ][warning]екі[/ warning][LIST_DOT]үш[LIST_DOT/]"_s,
        many,
    };
    for (const QString &text : rows) {
        SCOPED_TRACE(text.left(60).toStdString());
        QList<InlineCalloutEntry> resumed;
        QList<InlineCalloutEntry> literal;
        const InlineMarkerParser parser(false, {u"TIP"_s});
        EXPECT_EQ(parser.extractInlineCalloutTags(text, resumed), extractLiterally(text, {u"TIP"_s}, literal));
        // The text holds just the placeholder numbers, so the tags and contents behind them need a
        // comparison of their own.
        EXPECT_EQ(resumed, literal);
    }
}
