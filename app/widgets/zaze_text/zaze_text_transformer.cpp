#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/theme/display_settings.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace {

QHash<QString, QString> &cache()
{
    static QHash<QString, QString> entries;
    return entries;
}

bool isZazeCodePoint(char32_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF)
        || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

} // namespace

QString ZazeTextTransformer::transform(const QWidget *context, const QString &text)
{
    const DisplaySettings *settings = DisplaySettings::find(context);
    return settings != nullptr && settings->useZaze() ? transformText(text, true) : text;
}

QString ZazeTextTransformer::transformText(const QString &text, bool useZaze)
{
    if (!useZaze || text.isEmpty())
        return text;
    return preserveNumberOrderInRtl(containsCyrillic(text) ? convert(text) : text);
}

QString ZazeTextTransformer::convert(const QString &text)
{
    auto &entries = cache();
    auto found = entries.constFind(text);
    if (found == entries.cend())
        found = entries.insert(text, Kz2ZazeService::kz2zaze(text));
    return *found;
}

QString ZazeTextTransformer::preserveNumberOrderInRtl(const QString &text)
{
    // Digits joined by a point, comma, colon or slash (a time, a date, a decimal) stay one number: isolated
    // apart, their parts would be laid out right to left ("21:00" shown as "00:21").
    static const QRegularExpression number(
        QStringLiteral(R"((?<![0-9])((?:[0-9]{1,3}(?:[\s\x{00A0}][0-9]{3})+|[0-9]+)(?:[.,:/][0-9]+)*)(?![0-9]))"));
    static const QRegularExpression gap(QStringLiteral(R"((?<=[0-9])\s+(?=[0-9]))"));
    if (!std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    qsizetype at = 0;
    for (auto it = number.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(at, match.capturedStart() - at);
        QString digits = match.captured();
        digits.replace(gap, QStringLiteral("\u00A0"));
        result += QChar(0x2066) + digits + QChar(0x2069);
        at = match.capturedEnd();
    }
    result += QStringView(text).mid(at);
    return result;
}

bool ZazeTextTransformer::containsCyrillic(const QString &text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

bool ZazeTextTransformer::containsZazeScript(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (isZazeCodePoint(c))
            return true;
    }
    return false;
}

qsizetype ZazeTextTransformer::cachedCount()
{
    return cache().size();
}
