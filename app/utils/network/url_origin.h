#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <array>
#include <optional>

// Small URL facts shared by the API configuration and the URL sanitiser: origins, ports, host kinds.
namespace urlOrigin {

// The URL when it parses, otherwise none. Outside input is parsed leniently, as the back end writes it.
std::optional<QUrl> parse(QStringView text);

// The written port, or the scheme's default (443 for https, 80 for http), or -1.
int effectivePort(const QUrl &url);

// Same scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl &a, const QUrl &b);

// Same host and port (default ports filled in); the scheme is not compared.
bool sameHostAndPort(const QUrl &a, const QUrl &b);

// Trimmed and non-empty, and either contains ":" or is four dot-separated decimal numbers from 0 to 255.
bool isIpLiteral(QStringView host);

// Four dot-separated decimal numbers from 0 to 255; the numbers when it is.
std::optional<std::array<int, 4>> ipv4Parts(QStringView host);

// "localhost", "127.0.0.1" or "10.0.2.2" (the emulator's name for the developer's machine).
bool isLoopbackHost(QStringView host);

// `base` carrying the path of `source`, and its query and fragment when it has them.
QUrl withPathOf(const QUrl &base, const QUrl &source);

// The text form used everywhere a URL is handed on: percent-encoded, as a client sends it.
QString toText(const QUrl &url);

} // namespace urlOrigin
