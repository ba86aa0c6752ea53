#include "tests/host/interrupted_writes/child_world.h"

#include "app/config/api_settings.h"
#include "app/platform/files/asset_bundle.h"
#include "app/platform/system/system_clock.h"
#include "app/services/books/book_repository.h"
#include "app/shell/app_services.h"
#include "engine/application_paths.h"
#include "engine/platform_preferences.h"
#include "tests/support/program_world.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

ChildWorld::ChildWorld(QString home, int port)
    : m_home(std::move(home))
    , m_port(port)
{
    programWorld::useHome(m_home);
    QDir().mkpath(downloads());
    QDir().mkpath(m_home + QStringLiteral("/.kept"));
    programWorld::reachStandInAt(port);
    ApiSettings::install(ApiSettings::fromEnvironment());
    m_backEnd = std::make_unique<BackendStandIn>(QStringList {BackendStandIn::kDefaultHost}, port);
    m_services = std::make_unique<AppServices>();
}

ChildWorld::~ChildWorld()
{
    // The services are ended and freed while the back end still exists, so whatever they do on the
    // way out still has a server.
    m_services->end();
    m_services.reset();
}

QString ChildWorld::support() const
{
    return ApplicationPaths::supportDirectory();
}

BackendStandIn &ChildWorld::backEnd()
{
    return *m_backEnd;
}

const StandInCatalogue &ChildWorld::catalogue()
{
    // The routes are registered once, together with the catalogue's creation; later calls only
    // return it.
    if (!m_catalogue) {
        m_catalogue = std::make_unique<StandInCatalogue>(AssetBundle::root());
        m_catalogue->serve(*m_backEnd);
    }
    return *m_catalogue;
}

QList<BookModel> ChildWorld::servedBooks()
{
    catalogue();
    return run(services().repository().fetchNewestBooks());
}

Clock &ChildWorld::clock()
{
    static SystemClock clock;
    return clock;
}

QJsonObject ChildWorld::storedPreferences()
{
    QFile file(PlatformPreferences::defaultFilePath());
    // A missing file and text that is not a JSON object both come back as an empty object.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void ChildWorld::keep(const QString &name, const QByteArray &bytes) const
{
    QDir().mkpath(m_home + QStringLiteral("/.kept"));
    QFile file(m_home + QStringLiteral("/.kept/") + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot keep %s", qPrintable(name));
}

QByteArray ChildWorld::kept(const QString &name) const
{
    return readFile(m_home + QStringLiteral("/.kept/") + name);
}

QByteArray ChildWorld::readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, just as an empty file does.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
