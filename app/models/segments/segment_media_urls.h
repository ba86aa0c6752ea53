#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Turns the messy media addresses of content (relative paths, backslashes, quotes, placeholder words, other
// hosts, bare upload names) into what the content views fetch: one URL for a video, and for a picture an ordered
// list of candidate URLs on the site origin that the picture view tries in turn.
namespace segmentMediaUrls {

// An inline "data:" picture larger than this (decoded) is dropped: it would only hold the decoder and memory.
inline constexpr qsizetype kMaxInlinePictureBytes = 10 * 1024 * 1024;

// Trimmed, unquoted, "\" as "/", "~/", "./" and "wwwroot/" cleaned, then through the URL sanitiser without a base;
// none for blanks and placeholder words ("null", "undefined", "none", "n/a", "-").
std::optional<QString> normalizePath(const QString &raw);

// The one URL of a value on the site origin (relative paths put on it), or empty.
QString resolve(const QString &raw, QStringView siteOrigin);

// The candidates in the order to try, each once: a "data:" or "blob:" value alone; an absolute URL, then the
// same path on the site origin when its host differs, then the upload variants of an "/uploads/" path; any other
// value's upload variants.
QStringList candidates(const QString &raw, QStringView siteOrigin);

// The bytes an inline "data:" value holds (estimated from base64), for the size limit.
qsizetype inlineDataBytes(QStringView dataUrl);

} // namespace segmentMediaUrls
