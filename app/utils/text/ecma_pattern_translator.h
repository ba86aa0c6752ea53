#pragma once

#include <QString>
#include <QStringView>

// Rewrites an ECMAScript pattern into a PCRE2 pattern (UTF mode, no UCP) that matches the same strings:
// JavaScript white space for \s, ASCII \d \w \b, JavaScript line terminators for . ^ $, identity escapes,
// legacy octal and control escapes. Throws std::invalid_argument for what JavaScript rejects or PCRE2
// cannot express. Capture group numbering is preserved: only non-capturing groups are added.
class EcmaPatternTranslator {
public:
    struct Options {
        bool ignoreCase = false;
        bool multiline = false;
        bool dotAll = false;
        bool unicode = false;
    };

    static QString translate(QStringView pattern, Options options);

private:
    EcmaPatternTranslator(QStringView pattern, Options options);

    QString run();
    void countGroups();
    void term();
    void group();
    void escape();
    void characterClass();
    bool quantifier();
    void appendLiteral(char32_t cp, QString &out) const;
    char32_t readLiteralChar();
    [[noreturn]] void fail(const char *why) const;

    // Class parts: a PCRE class body for the positive members and the bodies of sets that enter negated (\S).
    struct ClassAtom {
        bool isSet = false;
        char32_t cp = 0;
        QString positive;
        QString negated;
    };
    ClassAtom classAtom();
    void appendProperty(bool negated, QString &out);

    QStringView m_src;
    Options m_options;
    qsizetype m_pos = 0;
    int m_groupCount = 0;
    bool m_hasNamedGroups = false;
    QString m_out;
};
