/*
 * Converts Cyrillic text to the Zaze script and isolates its numbers when the setting asks for it.
 * transform reads the setting above a widget and hands over to transformText, which calls convert
 * only for text with Cyrillic in it. The hash behind convert holds results before number
 * isolation, so that step runs again on each call.
 */
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/theme/display_settings.h"
#include "app/utils/text/number_isolation.h"

#include <QHash>
#include <algorithm>

namespace {

QHash<QString, QString> &cache()
{
    // Built at the first call and not emptied here, so it grows with each distinct text. It has no
    // lock.
    static QHash<QString, QString> entries;
    return entries;
}

bool isZazeCodePoint(char32_t c)
{
    // The Arabic block, its Supplement and Extended-A, then Presentation Forms A and B.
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
    // "2.4.1" holds no Cyrillic, so it skips the conversion but still has its numbers isolated.
    return preserveNumberOrderInRtl(containsCyrillic(text) ? convert(text) : text);
}

QString ZazeTextTransformer::convert(const QString &text)
{
    auto &entries = cache();
    auto found = entries.constFind(text);
    // insert returns the position of the new entry, which saves a second lookup.
    if (found == entries.cend())
        found = entries.insert(text, Kz2ZazeService::kz2zaze(text));
    return *found;
}

QString ZazeTextTransformer::preserveNumberOrderInRtl(const QString &text)
{
    return NumberIsolation::isolate(text);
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
