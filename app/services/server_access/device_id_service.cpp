#include "app/services/server_access/device_id_service.h"

#include "app/platform/system/platform_words.h"
#include "app/platform/system/system_clock.h"
#include "app/storage/kv_store.h"
#include "app/storage/kv_store_factory.h"
#include "app/utils/async/clock.h"

#include <QRandomGenerator>
#include <stdexcept>

namespace {

constexpr QStringView kAlphabet = u"abcdefghijklmnopqrstuvwxyz0123456789";

// Drawn from the system's cryptographically secure source: identifiers must not be guessable from the time.
QString randomCharacters(int count)
{
    QString text;
    text.reserve(count);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        text += kAlphabet[random->bounded(static_cast<int>(kAlphabet.size()))];
    return text;
}

} // namespace

DeviceIdService::DeviceIdService(std::shared_ptr<KvStore> store, const Clock &clock)
    : m_store(std::move(store))
    , m_clock(clock)
{
}

QCoro::Task<QString> DeviceIdService::getDeviceId()
{
    if (m_deviceId)
        co_return QString(*m_deviceId); // a copy: QCoro moves from a named member
    co_return co_await m_deviceLoad.run([this] { return load(Kind::Device); });
}

QCoro::Task<QString> DeviceIdService::getInstallId()
{
    if (m_installId)
        co_return QString(*m_installId);
    co_return co_await m_installLoad.run([this] { return load(Kind::Install); });
}

QCoro::Task<std::map<QString, QString>> DeviceIdService::buildIdentityHeaders()
{
    const QString deviceId = co_await getDeviceId();
    const QString installId = co_await getInstallId();
    co_return std::map<QString, QString> {
        {QStringLiteral("X-Device-ID"), deviceId}, {QStringLiteral("X-Install-ID"), installId}};
}

QCoro::Task<QString> DeviceIdService::load(Kind kind)
{
    // Not a conditional expression: g++ 12 destroys the temporaries of a ?: holding co_await twice.
    std::shared_ptr<KvStore> store = m_store;
    if (!store)
        store = co_await createStore();
    const QString &key = kind == Kind::Device ? kDeviceIdKey : kInstallIdKey;
    const std::optional<QString> stored = store->getString(key);
    const QString id = stored && !stored->isEmpty() ? *stored : generate(kind);
    // A value the store refused is not cached: the next call tries again rather than using an identifier that
    // would change at the next launch.
    const bool written = co_await store->setString(key, id);
    if (!written)
        throw std::runtime_error("the identifier could not be stored");
    (kind == Kind::Device ? m_deviceId : m_installId) = id;
    co_return id;
}

QString DeviceIdService::generate(Kind kind) const
{
    const QString time = QString::number(m_clock.nowUtcMs());
    if (kind == Kind::Device)
        return QStringLiteral("dev_") + QLatin1String(PlatformWords::kDeviceIdPlatform) + u'_' + time + u'_'
            + randomCharacters(6);
    return QStringLiteral("inst_") + time + u'_' + randomCharacters(8);
}
