/*
 * Prepares the marks of a text for speech in three separate passes that share no state.
 * foldPunctuation swaps single characters, parenthesesToCommas rewrites brackets with regexes, and
 * ensureFinishedPunctuation looks only at the end. The second knows just the plain round brackets,
 * so square, curly and full-width ones count only if folding ran before it.
 */
#include "app/services/read_aloud/zelmora_tts_punctuation.h"

#include "app/services/read_aloud/zelmora_tts_words.h"
#include "app/utils/text/ecma_regex.h"

namespace ZelmoraTtsPunctuation {
namespace {

bool isFinishingMark(char16_t c)
{
    // Commas, colons and dashes count as well, so a chunk cut in mid-sentence gets no full stop.
    return QStringView(u".!?…,;:—-。！？").contains(QChar(c));
}

bool isClosingQuoteOrBracket(char16_t c)
{
    return QStringView(u"\"'”’)]»}）】").contains(QChar(c));
}

} // namespace

QString foldPunctuation(const QString &text)
{
    // Every replacement is one code unit for one, so the length is known beforehand and positions
    // in the text stay valid.
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    for (const QChar c : text) {
        char16_t f = c.unicode();
        switch (f) {
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0x0060:
        case 0x00B4:
            f = u'\'';
            break;
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0x00AB:
        case 0x00BB:
        case 0x300C:
        case 0x300D:
        case 0x300E:
        case 0x300F:
        case 0x300A:
        case 0x300B:
            f = u'"';
            break;
        case 0x2013:
        case 0x2015:
            f = u'—';
            break;
        case u'[':
        case u'{':
        case 0xFF08:
        case 0x3010:
            f = u'(';
            break;
        case u']':
        case u'}':
        case 0xFF09:
        case 0x3011:
            f = u')';
            break;
        case 0xFF0C:
        case 0x3001:
            f = u',';
            break;
        case 0x3002:
            f = u'.';
            break;
        case 0xFF01:
            f = u'!';
            break;
        case 0xFF1F:
            f = u'?';
            break;
        case 0xFF1B:
            f = u';';
            break;
        case 0xFF1A:
            f = u':';
            break;
        default:
            break;
        }
        *o++ = QChar(f);
    }
    return out;
}

QString parenthesesToCommas(const QString &text)
{
    static const EcmaRegex openRe(u"(\\S?)\\s*\\(\\s*", u"g");
    static const EcmaRegex closeRe(u"\\s*\\)\\s*(\\S?)", u"g");
    static const EcmaRegex doubleCommaRe(u",\\s*,+", u"g");
    // The character before the bracket decides: "сөз (мысал) бар" becomes "сөз, мысал, бар", but
    // after an existing mark only a space is added. At the start of the text the bracket simply
    // goes.
    QString t = openRe.replaceAll(text, [](const EcmaRegex::Match &m) -> QString {
        const QString c = m.captured(1);
        if (c.isEmpty())
            return QString();
        return QStringView(u",.;:!?—…(").contains(c[0]) ? c + u' ' : c + QStringLiteral(", ");
    });
    t = closeRe.replaceAll(t, [](const EcmaRegex::Match &m) -> QString {
        const QString c = m.captured(1);
        if (c.isEmpty())
            return QString();
        if (c == u"—")
            return QStringLiteral(" —");
        return QStringView(u",.;:!?…)").contains(c[0]) ? c : QStringLiteral(", ") + c;
    });
    // Empty brackets leave two commas behind: "а () б" has become "а,, б" by now and ends as "а,
    // б".
    return doubleCommaRe.replaceAll(t, u",");
}

QString ensureFinishedPunctuation(const QString &text)
{
    const QString t = ZelmoraTtsWords::trimmed(text);
    qsizetype end = t.size();
    // Looks through closing quotes and brackets, so «Сәлем!» needs nothing more. Text that is
    // blank or made only of closers gets no full stop.
    while (end > 0 && isClosingQuoteOrBracket(t[end - 1].unicode()))
        --end;
    if (end == 0 || isFinishingMark(t[end - 1].unicode()))
        return t;
    return t + u'.';
}

} // namespace ZelmoraTtsPunctuation
