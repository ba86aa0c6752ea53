/*
 * Lists the places where an uploaded file may be found, starting with the path as given, and turns
 * them into full URLs through the sanitizer. The order of the list is the order in which the
 * guesses are added, and duplicates keep their first place.
 */
#include "app/utils/network/upload_path_variants.h"

#include "app/utils/network/network_url_sanitizer.h"
#include "app/utils/text/ecma_regex.h"

using namespace Qt::StringLiterals;

namespace {

const EcmaRegex &mediaIdentifierPattern()
{
    static const EcmaRegex pattern(u"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"_s);
    return pattern;
}

} // namespace

namespace uploadPaths {

std::optional<QString> mediaIdentifier(QStringView path)
{
    const std::optional<EcmaRegex::Match> match = mediaIdentifierPattern().match(path.trimmed().toString());
    if (!match)
        return std::nullopt;
    return match->captured(0);
}

QStringList variants(QStringView path)
{
    QStringList paths;
    const QString rooted = path.startsWith(u'/') ? path.toString() : u'/' + path.toString();
    paths << rooted;
    const QString relative = rooted.mid(1);
    const QString lower = relative.toLower();
    // The prefix is tested on the lower-cased copy, while the variants are built from the original
    // spelling.
    const bool underUploads = lower.startsWith(u"uploads/");
    if (!underUploads && !lower.startsWith(u"api/"))
        paths << u"/uploads/"_s + relative;
    if (underUploads) {
        // Skips the 8 characters of "uploads/". For "uploads/a.png" the list becomes
        // "/uploads/a.png", "/api/uploads/a.png", "/api/Uploads/a.png" and
        // "/api/Uploads/image/a.png".
        const QString inside = relative.mid(8);
        paths << u"/api/"_s + relative << u"/api/Uploads/"_s + inside << u"/api/Uploads/image/"_s + inside;
    }
    if (const std::optional<QString> identifier = mediaIdentifier(relative))
        paths << u"/api/MediaFile/"_s + *identifier + u"/stream"_s;
    paths.removeDuplicates(); // "Uploads/a" names its API form twice
    return paths;
}

QStringList variantUrls(QStringView path, QStringView baseUrl, const NetworkUrlSanitizer &sanitizer)
{
    QStringList urls;
    for (const QString &variant : variants(path)) {
        const std::optional<QString> url = sanitizer.sanitize(variant, baseUrl, RelativeUrl::PrependBase);
        // Different variants can clean to the same URL, so duplicates are checked again here.
        if (url && !url->isEmpty() && !urls.contains(*url))
            urls << *url;
    }
    return urls;
}

} // namespace uploadPaths
