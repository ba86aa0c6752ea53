/*
 * Turns the many written forms of a content tag into one canonical name and builds tag reading and
 * tag removal on top of that. Reading runs from a raw bracket token through parseBracketTagToken
 * to normalizeTagToken, which folds letters and separators and then looks up synonyms; the
 * extract, collect and append methods gather the resulting names without duplicates, in order of
 * first appearance. Removal runs the other way: stripDanglingRenderTokens asks the same parser
 * which tokens are tags, and sanitizePreviewText adds hand-written pattern matchers around it. The
 * shared state is a set of function-local static tables, filled on first use and then read only.
 */
#include "app/models/segments/segment_tag_utils.h"

#include "app/utils/text/bracket_tokens.h"
#include "app/utils/text/content_text.h"

#include <algorithm>

using namespace contentText;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxTokenLength = 80; // brackets included, for tokens found inside a text
constexpr qsizetype kMaxLeadingClose = 80; // position of the first "]" of a leading token
// Counts rounds, so a repeated tag uses one up although it is listed once.
constexpr int kMaxLeadingTags = 6;
constexpr qsizetype kMaxRenderTokenSpan = 142; // "[" to "]" when removing render tokens
// Depth starts at 0 for the member's own value, so values at depths 0 to 4 are read and anything
// nested deeper is ignored.
constexpr int kMaxExplicitDepth = 5;

// Marks that count as one run in canonicalForm, where "?!" gives one space and not two.
bool isPunctuationRun(QChar c)
{
    return c == u'!' || c == u'?' || c == u'.' || c == u',' || c == u':' || c == u';';
}

// Separators that canonicalForm folds into a single "_", so "LIST-DOT", "list / dot" and "LIST
// DOT" all give LIST_DOT.
bool isJoinerRun(QChar c)
{
    return c == u'-' || c == u'/' || c == u'\\' || isPatternSpace(c);
}

// Stands in for the word class behind "\b" in matchLinkMarker; only ASCII counts, so a Cyrillic
// letter after "LINK" is a word boundary.
bool isAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// Steps 1 to 6 of the canonical name: everything but the synonym lookup.
QString canonicalForm(const QString &token)
{
    // Upper case comes first, so the synonym keys and the tag lists need one case only.
    const QString upper = trimmed(token).toUpper();
    QString out;
    out.reserve(upper.size());
    bool inPunctuation = false;
    for (QChar c : upper) {
        if (c == u'\u0412' || c == u'\u0432')
            c = u'B';
        else if (c == u'\u0406' || c == u'\u0456')
            c = u'I';
        // The run flag is left as it is, so "?(!" is still one punctuation run.
        if (c == u'[' || c == u']' || c == u'(' || c == u')' || c == u'{' || c == u'}')
            continue; // removed before punctuation runs are counted
        if (isPunctuationRun(c)) {
            if (!inPunctuation)
                out += u' ';
            inPunctuation = true;
            continue;
        }
        inPunctuation = false;
        out += c;
    }
    // Runs of dashes, slashes and white space (the spaces from punctuation included) become "_".
    QString joined;
    joined.reserve(out.size());
    for (QChar c : out) {
        // An underscore already in the name joins the run as well: "LIST_ - DOT" becomes LIST_DOT,
        // not LIST___DOT.
        if (isJoinerRun(c) || c == u'_') {
            if (!joined.endsWith(u'_'))
                joined += u'_';
        } else {
            joined += c;
        }
    }
    // Leading and trailing marks have become "_" by now and are cut here: "[!Tip]" went through "
    // TIP" and "_TIP" and ends as TIP. A token made only of marks ends as an empty name, which
    // callers treat as no tag.
    qsizetype start = 0;
    qsizetype end = joined.size();
    while (start < end && joined[start] == u'_')
        ++start;
    while (end > start && joined[end - 1] == u'_')
        --end;
    return joined.mid(start, end - start);
}

// Past the end of the text the view is empty, so a word never matches there and callers need no
// bounds check of their own.
bool startsWithIgnoringCase(QStringView text, qsizetype at, QStringView word)
{
    return text.mid(at).startsWith(word, Qt::CaseInsensitive);
}

// "[", optional "/", optional "!", "LINK", then nothing or white space and any text, then "]" (case ignored).
bool isLinkToken(const QString &token)
{
    if (token.size() < 2 || token.front() != u'[' || token.back() != u']')
        return false;
    // The index of the closing bracket; the scan stops before it, so the bracket is never taken
    // for content.
    const qsizetype last = token.size() - 1;
    qsizetype i = 1;
    auto skipSpaces = [&] {
        while (i < last && isPatternSpace(token[i]))
            ++i;
    };
    skipSpaces();
    if (i < last && token[i] == u'/')
        ++i;
    skipSpaces();
    if (i < last && token[i] == u'!')
        ++i;
    skipSpaces();
    // The second test keeps the four letters in front of the closing bracket.
    if (!startsWithIgnoringCase(token, i, u"LINK") || i + 4 > last)
        return false;
    i += 4;
    const QStringView rest = QStringView(token).mid(i, last - i);
    // White space must follow the word, so "[LINK 5]" passes while "[LINKS]" and "[LINK:5]" do
    // not; stripDanglingRenderTokens catches those two by their name's prefix.
    return !rest.contains(u']') && (rest.isEmpty() || isPatternSpace(rest.front()));
}

// Replaces every match of a pattern that begins with "[" by one space; the matcher gives the match's end.
template<typename Matcher>
QString replaceBracketMatches(const QString &text, Matcher matchAt)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'[') {
            const qsizetype end = matchAt(text, i);
            // A matcher answers -1 for no match. The bracket is then copied and the scan moves on
            // by one character, so a token nested behind a stray "[" is still found.
            if (end > i) {
                // A space and not nothing, so the words on both sides do not grow together;
                // sanitizePreviewText collapses the surplus afterwards.
                out += u' ';
                i = end;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

// \[\s*/?\s*LINK\b[^\]]*\]   (case ignored)
qsizetype matchLinkMarker(const QString &s, qsizetype p)
{
    qsizetype i = p + 1;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    if (i < s.size() && s[i] == u'/')
        ++i;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    if (!startsWithIgnoringCase(s, i, u"LINK"))
        return -1;
    i += 4;
    // The word boundary: "[LINKS]" is refused here, "[link:5]" goes on to the search for its
    // bracket.
    if (i < s.size() && isAsciiWordChar(s[i]))
        return -1;
    // No length limit applies, so this also takes link markers longer than kMaxRenderTokenSpan.
    const qsizetype close = s.indexOf(u']', i);
    return close < 0 ? -1 : close + 1;
}

// \[\s*/?\s*[A-Z_]{2,32}(?:\s+[^\]]{0,64})?\s*\]   (case kept)
qsizetype matchUpperCaseToken(const QString &s, qsizetype p)
{
    qsizetype i = p + 1;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    if (i < s.size() && s[i] == u'/')
        ++i;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    const qsizetype nameStart = i;
    // Lower case and digits end the name: "[Note]" has a name of length 1 and "[AB1]" has a rest
    // that starts with a digit, so both stay in the text.
    while (i < s.size() && ((s[i] >= u'A' && s[i] <= u'Z') || s[i] == u'_'))
        ++i;
    const qsizetype nameLength = i - nameStart;
    if (nameLength < 2 || nameLength > 32)
        return -1;
    const qsizetype close = s.indexOf(u']', i);
    if (close < 0)
        return -1;
    const QStringView rest = QStringView(s).mid(i, close - i);
    if (rest.isEmpty())
        return close + 1;
    // Text may follow the name only after white space; "[NOTE:x]" is refused.
    if (!isPatternSpace(rest.front()))
        return -1;
    qsizetype lead = 0;
    while (lead < rest.size() && isPatternSpace(rest[lead]))
        ++lead;
    if (lead == rest.size())
        return close + 1;
    qsizetype trail = 0;
    // Needs no lower bound: the check above has shown that at least one character is not white
    // space.
    while (isPatternSpace(rest[rest.size() - 1 - trail]))
        ++trail;
    // White space at both ends is free, since the pattern's own white space parts can absorb it;
    // only what lies between counts towards the 64.
    return rest.size() - lead - trail <= 64 ? close + 1 : -1;
}

// Removes, at every line start, what the matcher accepts there (a multi-line "^" pattern, replaced by nothing).
template<typename Matcher>
QString removeAtLineStarts(const QString &s, Matcher matchAt)
{
    QString out;
    out.reserve(s.size());
    qsizetype copied = 0;
    qsizetype p = 0;
    while (p < s.size()) {
        // The test looks at the original text, not at the output. After a removal the position is
        // usually in the middle of a line, so "> > a" loses one marker and becomes "> a".
        if (p == 0 || isLineTerminator(s[p - 1])) {
            const qsizetype end = matchAt(s, p);
            if (end > p) {
                // Copies the untouched stretch since the last match in one piece; the tail after
                // the last match is added after the loop.
                out += QStringView(s).mid(copied, p - copied);
                copied = end;
                p = end;
                continue;
            }
        }
        ++p;
    }
    out += QStringView(s).mid(copied);
    return out;
}

// ^\s*(?:>|&gt;)\s*
qsizetype matchQuoteMarker(const QString &s, qsizetype p)
{
    // White space before the marker belongs to the match and is removed with it, including any
    // line breaks among it.
    qsizetype i = p;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    if (i < s.size() && s[i] == u'>')
        i += 1;
    else if (QStringView(s).mid(i).startsWith(u"&gt;"))
        i += 4;
    else
        return -1;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    return i;
}

// ^\s*#{1,6}\s+
qsizetype matchHeadingMark(const QString &s, qsizetype p)
{
    qsizetype i = p;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    const qsizetype hashes = i;
    while (i < s.size() && s[i] == u'#')
        ++i;
    // White space has to follow one to six marks, so "#topic", "####### x" and a lone "#" at the
    // end of the text are kept.
    if (i - hashes < 1 || i - hashes > 6 || i >= s.size() || !isPatternSpace(s[i]))
        return -1;
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    return i;
}

// Puts a backslash before each character with a meaning in a pattern, so that a tag name is
// matched literally.
QString escapeForPattern(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (QStringView(u"\\^$.*+?()[]{}|/").contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

// Keeps the first position of a name and drops empty ones, so callers can pass the result of
// normalizeTagToken unchecked.
void addUnique(QStringList &names, const QString &name)
{
    if (!name.isEmpty() && !names.contains(name))
        names += name;
}

// Walks a JSON value of any shape and adds the tag names it finds. Numbers and booleans add
// nothing.
void collectExplicit(const ordered_json &value, int depth, QStringList &names)
{
    if (value.is_null() || depth >= kMaxExplicitDepth)
        return;
    if (value.is_string()) {
        const QString text = trimmed(string(value));
        if (text.isEmpty())
            return;
        const QStringList bracketTags = SegmentTagUtils::extractBracketTags(text);
        // Bracket tokens win over separators: "[!TIP], note" gives TIP alone, because the text
        // outside the brackets is not split.
        if (!bracketTags.isEmpty()) {
            for (const QString &name : bracketTags)
                addUnique(names, name);
            return;
        }
        // Without bracket tags the text is a list: "tip; note|fact" gives TIP, NOTE and FACT.
        // Blank pieces, as in "tip,,note", are skipped.
        QStringList pieces {QString()};
        for (QChar c : text) {
            if (c == u',' || c == u';' || c == u'|')
                pieces += QString();
            else
                pieces.back() += c;
        }
        if (pieces.size() == 1) {
            addUnique(names, SegmentTagUtils::normalizeTagToken(text));
            return;
        }
        for (const QString &piece : pieces) {
            if (!isBlank(piece))
                addUnique(names, SegmentTagUtils::normalizeTagToken(piece));
        }
    } else if (value.is_array()) {
        for (const ordered_json &element : value)
            collectExplicit(element, depth + 1, names);
    } else if (value.is_object()) {
        for (const auto &[key, element] : value.items()) {
            const QString lower = QString::fromStdString(key).toLower();
            // Inside an object only members whose key contains one of these words are followed, so
            // neighbouring texts such as a title are not read as tags.
            if (lower.contains(u"tag") || lower.contains(u"label"))
                collectExplicit(element, depth + 1, names);
        }
    }
}

} // namespace

// The order matters to inlineCalloutRegexAlternation, which keeps it among names of equal length.
const QStringList &SegmentTagUtils::calloutTags()
{
    static const QStringList tags {u"WARNING"_s, u"CAUTION"_s, u"DANGER"_s, u"ERROR"_s, u"INFO"_s, u"NOTE"_s, u"TIP"_s,
        u"SUCCESS"_s, u"IMPORTANT"_s, u"QUOTE"_s, u"SUBHEADING"_s, u"LEAD"_s, u"CONCLUSION"_s, u"DIVIDER"_s,
        u"LIST_NUM"_s, u"LIST_DOT"_s, u"LIST_STEPS"_s, u"TABLE"_s, u"DEFINITION"_s, u"EXAMPLE"_s, u"FACT"_s, u"FAQ"_s,
        u"MOTIVATION"_s, u"HUMOR"_s, u"SPOILER"_s, u"STORY"_s, u"DIALOGUE"_s, u"POEM"_s, u"IMG"_s, u"VIDEO"_s,
        u"CODE"_s, u"TASK"_s, u"TEXT"_s};
    return tags;
}

const QStringList &SegmentTagUtils::knownTags()
{
    static const QStringList tags = calloutTags() + QStringList {u"TITLE"_s, u"THUMBNAIL"_s, u"BOOK"_s};
    return tags;
}

const QStringList &SegmentTagUtils::inlineFormattingTags()
{
    static const QStringList tags {u"B"_s, u"TERM"_s, u"I"_s, u"QUOTE"_s};
    return tags;
}

// Several names share one callout: CAUTION and DANGER show as WARNING, SUCCESS as TIP. A name
// mapped to itself is listed too, so the first lookup in normalizeInlineCalloutToken finds it.
const QList<std::pair<QString, QString>> &SegmentTagUtils::inlineCalloutNames()
{
    static const QList<std::pair<QString, QString>> names {{u"TIP"_s, u"TIP"_s}, {u"IMPORTANT"_s, u"IMPORTANT"_s},
        {u"FACT"_s, u"FACT"_s}, {u"MOTIVATION"_s, u"MOTIVATION"_s}, {u"QUOTE"_s, u"QUOTE"_s},
        {u"WARNING"_s, u"WARNING"_s}, {u"DEFINITION"_s, u"DEFINITION"_s}, {u"NOTE"_s, u"NOTE"_s},
        {u"INFO"_s, u"INFO"_s}, {u"EXAMPLE"_s, u"EXAMPLE"_s}, {u"FAQ"_s, u"FAQ"_s}, {u"LIST_DOT"_s, u"LIST_DOT"_s},
        {u"CAUTION"_s, u"WARNING"_s}, {u"DANGER"_s, u"WARNING"_s}, {u"SUCCESS"_s, u"TIP"_s}};
    return names;
}

// Maps the canonical form of a written variant to its tag. Values are final names and are not
// looked up again, so a new entry must point straight at the tag it means.
const QHash<QString, QString> &SegmentTagUtils::tagSynonyms()
{
    static const QHash<QString, QString> synonyms = [] {
        const QList<std::pair<const char16_t *, QStringList>> table {
            {u"FACT", {u"ФАКТ"_s, u"ФАКТІ"_s, u"FAKT"_s}},
            {u"SPECIAL", {u"SPECIAL"_s, u"АРНАУЛЫ"_s}},
            {u"FEATURED", {u"FEATURED"_s}},
            {u"STORY",
                {u"ХИКАЯ"_s, u"ХИКАЯТ"_s, u"ХИКАЯЛАР"_s, u"ӘҢГІМЕ"_s, u"ӘҢГІМЕЛЕР"_s, u"ӘНГІМЕ"_s, u"АНГІМЕ"_s,
                    u"АНГИМЕ"_s, u"АНГИМЕЛЕР"_s}},
            {u"QUOTE", {u"ДӘЙЕКСӨЗ"_s, u"ДАЙЕКСОЗ"_s}},
            {u"TIP", {u"КЕҢЕС"_s, u"КЕНЕС"_s}},
            {u"WARNING", {u"ЕСКЕРТУ"_s}},
            {u"NOTE", {u"ЕСКЕРТПЕ"_s}},
            {u"INFO", {u"АҚПАРАТ"_s, u"АКПАРАТ"_s}},
            {u"IMPORTANT", {u"МАҢЫЗДЫ"_s, u"МАНЫЗДЫ"_s}},
            {u"DEFINITION", {u"АНЫҚТАМА"_s, u"АНЫКТАМА"_s}},
            {u"EXAMPLE", {u"МЫСАЛ"_s}},
            {u"FAQ", {u"СҰРАҚ"_s, u"СУРАК"_s}},
            {u"MOTIVATION", {u"МОТИВАЦИЯ"_s}},
            {u"DIALOGUE", {u"ДИАЛОГ"_s}},
            {u"POEM", {u"ӨЛЕҢ"_s, u"ОЛЕН"_s}},
            {u"TASK", {u"ТАПСЫРМА"_s}},
            {u"CONCLUSION", {u"ҚОРЫТЫНДЫ"_s, u"КОРЫТЫНДЫ"_s}},
            {u"SUBHEADING", {u"ТАҚЫРЫПША"_s, u"ТАКЫРЫПША"_s}},
            {u"LEAD", {u"КІРІСПЕ"_s}},
            {u"SPOILER", {u"СПОЙЛЕР"_s}},
            {u"LIST_NUM", {u"LIST_NUM"_s, u"LISTNUM"_s, u"NUM_LIST"_s, u"NUMBERED"_s}},
            {u"LIST_DOT", {u"LIST_DOT"_s, u"LISTDOT"_s}},
            {u"LIST_STEPS", {u"LIST_STEPS"_s, u"STEPS"_s}},
        };
        // Keys are built with canonicalForm and not with normalizeTagToken: the latter calls
        // tagSynonyms(), which would re-enter the initialization of this very static.
        QHash<QString, QString> map;
        for (const auto &[canonical, variants] : table) {
            // Keys go through the same letter folding as tokens, so "ФАКТІ" and "ФАКТI" are one key.
            for (const QString &variant : variants)
                map.insert(canonicalForm(variant), QString::fromUtf16(canonical));
        }
        return map;
    }();
    return synonyms;
}

// Expects a canonical name; the comparison is exact, so "tip" or a synonym must pass through
// normalizeTagToken first. The same holds for the two checks below.
bool SegmentTagUtils::isCalloutTag(const QString &name)
{
    static const QSet<QString> set(calloutTags().begin(), calloutTags().end());
    return set.contains(name);
}

bool SegmentTagUtils::isKnownTag(const QString &name)
{
    static const QSet<QString> set(knownTags().begin(), knownTags().end());
    return set.contains(name);
}

bool SegmentTagUtils::isInlineFormattingTag(const QString &name)
{
    return inlineFormattingTags().contains(name);
}

// Run before brackets are compared, because an unseen character in front of "[" would make a
// startsWith test fail, and one inside a name would make it miss its table entry.
QString SegmentTagUtils::stripInvisible(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0xFEFF || u == 0x200B || u == 0x200C || u == 0x200D)
            continue;
        out += u == 0x00A0 ? QChar(u' ') : c;
    }
    return out;
}

QString SegmentTagUtils::normalizeTagToken(const QString &token)
{
    const QString form = canonicalForm(token);
    if (form.isEmpty())
        return form;
    // A name without a synonym is returned in its folded form, so unknown tags survive: "my tag"
    // gives MY_TAG.
    return tagSynonyms().value(form, form);
}

// Accepts exactly one token with nothing around it but white space. Everything inside the brackets
// goes into the name, so "[NOTE some text]" gives NOTE_SOME_TEXT, which is not a known tag.
std::optional<ParsedSegmentTagToken> SegmentTagUtils::parseBracketTagToken(const QString &text)
{
    const QString t = trimmed(stripInvisible(text));
    if (t.size() <= 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return std::nullopt;
    QString inner = trimmed(t.mid(1, t.size() - 2));
    if (inner.isEmpty())
        return std::nullopt;
    ParsedSegmentTagToken token;
    // A bang anywhere inside counts, not just at the ends.
    token.hasBang = inner.contains(u'!');
    // The slash is taken off before the bang, so "[/!TIP]" is a closing token with a bang. A slash
    // at the end, as in "[TIP/]", marks closing as well.
    if (inner.startsWith(u'/')) {
        inner = trimmedStart(inner.mid(1));
        token.isClosing = true;
    }
    if (inner.endsWith(u'/')) {
        inner = trimmedEnd(inner.chopped(1));
        token.isClosing = true;
    }
    if (inner.startsWith(u'!')) {
        inner = trimmedStart(inner.mid(1));
        token.hasBang = true;
    }
    if (inner.endsWith(u'!')) {
        inner = trimmedEnd(inner.chopped(1));
        token.hasBang = true;
    }
    qsizetype start = 0;
    qsizetype end = inner.size();
    while (start < end && inner[start] == u'!')
        ++start;
    while (end > start && inner[end - 1] == u'!')
        --end;
    inner = trimmed(inner.mid(start, end - start));
    if (inner.isEmpty())
        return std::nullopt;
    // Still empty when the inside was made of marks alone, such as "[?]"; that is no tag.
    token.name = normalizeTagToken(inner);
    if (token.name.isEmpty())
        return std::nullopt;
    return token;
}

QList<ParsedSegmentTagToken> SegmentTagUtils::extractBracketTagTokens(const QString &text)
{
    QList<ParsedSegmentTagToken> tokens;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'[', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0)
            break;
        // Set before the length test, so an overlong token is skipped as a whole and the scan goes
        // on behind its bracket.
        from = close + 1;
        if (close - open + 1 > kMaxTokenLength)
            continue;
        if (auto token = parseBracketTagToken(text.mid(open, close - open + 1)))
            tokens += *token;
    }
    return tokens;
}

// Closing tokens are left out, so "[TIP]a[/TIP]" gives TIP once and a lone "[/TIP]" gives nothing.
QStringList SegmentTagUtils::extractBracketTags(const QString &text)
{
    QStringList names;
    for (const ParsedSegmentTagToken &token : extractBracketTagTokens(text)) {
        if (!token.isClosing)
            addUnique(names, token.name);
    }
    return names;
}

// Reads tags from the start of a text until something else comes. "> [!TIP] - [!NOTE] text" gives
// TIP and NOTE: the quote mark goes, then each token with the one colon or dash behind it, and
// "text" ends the loop. With BangRule::Required, "[TIP] text" gives nothing.
QStringList SegmentTagUtils::extractLeadingMetadataTags(const QString &text, BangRule bang)
{
    QStringList names;
    QString t = trimmedStart(stripInvisible(text));
    for (int round = 0; round < kMaxLeadingTags && !t.isEmpty(); ++round) {
        if (t.startsWith(u'>'))
            t = trimmedStart(t.mid(1));
        else if (t.startsWith(u"&gt;"))
            t = trimmedStart(t.mid(4));
        if (!t.startsWith(u'['))
            break;
        const qsizetype close = t.indexOf(u']');
        // The position counts from 0, so the longest token accepted here has 81 characters.
        if (close < 0 || close > kMaxLeadingClose)
            break;
        const auto token = parseBracketTagToken(t.left(close + 1));
        if (!token || token->isClosing || (bang == BangRule::Required && !token->hasBang))
            break;
        addUnique(names, token->name);
        t = trimmedStart(t.mid(close + 1));
        if (t.startsWith(u':') || t.startsWith(u'-') || t.startsWith(u'\u2013') || t.startsWith(u'\u2014'))
            t = trimmedStart(t.mid(1));
    }
    return names;
}

// Names come out in the order of the key list, not in the order of the object's members. A value
// that is not an object gives an empty list.
QStringList SegmentTagUtils::collectExplicitTagsFromJson(const ordered_json &object)
{
    static const char *const keys[]
        = {"tag", "tags", "specialTag", "specialTags", "special_tag", "special_tags", "segmentTag", "segmentTags",
            "segment_tag", "segment_tags", "tagName", "tagNames", "tag_name", "tag_names", "label", "labels"};
    QStringList names;
    if (!object.is_object())
        return names;
    for (const char *key : keys)
        collectExplicit(member(object, key), 0, names);
    return names;
}

// Adds each missing tag as " [!NAME]". Type "text [!TIP]" with tags "tip" and "note" gives "text
// [!TIP] [!NOTE]", since "tip" normalizes to a name already present.
QString SegmentTagUtils::appendTagsToType(const QString &type, const QStringList &tags)
{
    QString result = trimmed(stripInvisible(type));
    if (result.isEmpty())
        result = u"unknown"_s;
    QStringList present = extractBracketTags(result);
    for (const QString &tag : tags) {
        const QString name = normalizeTagToken(tag);
        if (name.isEmpty() || present.contains(name))
            continue;
        result += QStringLiteral(" [!") + name + u']';
        // Keeps two spellings of one tag in the same list from being added twice.
        present += name;
    }
    return trimmed(result);
}

std::optional<QString> SegmentTagUtils::normalizeInlineCalloutToken(const QString &text)
{
    const QString t = trimmed(stripInvisible(text));
    if (t.isEmpty())
        return std::nullopt;
    auto lookup = [](const QString &name) -> std::optional<QString> {
        for (const auto &[key, callout] : inlineCalloutNames()) {
            if (key == name)
                return callout;
        }
        return std::nullopt;
    };
    // The mapping has to be asked before isCalloutTag: CAUTION, DANGER and SUCCESS are callout
    // tags themselves and would otherwise be returned unmapped.
    if (auto callout = lookup(t.toUpper()))
        return callout;
    // Second try for synonyms and decorated forms: "[!caution]" becomes CAUTION and then WARNING.
    const QString canonical = normalizeTagToken(t);
    if (canonical.isEmpty())
        return std::nullopt;
    if (auto callout = lookup(canonical))
        return callout;
    if (isCalloutTag(canonical))
        return canonical;
    return std::nullopt;
}

const QString &SegmentTagUtils::inlineCalloutRegexAlternation()
{
    static const QString alternation = [] {
        QStringList names;
        for (const auto &entry : inlineCalloutNames())
            addUnique(names, entry.first);
        for (const QString &tag : calloutTags())
            addUnique(names, tag);
        // A pattern tries its alternatives from left to right, so longer names go first; a name
        // that begins another one could otherwise match too early.
        std::stable_sort(
            names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (QString &name : names)
            name = escapeForPattern(name);
        return names.join(u'|');
    }();
    return alternation;
}

// Removes tag tokens from text and leaves other bracketed text alone. The preserve list may hold
// any spelling, because its names are normalized before use.
QString SegmentTagUtils::stripDanglingRenderTokens(
    const QString &text, const QSet<QString> &preserveTags, InlineFormatting inlineFormatting)
{
    if (text.isEmpty() || !text.contains(u'['))
        return text;
    QSet<QString> preserved;
    for (const QString &tag : preserveTags) {
        const QString name = normalizeTagToken(tag);
        if (!name.isEmpty())
            preserved.insert(name);
    }
    // The span counts both brackets.
    return bracketTokens::rewrite(text, kMaxRenderTokenSpan - 1, [&](const QString &token) -> std::optional<QString> {
        if (isLinkToken(trimmed(stripInvisible(token))))
            return QString();
        if (const auto parsed = parseBracketTagToken(token)) {
            // Tested before the preserve list, so a preserved name protects "[TIP]" and "[/TIP]"
            // but not "[!TIP]".
            if (parsed->hasBang)
                return QString();
            const QString &name = parsed->name;
            if (!preserved.contains(name)
                && (isKnownTag(name) || (inlineFormatting == InlineFormatting::Strip && isInlineFormattingTag(name))
                    || name.startsWith(u"LINK") || name == u"URL"))
                return QString();
        }
        return std::nullopt;
    });
}

// Makes one plain text for a preview. The steps build on each other, so their order must stay.
QString SegmentTagUtils::sanitizePreviewText(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString t = stripInvisible(text);
    t.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    // Quote marks go before heading marks: "> # Title" becomes "# Title", and only then does the
    // "#" stand at a line start.
    t = removeAtLineStarts(t, matchQuoteMarker);
    t = removeAtLineStarts(t, matchHeadingMark);
    t = stripDanglingRenderTokens(t);
    t = replaceBracketMatches(t, matchLinkMarker);
    // Takes what the vocabulary does not know, such as "[NOTE some text]", whose parsed name is no
    // known tag.
    t = replaceBracketMatches(t, matchUpperCaseToken);
    // Has to precede the loop below, which drops just the one space directly in front of a mark:
    // "a [NOTE x]." becomes "a ." and then "a.".
    t = collapseSpaces(t);
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool spaceBeforeMark = t[i] == u' ' && i + 1 < t.size() && QStringView(u",.;:!?").contains(t[i + 1]);
        if (!spaceBeforeMark)
            out += t[i];
    }
    return trimmed(out);
}
