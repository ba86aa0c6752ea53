#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// A small report file an outside tool asks for through ZELMORA_STARTUP_SMOKE_REPORT to learn that the home screen
// has come up (or that start-up failed on the way). Written at most once per run, through "<path>.tmp" renamed
// over the path, so a reader never sees half a report.
class StartupProbe {
public:
    static constexpr const char *kReportVariable = "ZELMORA_STARTUP_SMOKE_REPORT";

    struct PackageInfo {
        QString version;
        QString buildNumber;
    };

    // reportPath: none when the variable is not set.
    explicit StartupProbe(std::optional<QString> reportPath);

    // The process's probe; the variable is read once, at first use.
    static StartupProbe &instance();

    const std::optional<QString> &reportPath() const { return m_reportPath; }
    // Marks the run as failed, but only when a report was asked for (any value, even empty).
    void recordFailure();
    bool hasFailed() const { return m_failed; }
    bool isReported() const { return m_reported; }

    // Writes the report unless the path is unset or empty or it was written already; errors are swallowed and
    // never retried. Answers whether a file was written.
    bool reportHomeFrame(const PackageInfo &package, qint64 processId);
    // The same with the installed package's information and this process's identifier.
    bool reportHomeFrame();

    // Start-up stopped before the home screen could come: writes the report now, "failed" with the reason, since
    // no home frame will ever write it. The same rules as reportHomeFrame otherwise.
    bool reportStartupFailure(const QString &reason, const PackageInfo &package, qint64 processId);
    bool reportStartupFailure(const QString &reason);

    // The compact JSON of a report, keys in the order readers expect; a failure's reason comes last as "error".
    static QByteArray reportJson(
        bool failed, const PackageInfo &package, qint64 processId, const std::optional<QString> &error = std::nullopt);
    // Version and build number from the bundle's Info.json; empty texts when it cannot be read.
    static PackageInfo installedPackage();

private:
    bool write(const QByteArray &json);

    std::optional<QString> m_reportPath;
    bool m_failed = false;
    bool m_reported = false;
};
