/*
 * Collects the version, platform, machine and kernel texts that go with an error report, from Qt's
 * application object, QSysInfo and the DMI product file.
 */
#include "app/services/error_reporting/error_report_environment.h"

#include "app/platform/system/platform_words.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

const QString kUnknown = u"Unknown"_s;

QString modelIdentifier()
{
    QFile product(u"/sys/devices/virtual/dmi/id/product_name"_s);
    if (product.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(product.readAll()).trimmed();
        if (!name.isEmpty())
            return name;
    }
    // Used when the DMI file cannot be opened or holds only whitespace.
    return QSysInfo::currentCpuArchitecture();
}

} // namespace

ErrorReportEnvironment ErrorReportEnvironment::current()
{
    ErrorReportEnvironment environment;
    const QString version = QCoreApplication::applicationVersion();
    // The build number is a property of the application object, which may not exist yet.
    const QString build
        = QCoreApplication::instance() ? QCoreApplication::instance()->property("buildNumber").toString() : QString();
    // Version 2.1 without a build number gives "2.1 (0)".
    environment.appVersion
        = version.isEmpty() ? kUnknown : version + u" ("_s + (build.isEmpty() ? u"0"_s : build) + u")"_s;
    environment.platform = QString::fromLatin1(PlatformWords::kErrorReportPlatform);
    const QString model = modelIdentifier();
    const QString host = QSysInfo::machineHostName();
    environment.deviceInfo = model.isEmpty() || host.isEmpty() ? kUnknown : model + u" ("_s + host + u")"_s;
    const QString release = QSysInfo::kernelVersion();
    // platform must be filled before this line, which puts it in front of the kernel release.
    environment.osVersion = release.isEmpty() ? kUnknown : environment.platform + u" "_s + release;
    return environment;
}
