#include "app/utils/text/number_isolation.h"

#include "app/utils/text/ecma_regex.h"

#include <algorithm>

namespace {

constexpr char16_t kLri = 0x2066;
constexpr char16_t kPdi = 0x2069;
constexpr char16_t kNoBreakSpace = 0x00A0;

const EcmaRegex &numberPattern()
{
    // A group separator is any JavaScript white space (U+00A0, U+202F, U+2009, ...) except a line break: a
    // number at the end of one line and another at the start of the next are two numbers on two lines.
    static const EcmaRegex pattern(uR"((?<!\d)(?:\d{1,3}(?:[^\S\n\r\u2028\u2029]\d{3})+|\d+)(?:[.,:/]\d+)*(?!\d))");
    return pattern;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isJoiner(QChar c)
{
    return c == u'.' || c == u',' || c == u':' || c == u'/';
}

} // namespace

QString NumberIsolation::isolate(const QString &text, QList<qsizetype> *inserted)
{
    if (!std::any_of(text.cbegin(), text.cend(), isDigit))
        return text;
    QString result;
    qsizetype at = 0;
    for (const EcmaRegex::Match &match : numberPattern().matchAll(text)) {
        const qsizetype start = match.start();
        const qsizetype end = match.end();
        if (start > 0 && text[start - 1] == QChar(kLri) && end < text.size() && text[end] == QChar(kPdi))
            continue; // already isolated
        if (result.isNull())
            result.reserve(text.size() + 16);
        result += QStringView(text).mid(at, start - at);
        result += QChar(kLri);
        for (qsizetype i = start; i < end; ++i)
            result += isDigit(text[i]) || isJoiner(text[i]) ? text[i] : QChar(kNoBreakSpace);
        result += QChar(kPdi);
        if (inserted)
            inserted->append({start, end});
        at = end;
    }
    if (at == 0)
        return text;
    result += QStringView(text).mid(at);
    return result;
}
