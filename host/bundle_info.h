#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The application bundle's configuration: Info.json (the bundle's property list: identifier, name, version,
// sign-in client identifier) and named resource files beside it, all in the bundle's Resources folder.
class BundleInfo {
public:
    using Value = nlohmann::ordered_json;

    // The shared asset folder: <program folder>/../Resources unless moved (ApplicationPaths::assetRoot).
    static QString defaultResourcesDir();

    // Reads Info.json once; a missing or unreadable file leaves the bundle without properties.
    explicit BundleInfo(QString resourcesDir);

    const QString &resourcesDir() const { return m_resourcesDir; }

    // A property of Info.json; empty when absent.
    std::optional<Value> infoValue(const std::string &key) const;
    // The bundle identifier; empty when the bundle has none.
    std::string identifier() const;
    // The resource <name>.<type> when it exists and reads as a JSON object.
    std::optional<Value> resourceDictionary(const QString &name, const QString &type) const;

private:
    QString m_resourcesDir;
    Value m_info;
};
