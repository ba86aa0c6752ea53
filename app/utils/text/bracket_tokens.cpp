/*
 * Finds bracketed tokens by a scan from left to right and swaps in whatever the caller's callback
 * returns for them. rewrite() does this in one step. protect() and restore() form a pair around
 * another conversion: the first parks the readings in a list and leaves numbered placeholders, the
 * second puts them back, so both need the same list in the same order.
 */
#include "app/utils/text/bracket_tokens.h"

using namespace Qt::StringLiterals;

namespace bracketTokens {

namespace {

// The closing underscores keep number 1 from matching inside number 12 when restore() searches for
// it.
QString placeholder(qsizetype n)
{
    return u"__TAGMK"_s + QString::number(n) + u"__"_s;
}

} // namespace

QString rewrite(const QString &text, qsizetype longestInside, const Reading &read)
{
    if (!text.contains(u'['))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'[') {
            out += text[i++];
            continue;
        }
        const qsizetype close = text.indexOf(u']', i + 1);
        // An unclosed or overlong '[' is plain text. With a limit of 1, "[ab [B]" has 5 characters
        // after the first '[', so that one is copied and the scan still finds "[B]".
        if (close < 0 || close - i - 1 > longestInside) {
            out += text[i++];
            continue;
        }
        const QString token = text.sliced(i, close - i + 1);
        out += read(token).value_or(token);
        i = close + 1;
    }
    return out;
}

QString protect(const QString &text, qsizetype longestInside, const Reading &read, QStringList &markers)
{
    if (!text.contains(u'['))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype close = text[i] == u'[' ? text.indexOf(u']', i + 1) : -1;
        if (close >= 0 && close - i - 1 <= longestInside) {
            if (const std::optional<QString> marker = read(text.sliced(i, close - i + 1))) {
                // The number is the list size before the append, so it equals the marker's index
                // even when the list already holds entries from an earlier call.
                out += placeholder(markers.size());
                markers.append(*marker);
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

QString restore(QString text, const QStringList &markers)
{
    for (qsizetype n = 0; n < markers.size(); ++n)
        text.replace(placeholder(n), markers[n]);
    return text;
}

bool isBidiControl(QChar c)
{
    // The range from U+200B also takes in the zero-width space, non-joiner and joiner.
    const char16_t u = c.unicode();
    return u == 0x061C || (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)
        || u == 0xFEFF;
}

QString stripBidiControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isBidiControl(c))
            out += c;
    }
    return out;
}

} // namespace bracketTokens
