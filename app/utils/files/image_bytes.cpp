/*
 * Judges by leading bytes and the declared type whether a downloaded body is a picture.
 * looksLikeImagePayload() combines the two byte tests, and the order of its checks decides how far
 * the declared type is believed.
 */
#include "app/utils/files/image_bytes.h"

#include <QByteArray>
#include <algorithm>

namespace {

constexpr qsizetype kHtmlProbeLength = 220;

bool beginsWith(QByteArrayView bytes, QByteArrayView prefix)
{
    return bytes.size() >= prefix.size() && bytes.first(prefix.size()) == prefix;
}

} // namespace

namespace imageBytes {

bool hasKnownImageSignature(QByteArrayView bytes)
{
    if (beginsWith(bytes, "\xFF\xD8\xFF") || beginsWith(bytes, "\x89PNG\r\n\x1A\n") || beginsWith(bytes, "GIF8")
        || beginsWith(bytes, "BM"))
        return true;
    // Bytes 4 to 7 of a RIFF file hold its size, so they are skipped; the length test must precede
    // sliced(), which requires the range to exist.
    if (bytes.size() >= 12 && beginsWith(bytes, "RIFF") && bytes.sliced(8, 4) == "WEBP")
        return true;
    return bytes.size() >= 12 && bytes.sliced(4, 8) == "ftypavif";
}

bool looksLikeHtml(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    const QByteArray head = bytes.first(std::min(bytes.size(), kHtmlProbeLength)).toByteArray().toLower();
    return head.contains("<html") || head.contains("<!doctype html") || head.contains("<body");
}

bool looksLikeImagePayload(QByteArrayView contentType, QByteArrayView body)
{
    const QByteArray type = contentType.toByteArray().trimmed().toLower();
    // The type alone decides here: the body is not looked at, even when it is empty.
    if (type.startsWith("image/"))
        return true;
    if (type.contains("application/octet-stream") && hasKnownImageSignature(body))
        return true;
    return !looksLikeHtml(body) && hasKnownImageSignature(body);
}

} // namespace imageBytes
