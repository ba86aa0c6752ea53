#pragma once

#include "app/utils/network/http_headers.h"

#include <QString>
#include <QStringView>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// Reads an ISO 3166 two-letter country code out of the texts, JSON answers and response headers that back ends
// and geo-IP services use for it.
namespace countryCode {

// The trimmed, upper-cased text when it is two letters A-Z (but not "XX", "ZZ", "EU" or "UN"); the usual names
// and three-letter codes of China and Kazakhstan as "CN" and "KZ"; otherwise none.
std::optional<QString> normalize(QStringView text);

// The country of a JSON answer: under the usual country keys (any case), then one level down under "data",
// "result", "location", "geo", "client" or "region", or in the first five entries of a list; at most three
// levels deep. An object whose "success" is false or whose "error" is true gives none.
std::optional<QString> fromJson(const nlohmann::ordered_json &value);

// The country of the headers that CDNs and hosting platforms add ("cf-ipcountry", "x-country-code", ...).
std::optional<QString> fromHeaders(const HttpHeaders &headers);

} // namespace countryCode
