#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct EcmaRegexCode;

// A JavaScript regular expression: the pattern and flags ("gimsuy") as JavaScript reads them, matched by
// PCRE2 over QString's UTF-16 with JavaScript's results (white space, ASCII \d \w \b, line terminators,
// case folding of Cyrillic and Kazakh letters under "i", how replace, matchAll and split resume after an
// empty match). Compiled once and immutable: one object may be used from any number of threads.
// A pattern that JavaScript rejects or that cannot be expressed (a variable-length look-behind) throws
// EcmaRegex::Error from the constructor.
class EcmaRegex {
public:
    enum class Flag : unsigned {
        Global = 0x1,
        IgnoreCase = 0x2,
        Multiline = 0x4,
        DotAll = 0x8,
        Unicode = 0x10,
        Sticky = 0x20,
    };
    using Flags = QFlags<Flag>;

    // A pattern or flags that cannot be compiled, or a match that PCRE2 gave up on (a resource limit).
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Where a group matched, in UTF-16 code units; start is -1 when the group took no part.
    struct Span {
        qsizetype start = -1;
        qsizetype end = -1;
        bool isValid() const { return start >= 0; }
        qsizetype length() const { return end - start; }
        friend bool operator==(const Span &, const Span &) = default;
    };

    class Match {
    public:
        qsizetype start() const { return m_spans[0].start; }
        qsizetype end() const { return m_spans[0].end; }
        qsizetype length() const { return end() - start(); }
        // Groups counted without the whole match: group 1 to groupCount().
        int groupCount() const { return int(m_spans.size()) - 1; }
        Span span(int group = 0) const;
        Span span(QStringView name) const;
        // A null QString for a group that took no part (JavaScript's undefined), as for an unknown one.
        QString captured(int group = 0) const;
        QString captured(QStringView name) const;
        bool hasCaptured(int group) const { return span(group).isValid(); }
        // The names of the pattern's named groups, in group order.
        QStringList groupNames() const;
        const QString &subject() const { return m_subject; }

    private:
        friend class EcmaRegex;
        QString m_subject;
        QList<Span> m_spans;
        std::shared_ptr<const EcmaRegexCode> m_code;
    };

    using Replacer = std::function<QString(const Match &)>;

    // flags: any of "gimsuy", each at most once, as JavaScript takes them.
    explicit EcmaRegex(QStringView pattern, QStringView flags = {});

    const QString &pattern() const;
    Flags flags() const;
    int captureCount() const;
    QStringList groupNames() const;

    // JavaScript's exec with lastIndex = from: the first match starting at or after `from` (exactly at it
    // when the pattern is sticky). `from` is always honoured, whatever the flags.
    std::optional<Match> match(const QString &subject, qsizetype from = 0) const;
    bool test(const QString &subject) const { return match(subject).has_value(); }
    // Every match, as String.prototype.matchAll would give them (the "g" flag is implied).
    QList<Match> matchAll(const QString &subject) const;

    // String.prototype.replace: every match when the pattern is global, otherwise the first.
    // The replacement understands $$, $&, $`, $', $1..$99 and $<name>.
    QString replace(const QString &subject, QStringView replacement) const;
    QString replace(const QString &subject, const Replacer &replacer) const;
    // Every match, whatever the flags (String.prototype.replaceAll with a global pattern).
    QString replaceAll(const QString &subject, QStringView replacement) const;
    QString replaceAll(const QString &subject, const Replacer &replacer) const;

    // String.prototype.split: captured groups are spliced in (null for a group that took no part).
    // A negative limit means no limit.
    QStringList split(const QString &subject, qsizetype limit = -1) const;

    // The replacement text for one match, as replace() expands it.
    QString expandReplacement(const Match &match, QStringView replacement) const;

private:
    using Append = std::function<void(const Match &, QString &out)>;

    // Fills `into` (its buffers reused) with the match at or after `from`; false when there is none.
    bool exec(const QString &subject, qsizetype from, bool anchored, Match &into) const;
    // Calls `visit` for each match in order, resuming as JavaScript does; stops after the first unless `all`.
    // The match passed is reused for the next one.
    void forEachMatch(const QString &subject, bool all, const std::function<void(const Match &)> &visit) const;
    QString substitute(const QString &subject, bool all, const Append &append) const;
    QString substitute(const QString &subject, bool all, QStringView replacement) const;
    void appendReplacement(const Match &match, QStringView replacement, QString &out) const;

    std::shared_ptr<const EcmaRegexCode> m_code;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EcmaRegex::Flags)
// A match is a shared string, a list and a shared pointer: safe to move in memory, so lists of matches grow by
// reallocation rather than element by element.
Q_DECLARE_TYPEINFO(EcmaRegex::Match, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(EcmaRegex::Span, Q_PRIMITIVE_TYPE);
