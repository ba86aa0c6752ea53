#pragma once

#include <QByteArrayView>

// Tells picture bytes from the error pages that servers send in their place. Shared by the caches that keep
// downloaded pictures (book covers, article thumbnails).
namespace imageBytes {

// JPEG, PNG, GIF, WebP, BMP or AVIF by its first bytes.
bool hasKnownImageSignature(QByteArrayView bytes);
// An HTML page by its first 220 bytes, read as single-byte characters.
bool looksLikeHtml(QByteArrayView bytes);
// A download worth keeping: an "image/" type, or a known signature under octet-stream, or a known signature in a
// body that is not HTML.
bool looksLikeImagePayload(QByteArrayView contentType, QByteArrayView body);

} // namespace imageBytes
