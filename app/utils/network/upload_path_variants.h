#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class NetworkUrlSanitizer;

// The addresses under which the back end may serve one uploaded file. Uploads are stored under "/uploads/" but
// older records name them without that folder, and some servers only serve them through the API's upload and
// media-stream endpoints, so a picture path becomes a short ordered list that image views try in turn.
namespace uploadPaths {

// The first UUID (8-4-4-4-12 hexadecimal digits) in the trimmed path, in its own case.
std::optional<QString> mediaIdentifier(QStringView path);

// Root-relative paths, each once, in the order to try: the path itself, then "/uploads/" + path unless it already is
// under "uploads/" or "api/", the three API upload forms for an upload path, and the media stream of a UUID it holds.
QStringList variants(QStringView path);

// The same paths on the given origin (through the URL sanitiser); a path that does not resolve is left out.
QStringList variantUrls(QStringView path, QStringView baseUrl, const NetworkUrlSanitizer &sanitizer);

} // namespace uploadPaths
