/*
 * Writes a one-time JSON report of how start-up went, if the environment variable names a path.
 * Both report methods build the text with reportJson() and pass it to write(), which sets
 * m_reported. A failure recorded earlier is remembered in m_failed and turns a later home-frame
 * report into "failed".
 */
#include "app/platform/system/startup_probe.h"

#include "app/platform/files/asset_bundle.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

// Accepts a string or a number, so a build number given as 42 or "42" yields the same text; a
// missing key or another type yields an empty one.
QString infoText(const nlohmann::json &info, const char *key)
{
    const auto found = info.find(key);
    if (found == info.end())
        return {};
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    if (found->is_number())
        return QString::fromStdString(found->dump());
    return {};
}

} // namespace

StartupProbe::StartupProbe(std::optional<QString> reportPath)
    : m_reportPath(std::move(reportPath))
{
}

StartupProbe &StartupProbe::instance()
{
    static StartupProbe probe(qEnvironmentVariableIsSet(kReportVariable)
            ? std::optional<QString>(qEnvironmentVariable(kReportVariable))
            : std::nullopt);
    return probe;
}

void StartupProbe::recordFailure()
{
    if (m_reportPath)
        m_failed = true;
}

QByteArray StartupProbe::reportJson(
    bool failed, const PackageInfo &package, qint64 processId, const std::optional<QString> &error)
{
    // The ordered variant keeps keys as inserted; plain nlohmann::json would sort them by name.
    nlohmann::ordered_json report;
    report["status"] = failed ? "failed" : "ready";
    report["screen"] = "home";
    report["processId"] = processId;
    report["version"] = package.version.toStdString();
    report["buildNumber"] = package.buildNumber.toStdString();
    if (error)
        report["error"] = error->toStdString();
    return QByteArray::fromStdString(report.dump());
}

StartupProbe::PackageInfo StartupProbe::installedPackage()
{
    // The application's version is the fallback: it stays when Info.json cannot be loaded or
    // parsed, or has no usable version.
    PackageInfo package {QCoreApplication::applicationVersion(), {}};
    try {
        const nlohmann::json info
            = nlohmann::json::parse(AssetBundle::root().load(QStringLiteral("Info.json")).toStdString());
        if (const QString version = infoText(info, "CFBundleShortVersionString"); !version.isEmpty())
            package.version = version;
        package.buildNumber = infoText(info, "CFBundleVersion");
    } catch (const std::exception &) {
        // A bundle without its Info.json still reports; the fields stay empty.
    }
    return package;
}

bool StartupProbe::reportHomeFrame(const PackageInfo &package, qint64 processId)
{
    if (!m_reportPath || m_reportPath->isEmpty() || m_reported)
        return false;
    return write(reportJson(m_failed, package, processId));
}

bool StartupProbe::reportStartupFailure(const QString &reason, const PackageInfo &package, qint64 processId)
{
    // Recorded before the checks, so hasFailed() turns true even when the path is empty and
    // nothing is written.
    recordFailure();
    if (!m_reportPath || m_reportPath->isEmpty() || m_reported)
        return false;
    return write(reportJson(true, package, processId, reason));
}

bool StartupProbe::reportStartupFailure(const QString &reason)
{
    // Checked here as well as in the overload, so the bundle is not read when no report will be
    // written.
    if (!m_reportPath || m_reportPath->isEmpty() || m_reported)
        return false;
    return reportStartupFailure(reason, installedPackage(), QCoreApplication::applicationPid());
}

bool StartupProbe::write(const QByteArray &json)
{
    // Set before any file work: a failed write counts as the one attempt and is not repeated.
    m_reported = true;
    const QString path = *m_reportPath;
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The order matters: flush() empties QFile's buffer into the descriptor, fsync() pushes that
    // to the disk, and only then may the rename expose the file under its final name.
    const bool written = file.write(json) == json.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        // Leaves no partial temporary file behind; whatever stood at the final path is untouched.
        QFile::remove(temporary);
        return false;
    }
    return true;
}

bool StartupProbe::reportHomeFrame()
{
    // Spares the reading of the bundle on every call after the first report.
    if (!m_reportPath || m_reportPath->isEmpty() || m_reported)
        return false;
    return reportHomeFrame(installedPackage(), QCoreApplication::applicationPid());
}
