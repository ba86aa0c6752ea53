/*
 * Reads JSON objects from the resources folder: Info.json once at construction, kept for the
 * lookups, and other named files afresh on each request. Both go through one reader, so a file
 * that cannot be opened, does not parse or holds no object gives the same empty result.
 */
#include "host/bundle_info.h"

#include "engine/application_paths.h"

#include <QFile>

namespace {

std::optional<BundleInfo::Value> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // With exceptions off, bad JSON yields a discarded value, which fails the object check below.
    BundleInfo::Value root = BundleInfo::Value::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!root.is_object())
        return std::nullopt;
    return root;
}

} // namespace

QString BundleInfo::defaultResourcesDir()
{
    return ApplicationPaths::assetRoot();
}

// m_info is loaded through m_resourcesDir, so that member must stay declared first.
BundleInfo::BundleInfo(QString resourcesDir)
    : m_resourcesDir(std::move(resourcesDir))
    , m_info(readObject(m_resourcesDir + QStringLiteral("/Info.json")).value_or(Value::object()))
{
}

std::optional<BundleInfo::Value> BundleInfo::infoValue(const std::string &key) const
{
    const auto found = m_info.find(key);
    if (found == m_info.end())
        return std::nullopt;
    return *found;
}

std::string BundleInfo::identifier() const
{
    const auto found = m_info.find("CFBundleIdentifier");
    return found != m_info.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<BundleInfo::Value> BundleInfo::resourceDictionary(const QString &name, const QString &type) const
{
    return readObject(m_resourcesDir + QLatin1Char('/') + name + QLatin1Char('.') + type);
}
