#pragma once

#include <QString>
#include <optional>

struct ApiSettings;

namespace songUrls {

// A server-given song address cleaned as every network address is; none unless it is then an https address with a
// host, so that no other scheme (file:, javascript:, plain http) is ever fetched or played.
std::optional<QString> safeSongUrl(const QString &text, const ApiSettings &settings);

} // namespace songUrls
