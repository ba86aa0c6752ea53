/*
 * Runs JavaScript regular expressions on PCRE2. The constructor parses the flags, has the pattern
 * translated, compiles the result and tables the group names, then keeps it all as one shared
 * const object that each match also holds. Searches go through exec, which works in per-thread
 * scratch memory and copies the offsets into a Match. forEachMatch repeats exec for matchAll and
 * the replace functions, while split runs its own loop because it resumes by a different rule.
 */
#include "app/utils/text/ecma_regex.h"

#include "app/utils/text/ecma_pattern_translator.h"

#include <QHash>

// Must come before the include: it maps the unsuffixed pcre2_ names to the 16-bit library, whose
// code units are those of QString.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

using namespace Qt::StringLiterals;

// Owns the compiled pattern. It is shared by the EcmaRegex and its matches, so a match can still
// look up names after the regex is gone. Copying is disabled because the destructor frees the
// code; freeing null does nothing, so a constructor that throws before compiling succeeds is
// covered.
struct EcmaRegexCode {
    QString pattern;
    EcmaRegex::Flags flags;
    pcre2_code *code = nullptr;
    int captureCount = 0;
    QStringList names; // by group number, empty where the group has no name
    QHash<QString, int> groups;

    EcmaRegexCode() = default;
    EcmaRegexCode(const EcmaRegexCode &) = delete;
    EcmaRegexCode &operator=(const EcmaRegexCode &) = delete;
    ~EcmaRegexCode() { pcre2_code_free(code); }
};

namespace {

// Match data and the JIT stack belong to the thread, so one compiled pattern serves every thread.
class MatchScratch {
public:
    MatchScratch()
        : m_context(pcre2_match_context_create(nullptr))
        , m_stack(pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr))
    {
        // With a null callback, PCRE2 takes the last argument as the stack itself. It starts at 32
        // KiB and may grow to 4 MiB, which leaves more room for deep backtracking than JIT's
        // default.
        pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    MatchScratch(const MatchScratch &) = delete;
    MatchScratch &operator=(const MatchScratch &) = delete;
    ~MatchScratch()
    {
        pcre2_match_data_free(m_data);
        pcre2_jit_stack_free(m_stack);
        pcre2_match_context_free(m_context);
    }

    // Grows only, so patterns of different sizes can share the block; exec reads no more pairs
    // than its own pattern has. Growing frees the old block, so a pointer from an earlier call
    // must not be kept.
    pcre2_match_data *data(uint32_t pairs)
    {
        if (pairs > m_pairs) {
            pcre2_match_data_free(m_data);
            m_data = pcre2_match_data_create(pairs, nullptr);
            m_pairs = pairs;
        }
        return m_data;
    }
    pcre2_match_context *context() const { return m_context; }

private:
    pcre2_match_context *m_context;
    pcre2_jit_stack *m_stack;
    pcre2_match_data *m_data = nullptr;
    uint32_t m_pairs = 0;
};

QString pcreMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, std::size(buffer));
    // A negative length means PCRE2 had no text for the code or the buffer was too small; the bare
    // number is reported instead.
    return length < 0 ? QString::number(code) : QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

// Rejects unknown letters and repeats: "gig" throws at the second g. The two-argument arg() fills
// both places in one pass, so a %1 inside the pattern is left alone.
EcmaRegex::Flags parseFlags(QStringView pattern, QStringView text)
{
    EcmaRegex::Flags flags;
    for (const QChar c : text) {
        EcmaRegex::Flag flag;
        switch (c.unicode()) {
        case 'g':
            flag = EcmaRegex::Flag::Global;
            break;
        case 'i':
            flag = EcmaRegex::Flag::IgnoreCase;
            break;
        case 'm':
            flag = EcmaRegex::Flag::Multiline;
            break;
        case 's':
            flag = EcmaRegex::Flag::DotAll;
            break;
        case 'u':
            flag = EcmaRegex::Flag::Unicode;
            break;
        case 'y':
            flag = EcmaRegex::Flag::Sticky;
            break;
        default:
            throw EcmaRegex::Error(
                u"unsupported regular expression flags '%1' for /%2/"_s.arg(text, pattern).toStdString());
        }
        if (flags.testFlag(flag))
            throw EcmaRegex::Error(
                u"duplicate regular expression flags '%1' for /%2/"_s.arg(text, pattern).toStdString());
        flags |= flag;
    }
    return flags;
}

// AdvanceStringIndex: past an empty match by one code point under /u, by one code unit otherwise.
qsizetype advance(const QString &subject, qsizetype index, bool unicode)
{
    // Both halves must be present; a lone surrogate counts as one unit. At the end of the subject
    // the result is size + 1, which exec refuses, and that ends the caller's loop.
    if (unicode && index + 1 < subject.size() && subject[index].isHighSurrogate()
        && subject[index + 1].isLowSurrogate())
        return index + 2;
    return index + 1;
}

} // namespace

EcmaRegex::EcmaRegex(QStringView pattern, QStringView flags)
{
    auto code = std::make_shared<EcmaRegexCode>();
    code->pattern = pattern.toString();
    code->flags = parseFlags(pattern, flags);
    QString translated;
    try {
        translated = EcmaPatternTranslator::translate(pattern,
            {code->flags.testFlag(Flag::IgnoreCase), code->flags.testFlag(Flag::Multiline),
                code->flags.testFlag(Flag::DotAll), code->flags.testFlag(Flag::Unicode)});
    } catch (const std::invalid_argument &error) {
        // The translator reports bad syntax as std::invalid_argument; converting it gives callers
        // the same Error type as for compile failures.
        throw Error(u"invalid regular expression: "_s.toStdString() + error.what());
    }

    // Invalid UTF matching lets a subject hold lone surrogates without failing. The dollar option
    // stops $ from matching before a final newline, and the last one lets a back-reference to an
    // unset group match empty, as in JavaScript. Multiline and dotAll get no option here because
    // they were passed to the translator.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF;
    if (code->flags.testFlag(Flag::IgnoreCase))
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.utf16()), translated.size(), options, &errorCode,
        &errorOffset, nullptr);
    if (!code->code) {
        // The offset counts into the translated text, so the quoted excerpt may differ from the
        // pattern as the caller wrote it.
        throw Error(u"regular expression /%1/ cannot be used: %2 (near \"%3\")"_s
                        .arg(pattern, pcreMessage(errorCode), translated.mid(qsizetype(errorOffset), 12))
                        .toStdString());
    }
    pcre2_jit_compile(code->code, PCRE2_JIT_COMPLETE); // without JIT, matching still works, only slower

    uint32_t captureCount = 0;
    pcre2_pattern_info(code->code, PCRE2_INFO_CAPTURECOUNT, &captureCount);
    code->captureCount = int(captureCount);
    // One slot more than there are groups, so a group number is used directly as the index; slot 0
    // stays empty.
    code->names.resize(code->captureCount + 1);
    uint32_t nameCount = 0;
    uint32_t entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(code->code, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info(code->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(code->code, PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t i = 0; i < nameCount; ++i) {
        const PCRE2_SPTR entry = table + i * entrySize;
        // In the 16-bit library an entry is one unit with the group number, then the
        // zero-terminated name. For the single name "year" the entry size is 1 + 4 + 1 = 6 units.
        const int group = entry[0];
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry + 1));
        code->names[group] = name;
        code->groups.insert(name, group);
    }
    m_code = std::move(code);
}

const QString &EcmaRegex::pattern() const
{
    return m_code->pattern;
}

EcmaRegex::Flags EcmaRegex::flags() const
{
    return m_code->flags;
}

int EcmaRegex::captureCount() const
{
    return m_code->captureCount;
}

// Unnamed groups are left out, so a position in this list is not a group number.
QStringList EcmaRegex::groupNames() const
{
    QStringList names;
    for (const QString &name : m_code->names) {
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

bool EcmaRegex::exec(const QString &subject, qsizetype from, bool anchored, Match &into) const
{
    // A start equal to the size is allowed, since an empty match can sit at the very end. On
    // failure `into` is left unchanged.
    if (from < 0 || from > subject.size())
        return false;
    // The offsets are copied out before returning, so a visitor or replacer may run another regex
    // on the same thread.
    thread_local MatchScratch scratch;
    const uint32_t pairs = uint32_t(m_code->captureCount) + 1;
    pcre2_match_data *data = scratch.data(pairs);
    const int rc = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(subject.utf16()), subject.size(),
        PCRE2_SIZE(from), anchored ? PCRE2_ANCHORED : 0, data, scratch.context());
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    if (rc < 0)
        throw Error(u"matching /%1/ failed: %2"_s.arg(m_code->pattern, pcreMessage(rc)).toStdString());
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
    // A reused Match already holds this pattern, which saves touching the reference count; `into`
    // must therefore not come from another regex.
    if (!into.m_code)
        into.m_code = m_code;
    into.m_subject = subject;
    into.m_spans.resize(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        // rc is one more than the highest group that was set. For (a)|(b)(c)? on "b" it is 3:
        // group 1 is unset, group 2 spans 0 to 1, and group 3 lies beyond rc and becomes invalid.
        into.m_spans[i] = int(i) < rc && ovector[2 * i] != PCRE2_UNSET
            ? Span {qsizetype(ovector[2 * i]), qsizetype(ovector[2 * i + 1])}
            : Span {};
    }
    return true;
}

std::optional<EcmaRegex::Match> EcmaRegex::match(const QString &subject, qsizetype from) const
{
    Match found;
    if (!exec(subject, from, m_code->flags.testFlag(Flag::Sticky), found))
        return std::nullopt;
    return found;
}

void EcmaRegex::forEachMatch(const QString &subject, bool all, const std::function<void(const Match &)> &visit) const
{
    const bool sticky = m_code->flags.testFlag(Flag::Sticky);
    const bool unicode = m_code->flags.testFlag(Flag::Unicode);
    qsizetype lastIndex = 0;
    Match found;
    while (exec(subject, lastIndex, sticky, found)) {
        // An empty match must move the index on or the loop would not end. For a* on "baa" the
        // matches are empty at 0, then 1 to 3, then empty at 3; the next start, 4, is past the
        // end.
        lastIndex = found.length() == 0 ? advance(subject, found.end(), unicode) : found.end();
        visit(found);
        if (!all)
            break;
    }
}

QList<EcmaRegex::Match> EcmaRegex::matchAll(const QString &subject) const
{
    QList<Match> matches;
    forEachMatch(subject, true, [&](const Match &match) {
        matches.append(match);
        matches.last().m_spans.detach(); // the next match reuses the buffer it shared
    });
    return matches;
}

QString EcmaRegex::substitute(const QString &subject, bool all, const Append &append) const
{
    QString result;
    qsizetype next = 0;
    forEachMatch(subject, all, [&](const Match &match) {
        if (match.start() < next)
            return;
        // Null means that nothing has matched yet. Reserving ends that state, so deleting the
        // whole text gives an empty result and not the subject.
        if (result.isNull())
            result.reserve(subject.size());
        result += QStringView(subject).mid(next, match.start() - next);
        append(match, result);
        next = match.end();
    });
    if (result.isNull())
        return subject; // no match: the subject itself, shared
    result += QStringView(subject).mid(next);
    return result;
}

QString EcmaRegex::substitute(const QString &subject, bool all, QStringView replacement) const
{
    // Without a $ there is nothing to expand, so the text is appended as it stands.
    if (!replacement.contains(u'$'))
        return substitute(subject, all, [&](const Match &, QString &out) { out += replacement; });
    return substitute(
        subject, all, [&](const Match &match, QString &out) { appendReplacement(match, replacement, out); });
}

QString EcmaRegex::replace(const QString &subject, QStringView replacement) const
{
    return substitute(subject, m_code->flags.testFlag(Flag::Global), replacement);
}

// The replacer's result is inserted literally; a $ in it has no special meaning.
QString EcmaRegex::replace(const QString &subject, const Replacer &replacer) const
{
    return substitute(subject, m_code->flags.testFlag(Flag::Global),
        [&](const Match &match, QString &out) { out += replacer(match); });
}

QString EcmaRegex::replaceAll(const QString &subject, QStringView replacement) const
{
    return substitute(subject, true, replacement);
}

QString EcmaRegex::replaceAll(const QString &subject, const Replacer &replacer) const
{
    return substitute(subject, true, [&](const Match &match, QString &out) { out += replacer(match); });
}

// Pass a match from this same regex: whether $< is special depends on this pattern, but the name
// is looked up in the match's own.
QString EcmaRegex::expandReplacement(const Match &match, QStringView replacement) const
{
    QString out;
    appendReplacement(match, replacement, out);
    return out;
}

void EcmaRegex::appendReplacement(const Match &match, QStringView replacement, QString &out) const
{
    const QString &subject = match.subject();
    const int captures = match.groupCount();
    qsizetype i = 0;
    while (i < replacement.size()) {
        const QChar c = replacement[i];
        if (c != u'$' || i + 1 == replacement.size()) {
            out += c;
            ++i;
            continue;
        }
        const QChar next = replacement[i + 1];
        if (next == u'$') {
            out += u'$';
            i += 2;
        } else if (next == u'&') {
            out += match.captured(0);
            i += 2;
        } else if (next == u'`') {
            out += QStringView(subject).left(match.start());
            i += 2;
        } else if (next == u'\'') {
            out += QStringView(subject).mid(match.end());
            i += 2;
        } else if (next.unicode() >= '0' && next.unicode() <= '9') {
            int digits = 1;
            int index = next.unicode() - '0';
            if (i + 2 < replacement.size() && replacement[i + 2].unicode() >= '0'
                && replacement[i + 2].unicode() <= '9') {
                // The second digit is taken only if such a group exists. With 3 groups, $12 is
                // group 1 followed by a literal 2; with 12 groups it is group 12. $01 is group 1,
                // while $0 and numbers without a group are copied as written.
                const int twoDigit = index * 10 + (replacement[i + 2].unicode() - '0');
                if (twoDigit <= captures) {
                    digits = 2;
                    index = twoDigit;
                }
            }
            if (index >= 1 && index <= captures)
                out += match.captured(index);
            else
                out += replacement.mid(i, 1 + digits);
            i += 1 + digits;
        } else if (next == u'<' && !m_code->groups.isEmpty()) {
            // Without a closing bracket, $< is literal and scanning goes on after it. An unknown
            // name or an unset group adds nothing.
            const qsizetype close = replacement.indexOf(u'>', i + 2);
            if (close < 0) {
                out += u"$<"_s;
                i += 2;
            } else {
                out += match.captured(replacement.mid(i + 2, close - i - 2));
                i = close + 1;
            }
        } else {
            out += u'$';
            ++i;
        }
    }
}

QStringList EcmaRegex::split(const QString &subject, qsizetype limit) const
{
    QStringList parts;
    if (limit == 0)
        return parts;
    const auto full = [&] { return limit > 0 && parts.size() >= limit; };
    Match found;
    // An empty subject gives an empty list if the pattern can match it, otherwise a list holding
    // just the subject.
    if (subject.isEmpty()) {
        if (!exec(subject, 0, true, found))
            parts.append(subject);
        return parts;
    }
    const bool unicode = m_code->flags.testFlag(Flag::Unicode);
    const qsizetype size = subject.size();
    qsizetype p = 0;
    qsizetype q = 0;
    // p is where the current piece begins and q where the next search starts. A match that begins
    // at the end of the subject does not split.
    while (q < size) {
        // JavaScript tries a sticky match at q, q+1, ...: the first success is the search's leftmost match.
        if (!exec(subject, q, false, found) || found.start() >= size)
            break;
        const qsizetype e = std::min(found.end(), size);
        // An empty match at the start of a piece would cut off nothing, so the search moves on.
        // Splitting "ab" by an empty pattern skips 0, cuts "a" at 1, skips 1 and leaves "b".
        if (e == p) {
            q = advance(subject, found.start(), unicode);
            continue;
        }
        parts.append(subject.mid(p, found.start() - p));
        if (full())
            return parts;
        p = e;
        // Groups count towards the limit too, hence the check after each one. Splitting "a1b" by
        // (\d) gives a, 1, b.
        for (int group = 1; group <= found.groupCount(); ++group) {
            parts.append(found.captured(group));
            if (full())
                return parts;
        }
        q = p;
    }
    // The tail is added even when empty: "a," split by a comma gives "a" and "".
    parts.append(subject.mid(p));
    return parts;
}

EcmaRegex::Span EcmaRegex::Match::span(int group) const
{
    return group >= 0 && group < m_spans.size() ? m_spans[group] : Span {};
}

EcmaRegex::Span EcmaRegex::Match::span(QStringView name) const
{
    // An unknown name becomes -1, which the numeric overload turns into an invalid span.
    return span(m_code->groups.value(name.toString(), -1));
}

// Text is cut from the stored subject on request, so a match itself carries only offsets.
QString EcmaRegex::Match::captured(int group) const
{
    const Span found = span(group);
    if (!found.isValid())
        return {};
    if (found.length() == 0)
        return QString(u""_s); // empty, but not null: the group did take part
    return m_subject.mid(found.start, found.length());
}

QString EcmaRegex::Match::captured(QStringView name) const
{
    return captured(m_code->groups.value(name.toString(), -1));
}

QStringList EcmaRegex::Match::groupNames() const
{
    QStringList names;
    for (const QString &name : m_code->names) {
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}
