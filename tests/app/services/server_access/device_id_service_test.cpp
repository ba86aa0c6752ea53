/*
 * Checks that DeviceIdService creates its identifiers on first use, saves them and hands out the
 * saved ones from then on. The service runs over an in-memory store, which the tests also read and
 * fill directly, and a fake clock makes the time inside a new identifier predictable. A store that
 * refuses one write covers the failing path.
 */
#include "app/services/server_access/device_id_service.h"
#include "app/storage/memory_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Both calls start before either is awaited. Awaiting the first one earlier would let it save its
// identifier, and the second would merely read it back.
QCoro::Task<std::pair<QString, QString>> twoFirstCallsTogether(DeviceIdService *service)
{
    auto first = service->getDeviceId();
    auto second = service->getDeviceId();
    const QString a = co_await std::move(first);
    const QString b = co_await std::move(second);
    co_return std::make_pair(a, b);
}

// Refuses its first write, as a full disk or a locked file would.
class RefusingOnceStore : public MemoryStore {
public:
    // A refused write returns false without reaching the base class, so nothing is stored. Later
    // writes go through as usual.
    QCoro::Task<bool> setString(QString key, QString value) override
    {
        if (m_refuse) {
            m_refuse = false;
            co_return false;
        }
        const bool written = co_await MemoryStore::setString(std::move(key), std::move(value));
        co_return written;
    }

private:
    bool m_refuse = true;
};

} // namespace

TEST(DeviceIdService, ConcurrentFirstCallsShareOneNewIdentifier)
{
    // The fixed start time lets the patterns below demand the exact milliseconds; only the last
    // six or eight characters are left open.
    FakeClock clock(1765860000123);
    auto store = std::make_shared<MemoryStore>();
    DeviceIdService service(store, clock);

    const auto [a, b] = runTask(clock, twoFirstCallsTogether(&service));

    EXPECT_EQ(a, b);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^dev_linux_1765860000123_[a-z0-9]{6}$")).match(a).hasMatch())
        << a.toStdString();
    EXPECT_EQ(store->getString(QStringLiteral("device_id")), a);

    const QString install = runTask(clock, service.getInstallId());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^inst_1765860000123_[a-z0-9]{8}$")).match(install).hasMatch())
        << install.toStdString();
    const auto headers = runTask(clock, service.buildIdentityHeaders());
    EXPECT_EQ(headers,
        (std::map<QString, QString> {{QStringLiteral("X-Device-ID"), a}, {QStringLiteral("X-Install-ID"), install}}));
}

// A stored value is not checked for form: "legacy-device" lacks the dev_linux_ prefix and is still
// returned.
TEST(DeviceIdService, StoredIdentifiersAreUsedUnchanged)
{
    FakeClock clock;
    auto store = std::make_shared<MemoryStore>();
    runTask(clock, store->setString(QStringLiteral("device_id"), QStringLiteral("legacy-device")));
    runTask(clock, store->setString(QStringLiteral("install_id"), QStringLiteral("inst_1")));
    DeviceIdService service(store, clock);
    EXPECT_EQ(runTask(clock, service.getDeviceId()), QStringLiteral("legacy-device"));
    EXPECT_EQ(runTask(clock, service.getInstallId()), QStringLiteral("inst_1"));
}

TEST(DeviceIdService, RefusedWriteReachesTheCallerAndTheNextCallTriesAgain)
{
    FakeClock clock;
    auto store = std::make_shared<RefusingOnceStore>();
    DeviceIdService service(store, clock);

    // The store only answers false; the service turns that into an exception instead of handing
    // out an identifier that was not saved.
    EXPECT_THROW(runTask(clock, service.getDeviceId()), std::runtime_error);
    EXPECT_FALSE(store->getString(QStringLiteral("device_id")).has_value());

    // Asks the same service object again, so a failed first attempt must not be remembered as the
    // result.
    const QString id = runTask(clock, service.getDeviceId());
    EXPECT_TRUE(id.startsWith(QStringLiteral("dev_linux_"))) << id.toStdString();
    EXPECT_EQ(store->getString(QStringLiteral("device_id")), id);
}
