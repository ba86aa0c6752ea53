#include "tests/support/program_world.h"

#include "app/platform/http/http_client_options.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/test_certificate_authority.h"

#include <QTcpServer>

int programWorld::freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void programWorld::useHome(const QString &home)
{
    const QByteArray root = home.toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
}

void programWorld::reachStandInAt(int port)
{
    const QByteArray base = QStringLiteral("https://%1:%2").arg(BackendStandIn::kDefaultHost).arg(port).toUtf8();
    qputenv("ZELMORA_API_PRIMARY_BASE_URL", base);
    qputenv("ZELMORA_API_SITE_ORIGIN", base);
    qputenv("ZELMORA_API_GEO_IP_URLS", base + "/geo");
    // The program trusts no test authority and resolves no test host by itself: the test hands its HTTP clients
    // both, the one hook that exists for the program run inside a test process.
    HttpClientOptions::setProcessTestBackEnd({TestCertificateAuthority::shared().certificatePem()},
        [port](const QString &host, int) -> std::optional<HostOverride> {
            if (host == BackendStandIn::kDefaultHost)
                return HostOverride {QStringLiteral("127.0.0.1"), port};
            return std::nullopt;
        });
}
