/*
 * Rewrites a JavaScript regular expression in PCRE syntax, or throws std::invalid_argument when it
 * cannot. translate() makes an object for one pattern; run() first counts the capture groups, then
 * walks the source once and appends to m_out. The reading methods share m_pos as their cursor and
 * leave it just past what they consumed, so run() can dispatch on the next character. classAtom()
 * serves both classes and the escapes outside them. Case folding itself is not written into the
 * result, so the pattern has to be compiled with a matching caseless setting.
 */
#include "app/utils/text/ecma_pattern_translator.h"

#include <QSet>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ECMAScript WhiteSpace and LineTerminator (PCRE's \s lacks U+00A0, U+FEFF and the other Zs spaces).
const QString kSpaceBody = u"\\t\\n\\x{0B}\\f\\r\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
                           "\\x{205F}\\x{3000}\\x{FEFF}"_s;
// Like the other bodies, this is the inside of a class without its brackets, so the same text can
// be placed in [...] or [^...] and joined with other members.
const QString kLineTerminatorBody = u"\\n\\r\\x{2028}\\x{2029}"_s;
// Under /iu JavaScript's \w also takes the letters that fold onto ASCII word characters.
const QString kUnicodeCaselessWordBody = u"\\w\\x{17F}\\x{212A}"_s;
// The dot carries its own (?s:) switch, so it matches a line break whatever options the pattern is
// compiled with.
const QString kAnyChar = u"(?s:.)"_s;

// Under /u these are the characters that may follow a backslash as themselves; classAtom() adds
// '-' to them.
bool isSyntaxChar(QChar c)
{
    return QStringView(u"^$\\.*+?()[]{}|/").contains(c);
}

bool isAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QString hexEscape(char32_t cp)
{
    return u"\\x{"_s + QString::number(cp, 16) + u'}';
}

// JavaScript general category names (long and short) onto PCRE's short ones.
QString generalCategory(const QString &name)
{
    // Built once, on first use. Each pair is entered under its long name and under its PCRE name,
    // so "Letter" and "L" both give "L". JavaScript's LC has to become "L&", PCRE's name for cased
    // letters.
    static const QHash<QString, QString> names = [] {
        const char *pairs[][2] = {{"Letter", "L"}, {"Cased_Letter", "L&"}, {"LC", "L&"}, {"Uppercase_Letter", "Lu"},
            {"Lowercase_Letter", "Ll"}, {"Titlecase_Letter", "Lt"}, {"Modifier_Letter", "Lm"}, {"Other_Letter", "Lo"},
            {"Mark", "M"}, {"Combining_Mark", "M"}, {"Nonspacing_Mark", "Mn"}, {"Spacing_Mark", "Mc"},
            {"Enclosing_Mark", "Me"}, {"Number", "N"}, {"Decimal_Number", "Nd"}, {"digit", "Nd"},
            {"Letter_Number", "Nl"}, {"Other_Number", "No"}, {"Punctuation", "P"}, {"punct", "P"},
            {"Connector_Punctuation", "Pc"}, {"Dash_Punctuation", "Pd"}, {"Open_Punctuation", "Ps"},
            {"Close_Punctuation", "Pe"}, {"Initial_Punctuation", "Pi"}, {"Final_Punctuation", "Pf"},
            {"Other_Punctuation", "Po"}, {"Symbol", "S"}, {"Math_Symbol", "Sm"}, {"Currency_Symbol", "Sc"},
            {"Modifier_Symbol", "Sk"}, {"Other_Symbol", "So"}, {"Separator", "Z"}, {"Space_Separator", "Zs"},
            {"Line_Separator", "Zl"}, {"Paragraph_Separator", "Zp"}, {"Other", "C"}, {"Control", "Cc"}, {"cntrl", "Cc"},
            {"Format", "Cf"}, {"Surrogate", "Cs"}, {"Private_Use", "Co"}, {"Unassigned", "Cn"}};
        QHash<QString, QString> map;
        for (const auto &pair : pairs) {
            map.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
            map.insert(QString::fromLatin1(pair[1]), QString::fromLatin1(pair[1]));
        }
        for (const char *shortName : {"L", "Lu", "Ll", "Lt", "Lm", "Lo", "M", "Mn", "Mc", "Me", "N", "Nd", "Nl", "No",
                 "P", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "S", "Sm", "Sc", "Sk", "So", "Z", "Zs", "Zl", "Zp", "C",
                 "Cc", "Cf", "Cs", "Co", "Cn"})
            map.insert(QString::fromLatin1(shortName), QString::fromLatin1(shortName));
        return map;
    }();
    // An unknown name gives an empty string. appendProperty() relies on that to tell a category
    // from other properties.
    return names.value(name);
}

} // namespace

QString EcmaPatternTranslator::translate(QStringView pattern, Options options)
{
    return EcmaPatternTranslator(pattern, options).run();
}

EcmaPatternTranslator::EcmaPatternTranslator(QStringView pattern, Options options)
    : m_src(pattern)
    , m_options(options)
{
}

// Does not return: callers carry on after it as if the condition were ruled out. The offset is
// where reading had got to, which may be past the faulty piece.
void EcmaPatternTranslator::fail(const char *why) const
{
    // The pattern is filled in last, so a "%1" inside it is not taken for a place marker by a
    // later arg().
    throw std::invalid_argument(QStringLiteral("%1 at offset %2 in /%3/")
                                    .arg(QString::fromLatin1(why))
                                    .arg(m_pos)
                                    .arg(m_src.toString())
                                    .toStdString());
}

// Runs ahead of the translation because a reference may come before its group: whether \2 is a
// reference or an octal escape, and whether \k is a reference or a letter, depends on the whole
// pattern.
void EcmaPatternTranslator::countGroups()
{
    for (qsizetype i = 0; i < m_src.size(); ++i) {
        const QChar c = m_src[i];
        if (c == u'\\') {
            // Skips the escaped character, so "\(" is not counted as a group.
            ++i;
        } else if (c == u'[') {
            // A '(' inside a class is a plain member. The skip ends at the first unescaped ']',
            // the same place where characterClass() closes, so both see the same groups.
            for (++i; i < m_src.size() && m_src[i] != u']'; ++i) {
                if (m_src[i] == u'\\')
                    ++i;
            }
        } else if (c == u'(') {
            if (i + 1 >= m_src.size() || m_src[i + 1] != u'?') {
                // A plain '(' captures. Of the "(?" forms only "(?<name>" does, so "(?<=" and
                // "(?<!" are told apart by their fourth character. "(a)(?<n>b)[(]" counts 2.
                ++m_groupCount;
            } else if (i + 3 < m_src.size() && m_src[i + 2] == u'<' && m_src[i + 3] != u'=' && m_src[i + 3] != u'!') {
                ++m_groupCount;
                m_hasNamedGroups = true;
            }
        }
    }
}

QString EcmaPatternTranslator::run()
{
    countGroups();
    m_out.reserve(m_src.size() * 2);
    // For each open group: may the group be quantified once closed (lookbehinds may not).
    std::vector<bool> openGroups;
    // Whether the piece just written may be repeated. It is false at the start, after '(' and '|',
    // after an assertion and after a quantifier, so "*a", "(+" and "^*" are refused.
    bool canQuantify = false;
    while (m_pos < m_src.size()) {
        const QChar c = m_src[m_pos];
        switch (c.unicode()) {
        case '(': {
            // Both kinds are determined before group() runs, because group() moves m_pos past the
            // opener.
            const bool lookbehind = m_src.mid(m_pos).startsWith(u"(?<=") || m_src.mid(m_pos).startsWith(u"(?<!");
            const bool lookahead = m_src.mid(m_pos).startsWith(u"(?=") || m_src.mid(m_pos).startsWith(u"(?!");
            group();
            // A lookahead may be repeated only outside /u, as JavaScript allows it there for old
            // patterns. A lookbehind never may.
            openGroups.push_back(!lookbehind && !(lookahead && m_options.unicode));
            canQuantify = false;
            break;
        }
        case ')':
            if (openGroups.empty())
                fail("unmatched ')'");
            // The verdict stored at the matching '(' takes effect now, once the group is a
            // complete piece.
            canQuantify = openGroups.back();
            openGroups.pop_back();
            m_out += u')';
            ++m_pos;
            break;
        case '|':
            m_out += u'|';
            ++m_pos;
            canQuantify = false;
            break;
        case '^':
            // The double negation reads "no character before, or a line terminator before". A
            // plain (?<=[...]) would fail at the very start of the text, where there is nothing to
            // look back at. '$' uses the mirrored form for the end.
            m_out += m_options.multiline ? u"(?<![^"_s + kLineTerminatorBody + u"])"_s : u"^"_s;
            ++m_pos;
            canQuantify = false;
            break;
        case '$':
            // Compiled with DOLLAR_ENDONLY: without /m, $ is the very end, never before a final newline.
            m_out += m_options.multiline ? u"(?![^"_s + kLineTerminatorBody + u"])"_s : u"$"_s;
            ++m_pos;
            canQuantify = false;
            break;
        case '.':
            // Spelled out as a class because PCRE's own dot excludes only its configured newline,
            // while JavaScript's excludes all four terminators.
            m_out += m_options.dotAll ? kAnyChar : u"[^"_s + kLineTerminatorBody + u']';
            ++m_pos;
            canQuantify = true;
            break;
        case '[':
            characterClass();
            canQuantify = true;
            break;
        case '\\': {
            // Remembering the length lets the code below look at exactly what escape() added.
            const qsizetype before = m_out.size();
            escape();
            // \b and \B are assertions; everything else escape() emits is an atom.
            const QStringView emitted = QStringView(m_out).mid(before);
            canQuantify = emitted != u"\\b" && emitted != u"\\B";
            break;
        }
        case '*':
        case '+':
        case '?':
        case '{':
            // For '*', '+' and '?' this returns true or throws; only '{' can give false, and then
            // nothing has been consumed or written.
            if (quantifier()) {
                if (!canQuantify)
                    fail("nothing to repeat");
                canQuantify = false;
                break;
            }
            [[fallthrough]]; // a '{' that does not start a quantifier is a literal outside /u
        default:
            // Under /u a stray bracket is an error. Without it, appendLiteral() writes it escaped,
            // so PCRE cannot take it for syntax.
            if ((c == u'{' || c == u'}' || c == u']') && m_options.unicode)
                fail("lone quantifier bracket");
            appendLiteral(readLiteralChar(), m_out);
            canQuantify = true;
            break;
        }
    }
    // Too few ')' show only here, at the end; too many are caught at the ')' itself.
    if (!openGroups.empty())
        fail("unterminated group");
    return m_out;
}

// Copies a whole quantifier, with its lazy '?', to the output. Returns false with m_pos and m_out
// untouched when a '{' does not start one.
bool EcmaPatternTranslator::quantifier()
{
    qsizetype end = m_pos + 1;
    if (m_src[m_pos] == u'{') {
        // {n}, {n,} or {n,m}; anything else is not a quantifier.
        const auto digitsFrom = [&](qsizetype at) {
            qsizetype i = at;
            // isDigit() also accepts digits of other scripts, hence the extra ASCII limit.
            while (i < m_src.size() && m_src[i].isDigit() && m_src[i].unicode() < 0x80)
                ++i;
            return i;
        };
        qsizetype i = digitsFrom(end);
        // "{,5}" has no minimum and is literal text in JavaScript.
        if (i == end)
            return false;
        const qsizetype minEnd = i;
        qsizetype maxStart = -1;
        if (i < m_src.size() && m_src[i] == u',') {
            maxStart = i + 1;
            i = digitsFrom(maxStart);
        }
        if (i >= m_src.size() || m_src[i] != u'}')
            return false;
        // An open "{2,}" has no digits after the comma, so i equals maxStart and there is nothing
        // to compare. "{3,2}" is refused.
        if (maxStart >= 0 && i > maxStart
            && m_src.mid(end, minEnd - end).toULongLong() > m_src.mid(maxStart, i - maxStart).toULongLong())
            fail("numbers out of order in quantifier");
        end = i + 1;
    }
    if (end < m_src.size() && m_src[end] == u'?')
        ++end;
    m_out += m_src.mid(m_pos, end - m_pos);
    m_pos = end;
    // PCRE would read a following + as possessive and accept ** ; JavaScript has neither.
    if (m_pos < m_src.size()) {
        const QChar next = m_src[m_pos];
        if (next == u'*' || next == u'+' || next == u'?')
            fail("nothing to repeat");
    }
    return true;
}

// Writes only the opener. The contents and the ')' are handled by run(), which keeps the stack of
// open groups.
void EcmaPatternTranslator::group()
{
    const QStringView rest = m_src.mid(m_pos);
    if (!rest.startsWith(u"(?")) {
        m_out += u'(';
        ++m_pos;
        return;
    }
    // The lookbehind openers must be tried before the "(?<" test further down, which would
    // otherwise take "(?<=" for the start of a group name.
    for (const QStringView opener : {u"(?:", u"(?=", u"(?!", u"(?<=", u"(?<!"}) {
        if (rest.startsWith(opener)) {
            m_out += opener;
            m_pos += opener.size();
            return;
        }
    }
    if (rest.startsWith(u"(?<")) {
        const qsizetype close = rest.indexOf(u'>');
        // In "(?<n>" the '>' is at index 4. Index 3 means an empty name and -1 means no '>' at
        // all, so one comparison refuses both.
        if (close < 4)
            fail("invalid capture group name");
        m_out += rest.left(close + 1);
        m_pos += close + 1;
        return;
    }
    // PCRE extensions such as "(?>" or "(?#" end here instead of being passed through with a
    // meaning JavaScript does not give them.
    fail("invalid group");
}

// A surrogate pair is joined with or without /u, so a quantifier after an emoji repeats the whole
// character and not its second half.
char32_t EcmaPatternTranslator::readLiteralChar()
{
    const QChar c = m_src[m_pos++];
    if (c.isHighSurrogate() && m_pos < m_src.size() && m_src[m_pos].isLowSurrogate())
        return QChar::surrogateToUcs4(c, m_src[m_pos++]);
    return c.unicode();
}

// Writes one character so that PCRE takes it literally, both inside a class and outside. Letters
// and digits stay bare because a backslash would give many of them a special meaning; spaces and
// control characters become hexadecimal, for example \x{20}.
void EcmaPatternTranslator::appendLiteral(char32_t cp, QString &out) const
{
    // Half a pair is not a character in a UTF pattern, so it is reported here with its offset.
    if (cp >= 0xD800 && cp <= 0xDFFF)
        fail("a lone surrogate cannot be matched");
    if (cp < 0x80) {
        const char16_t c = char16_t(cp);
        if (isAsciiLetter(c) || (c >= '0' && c <= '9'))
            out += QChar(c);
        else if (c > 0x20 && c < 0x7F)
            out += u'\\', out += QChar(c); // escaped punctuation is always literal in PCRE
        else
            out += hexEscape(cp);
        return;
    }
    if (cp > 0xFFFF)
        out += QChar::highSurrogate(cp), out += QChar::lowSurrogate(cp);
    else
        out += QChar(char16_t(cp));
}

void EcmaPatternTranslator::escape()
{
    ++m_pos; // the backslash
    if (m_pos >= m_src.size())
        fail("\\ at end of pattern");
    // Handles what means something different outside a class (\b, \k, references) or needs no
    // class body. The rest goes to classAtom().
    const char16_t c = m_src[m_pos].unicode();
    switch (c) {
    case 'd':
    case 'D':
    case 'b':
    case 'B':
        // Without UCP, PCRE's \d, \w and \b are ASCII, as in JavaScript.
        m_out += u'\\', m_out += QChar(c);
        ++m_pos;
        return;
    case 'w':
    case 'W':
        // The two extra letters need a class, so \W becomes its negated form, [^...], and not a
        // bare \W.
        if (m_options.ignoreCase && m_options.unicode)
            m_out += (c == 'w' ? u"["_s : u"[^"_s) + kUnicodeCaselessWordBody + u']';
        else
            m_out += u'\\', m_out += QChar(c);
        ++m_pos;
        return;
    case 's':
    case 'S':
        m_out += (c == 's' ? u"["_s : u"[^"_s) + kSpaceBody + u']';
        ++m_pos;
        return;
    case 'k':
        if (m_options.unicode || m_hasNamedGroups) {
            const QStringView rest = m_src.mid(m_pos);
            const qsizetype close = rest.indexOf(u'>');
            // In "k<n>" the '>' is at index 3, so a smaller index means an empty name or none. The
            // copy of close characters from index 1 is then "<n>".
            if (!rest.startsWith(u"k<") || close < 3)
                fail("invalid named reference");
            m_out += u"\\k"_s + rest.mid(1, close).toString();
            m_pos += close + 1;
            return;
        }
        break;
    case 'p':
    case 'P':
        if (m_options.unicode) {
            ++m_pos;
            appendProperty(c == 'P', m_out);
            return;
        }
        break;
    default:
        if (c >= '1' && c <= '9') {
            qsizetype end = m_pos;
            while (end < m_src.size() && m_src[end].unicode() >= '0' && m_src[end].unicode() <= '9')
                ++end;
            // All the digits count as one number. With 12 groups \12 is a reference; with 2 groups
            // it is left for classAtom(), which reads octal 12, a line feed, or throws under /u.
            const qsizetype number = m_src.mid(m_pos, end - m_pos).toLongLong();
            if (number <= m_groupCount) {
                // The \g{} form cannot be misread: PCRE may take a bare \12 for an octal escape
                // when fewer than 12 groups stand before it.
                m_out += u"\\g{"_s + QString::number(number) + u'}';
                m_pos = end;
                return;
            }
        }
        break;
    }
    // Everything else stands for one character, read the way a class reads it.
    --m_pos;
    const ClassAtom atom = classAtom();
    if (atom.isSet)
        fail("invalid escape");
    appendLiteral(atom.cp, m_out);
}

// Reads one member: a single character in cp, or a set such as \s. The caller makes sure that a
// character is left. A set fills one of two strings: positive can be placed in brackets as it is,
// negated is a class body whose complement is meant.
EcmaPatternTranslator::ClassAtom EcmaPatternTranslator::classAtom()
{
    ClassAtom atom;
    if (m_src[m_pos] != u'\\') {
        atom.cp = readLiteralChar();
        return atom;
    }
    ++m_pos;
    if (m_pos >= m_src.size())
        fail("\\ at end of pattern");
    const char16_t c = m_src[m_pos++].unicode();
    const bool unicode = m_options.unicode;
    // The complement of a list cannot be written inside another class, so \S hands over the space
    // list as negated and characterClass() builds the rest around it. \D needs no such care, as
    // PCRE accepts it within brackets.
    const auto set = [&](QString positive, QString negated) {
        atom.isSet = true;
        atom.positive = std::move(positive);
        atom.negated = std::move(negated);
        return atom;
    };
    switch (c) {
    case 'd':
    case 'D':
        return set(u"\\"_s + QChar(c), {});
    case 'w':
        return m_options.ignoreCase && unicode ? set(kUnicodeCaselessWordBody, {}) : set(u"\\w"_s, {});
    case 'W':
        return m_options.ignoreCase && unicode ? set({}, kUnicodeCaselessWordBody) : set(u"\\W"_s, {});
    case 's':
        return set(kSpaceBody, {});
    case 'S':
        return set({}, kSpaceBody);
    case 'p':
    case 'P':
        if (unicode) {
            QString property;
            appendProperty(c == 'P', property);
            return set(property, {});
        }
        atom.cp = c;
        return atom;
    // Backspace holds only inside a class; outside, escape() has already taken \b as a word
    // boundary.
    case 'b':
        atom.cp = 0x08;
        return atom;
    case 'f':
        atom.cp = 0x0C;
        return atom;
    case 'n':
        atom.cp = 0x0A;
        return atom;
    case 'r':
        atom.cp = 0x0D;
        return atom;
    case 't':
        atom.cp = 0x09;
        return atom;
    case 'v':
        atom.cp = 0x0B;
        return atom;
    case 'c':
        if (m_pos < m_src.size()) {
            const char16_t letter = m_src[m_pos].unicode();
            if (isAsciiLetter(letter)) {
                ++m_pos;
                // Upper and lower case give the same control character: 'J' is 74 and 'j' is 106,
                // and both leave 10, a line feed.
                atom.cp = letter % 32;
                return atom;
            }
        }
        if (unicode)
            fail("invalid control escape");
        // A lone \c is a backslash followed by the letter c.
        --m_pos;
        atom.cp = u'\\';
        return atom;
    case 'x':
        // Two digits are required. Outside /u, \x4 is the letter x, and the 4 stays unread and
        // follows as a character of its own.
        if (m_pos + 1 < m_src.size() && hexValue(m_src[m_pos].unicode()) >= 0
            && hexValue(m_src[m_pos + 1].unicode()) >= 0) {
            atom.cp = hexValue(m_src[m_pos].unicode()) * 16 + hexValue(m_src[m_pos + 1].unicode());
            m_pos += 2;
            return atom;
        }
        if (unicode)
            fail("invalid hexadecimal escape");
        atom.cp = 'x';
        return atom;
    case 'u': {
        const auto hex4 = [&](qsizetype at) -> int {
            if (at + 4 > m_src.size())
                return -1;
            int value = 0;
            for (qsizetype i = at; i < at + 4; ++i) {
                const int digit = hexValue(m_src[i].unicode());
                if (digit < 0)
                    return -1;
                value = value * 16 + digit;
            }
            return value;
        };
        if (unicode && m_pos < m_src.size() && m_src[m_pos] == u'{') {
            const qsizetype close = m_src.indexOf(u'}', m_pos);
            bool ok = false;
            // An empty pair of braces or a missing '}' leaves ok false and so fails below.
            const uint value = close > m_pos + 1 ? m_src.mid(m_pos + 1, close - m_pos - 1).toUInt(&ok, 16) : 0;
            if (!ok || value > 0x10FFFF)
                fail("invalid unicode escape");
            m_pos = close + 1;
            atom.cp = value;
            return atom;
        }
        const int unit = hex4(m_pos);
        if (unit < 0) {
            if (unicode)
                fail("invalid unicode escape");
            atom.cp = 'u';
            return atom;
        }
        m_pos += 4;
        atom.cp = char32_t(unit);
        // An escaped surrogate pair is one character.
        if (QChar::isHighSurrogate(atom.cp) && m_src.mid(m_pos).startsWith(u"\\u")) {
            const int low = hex4(m_pos + 2);
            if (low >= 0 && QChar::isLowSurrogate(char32_t(low))) {
                atom.cp = QChar::surrogateToUcs4(char16_t(unit), char16_t(low));
                m_pos += 6;
            }
        }
        return atom;
    }
    case '0':
        // \0 is the NUL character only when no digit follows; otherwise it falls into the octal
        // rules below.
        if (m_pos >= m_src.size() || !m_src[m_pos].isDigit()) {
            atom.cp = 0;
            return atom;
        }
        [[fallthrough]];
    default:
        if (c >= '0' && c <= '9') {
            if (unicode)
                fail("invalid escape");
            // 8 and 9 are not octal digits, so such an escape is the digit itself.
            if (c >= '8') {
                atom.cp = c;
                return atom;
            }
            // Legacy octal: up to three digits while the value stays within 0377.
            char32_t value = c - '0';
            for (int i = 0; i < 2 && m_pos < m_src.size(); ++i) {
                const char16_t next = m_src[m_pos].unicode();
                // The limit is tested before a digit is taken: \377 is 255, but \400 stops at 32,
                // because a third digit would make 256, and the last 0 is left as a literal.
                if (next < '0' || next > '7' || value * 8 + (next - '0') > 0377)
                    break;
                value = value * 8 + (next - '0');
                ++m_pos;
            }
            atom.cp = value;
            return atom;
        }
        if (isSyntaxChar(QChar(c)) || c == '-') {
            atom.cp = c;
            return atom;
        }
        if (unicode)
            fail("invalid escape");
        // Outside /u an unknown escape is the character itself (\a, \e, \z are letters).
        --m_pos;
        // Read again from the source so that a surrogate pair after the backslash is taken whole.
        atom.cp = readLiteralChar();
        return atom;
    }
}

// Gathers the members into one bracket body and keeps the complements apart, then picks a form
// that PCRE can express. The JavaScript class [a\S] becomes an alternation of [a] and a negated
// space class.
void EcmaPatternTranslator::characterClass()
{
    ++m_pos; // [
    bool negatedClass = false;
    if (m_pos < m_src.size() && m_src[m_pos] == u'^') {
        negatedClass = true;
        ++m_pos;
    }
    QString positive;
    QStringList negatedSets;
    QSet<QString> positiveSets;
    bool closed = false;
    while (m_pos < m_src.size()) {
        // Checked even for the first member: in JavaScript [] is empty and [^] is any character,
        // whereas PCRE would take that ']' as a member.
        if (m_src[m_pos] == u']') {
            ++m_pos;
            closed = true;
            break;
        }
        const ClassAtom first = classAtom();
        // A '-' right before the ']' is a literal, so "[a-]" has two members and no range.
        const bool range = m_pos + 1 < m_src.size() && m_src[m_pos] == u'-' && m_src[m_pos + 1] != u']';
        if (range) {
            ++m_pos;
            const ClassAtom last = classAtom();
            if (!first.isSet && !last.isSet) {
                if (first.cp > last.cp)
                    fail("range out of order in character class");
                // Both ends are written in hexadecimal, so a bound such as ']' or '^' needs no
                // escaping of its own.
                positive += hexEscape(first.cp) + u'-' + hexEscape(last.cp);
                continue;
            }
            if (m_options.unicode)
                fail("invalid character class range");
            // Outside /u a class escape in a range makes the '-' a member.
            for (const ClassAtom *atom : {&first, &last}) {
                if (!atom->isSet) {
                    appendLiteral(atom->cp, positive);
                    continue;
                }
                positive += atom->positive;
                if (!atom->positive.isEmpty())
                    positiveSets.insert(atom->positive);
                if (!atom->negated.isEmpty())
                    negatedSets.append(atom->negated);
            }
            positive += u"\\-"_s;
            continue;
        }
        if (!first.isSet) {
            appendLiteral(first.cp, positive);
        } else {
            positive += first.positive;
            if (!first.positive.isEmpty())
                positiveSets.insert(first.positive);
            if (!first.negated.isEmpty())
                negatedSets.append(first.negated);
        }
    }
    if (!closed)
        fail("unterminated character class");

    // A set together with its own complement, as in [\s\S], covers every character. It is found by
    // comparing the body texts, which works because both escapes use the same constant.
    bool everything = false;
    for (const QString &set : std::as_const(negatedSets))
        everything = everything || positiveSets.contains(set);
    // Repeated complements, as in [\S\S], would only add identical alternatives.
    negatedSets.removeDuplicates();

    if (!negatedClass) {
        if (everything) {
            m_out += kAnyChar;
        } else if (negatedSets.isEmpty()) {
            // An empty class matches nothing. (?!) says so, while PCRE would not accept empty
            // brackets as a class.
            m_out += positive.isEmpty() ? u"(?!)"_s : u'[' + positive + u']';
        } else {
            QStringList alternatives;
            if (!positive.isEmpty())
                alternatives.append(u'[' + positive + u']');
            for (const QString &set : std::as_const(negatedSets))
                alternatives.append(u"[^"_s + set + u']');
            // The group makes a following quantifier apply to all the alternatives and not just to
            // the last one.
            m_out += u"(?:"_s + alternatives.join(u'|') + u')';
        }
        return;
    }
    if (everything) {
        // The complement of everything matches nothing.
        m_out += u"(?!)"_s;
    } else if (negatedSets.isEmpty()) {
        m_out += positive.isEmpty() ? kAnyChar : u"[^"_s + positive + u']';
    } else {
        // Not (P or not N1 or not N2) = not P and N1 and N2.
        QString out = u"(?:"_s;
        if (!positive.isEmpty())
            out += u"(?!["_s + positive + u"])"_s;
        for (qsizetype i = 0; i + 1 < negatedSets.size(); ++i)
            out += u"(?=["_s + negatedSets[i] + u"])"_s;
        // The conditions before this one are lookaheads that consume nothing, and this last set
        // takes the character. [^a\S] becomes (?![a]) followed by the space class, inside one
        // group.
        out += u'[' + negatedSets.last() + u"])"_s;
        m_out += out;
    }
}

// Entered with m_pos just after the p or P. The result goes to out and not straight to m_out,
// because classAtom() collects it as a class member.
void EcmaPatternTranslator::appendProperty(bool negated, QString &out)
{
    if (m_pos >= m_src.size() || m_src[m_pos] != u'{')
        fail("invalid property name");
    const qsizetype close = m_src.indexOf(u'}', m_pos);
    if (close < 0)
        fail("invalid property name");
    const QString body = m_src.mid(m_pos + 1, close - m_pos - 1).toString();
    m_pos = close + 1;
    // The check keeps out PCRE's own additions, such as the '^' that negates a property inside the
    // braces.
    for (const QChar c : body) {
        if (!(isAsciiLetter(c.unicode()) || c.isDigit() || c == u'_' || c == u'='))
            fail("invalid property name");
    }
    const QString prefix = negated ? u"\\P{"_s : u"\\p{"_s;
    const qsizetype equals = body.indexOf(u'=');
    if (equals >= 0) {
        const QString name = body.left(equals);
        const QString value = body.mid(equals + 1);
        if (name == u"General_Category" || name == u"gc") {
            // A value given for a category must be in the table, so "gc=Foo" is refused here;
            // script names are left for PCRE to judge.
            const QString category = generalCategory(value);
            if (category.isEmpty())
                fail("invalid property name");
            out += prefix + category + u'}';
        } else if (name == u"Script" || name == u"sc") {
            // PCRE separates the type from the name with a colon: \p{Script=Greek} becomes
            // \p{sc:Greek}.
            out += prefix + u"sc:"_s + value + u'}';
        } else if (name == u"Script_Extensions" || name == u"scx") {
            out += prefix + u"scx:"_s + value + u'}';
        } else {
            fail("invalid property name");
        }
        return;
    }
    if (body == u"ASCII") {
        out += (negated ? u"[^\\x{0}-\\x{7F}]"_s : u"[\\x{0}-\\x{7F}]"_s);
        return;
    }
    if (body == u"Assigned") {
        // PCRE has only the opposite category, Cn for unassigned, so the negation is turned round.
        out += negated ? u"\\p{Cn}"_s : u"\\P{Cn}"_s;
        return;
    }
    const QString category = generalCategory(body);
    // Binary properties (Alphabetic, White_Space, ...) go to PCRE as they are; it rejects what it lacks.
    out += prefix + (category.isEmpty() ? body : category) + u'}';
}
