#pragma once

#include "app/utils/async/single_flight.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>

class Clock;
class KvStore;

// The device and installation identifiers the back end ties sessions to: generated once, kept in the key-value
// store, and sent as a pair of request headers. Concurrent first calls share one load, so only one identifier of
// each kind is ever generated.
class DeviceIdService {
public:
    static inline const QString kDeviceIdKey = QStringLiteral("device_id");
    static inline const QString kInstallIdKey = QStringLiteral("install_id");

    // store may be null: each load then takes the process's chosen store.
    DeviceIdService(std::shared_ptr<KvStore> store, const Clock &clock);

    // The process's service, over the process's key-value store and the system clock.
    static DeviceIdService &instance();

    // Store failures reach the caller; nothing is cached then, so the next call tries again.
    QCoro::Task<QString> getDeviceId();
    QCoro::Task<QString> getInstallId();
    // {"X-Device-ID": device identifier, "X-Install-ID": installation identifier}.
    QCoro::Task<std::map<QString, QString>> buildIdentityHeaders();

private:
    enum class Kind { Device, Install };

    QCoro::Task<QString> load(Kind kind);
    QString generate(Kind kind) const;

    std::shared_ptr<KvStore> m_store;
    const Clock &m_clock;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_installId;
    SingleFlight<QString> m_deviceLoad;
    SingleFlight<QString> m_installLoad;
};
