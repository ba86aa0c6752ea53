#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// Where a resolver hook sends a host instead of the address DNS gives.
struct HostOverride {
    QString host;
    int port = -1;
};

// Given a URL's host and port, the address to connect to instead, or none for the ordinary lookup.
// Only tests set one; TLS still verifies the certificate against the URL's own host name.
using HostResolver = std::function<std::optional<HostOverride>(const QString &host, int port)>;

// How a platform HTTP client connects and how long it waits. A client takes a copy when it is made.
struct HttpClientOptions {
    // From the start of a request until its connection (TCP and, for https, TLS) stands.
    std::optional<std::chrono::milliseconds> connectTimeout;
    // How long a connected request may go without a byte moving either way.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // Certificate authorities trusted besides the system's (PEM); only test builds add one.
    QList<QByteArray> extraCaCertificatesPem;
    HostResolver resolver;

    // The process-wide defaults every client made afterwards starts from (see configureHttpOverrides).
    static HttpClientOptions processDefaults();
    static void setProcessTimeouts(
        std::optional<std::chrono::milliseconds> connectTimeout, std::optional<std::chrono::milliseconds> idleTimeout);
    // An authority and a resolver every client made afterwards starts with. No setting or variable of the program
    // reaches this: only a test that runs the program's window in its own process calls it, to reach its stand-in.
    static void setProcessTestBackEnd(QList<QByteArray> extraCaCertificatesPem, HostResolver resolver);
};
