/*
 * Decides whether a newer release is offered, from a forced update cached in the key-value store
 * or from the back end's JSON answer. checkForUpdates wraps check, which looks at the cache first,
 * then at the time of the last check, and only then sends the request; what it learns goes back to
 * the store before it answers. Both sources pass through offerable and are compared by
 * isUpdateAvailable. dismissUpdate and isUpdateDismissed meet in one stored signature of version
 * and build.
 */
#include "app/services/update/update_service.h"

#include "app/config/api_config.h"
#include "app/platform/http/http_client.h"
#include "app/platform/system/platform_words.h"
#include "app/platform/system/system_clock.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/kv_store_factory.h"
#include "app/utils/async/clock.h"
#include "app/utils/json/json.h"

#include <QDebug>
#include <QUrlQuery>
#include <stdexcept>

using namespace Qt::StringLiterals;

UpdateService::UpdateService(Context context)
    : m_context(std::move(context))
{
}

QUrl UpdateService::updateApiUrl() const
{
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(m_context.api.settings().productionHost);
    url.setPath(kEndpointPath);
    return url;
}

// Drops one leading "v" and everything from the first "+", since the build is compared separately.
// The second trim removes spaces the cuts leave behind: "v 2.4.1 +7" gives "2.4.1".
QString UpdateService::normalizeVersionText(QString version)
{
    version = version.trimmed();
    if (version.startsWith(u'v') || version.startsWith(u'V'))
        version.remove(0, 1);
    const qsizetype plus = version.indexOf(u'+');
    if (plus >= 0)
        version.truncate(plus);
    return version.trimmed();
}

// A part that is not a whole decimal number, or overflows, counts as 0, so "2.1-beta" compares
// like "2.0".
qint64 UpdateService::safeParsePart(QStringView part)
{
    bool parsed = false;
    const qint64 value = part.trimmed().toLongLong(&parsed, 10);
    return parsed ? value : 0;
}

bool UpdateService::isUpdateAvailable(bool compareBuilds, qint64 installedBuild, QString installedVersion,
    qint64 publishedBuild, QString publishedVersion)
{
    const QString installed = normalizeVersionText(std::move(installedVersion));
    const QString published = normalizeVersionText(std::move(publishedVersion));
    // Without a published version there is nothing to offer, whatever the build says; "v" and "+7"
    // also end up empty here.
    if (published.isEmpty())
        return false;
    const QList<QStringView> installedParts = QStringView(installed).split(u'.');
    const QList<QStringView> publishedParts = QStringView(published).split(u'.');
    const qsizetype length = std::max(installedParts.size(), publishedParts.size());
    // The first differing part decides, compared as numbers, so 2.10 is newer than 2.9. Missing
    // parts count as 0, which makes "2.4" equal to "2.4.0".
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 mine = i < installedParts.size() ? safeParsePart(installedParts[i]) : 0;
        const qint64 theirs = i < publishedParts.size() ? safeParsePart(publishedParts[i]) : 0;
        if (mine != theirs)
            return theirs > mine;
    }
    // Reached only with equal versions. A build of 0 or less means unknown, and an unknown build
    // on either side offers nothing.
    return compareBuilds && installedBuild > 0 && publishedBuild > 0 && publishedBuild > installedBuild;
}

QString UpdateService::updateTargetSignature(const UpdateInfo &info)
{
    return normalizeVersionText(info.version) + u'+' + QString::number(info.buildNumber);
}

UpdateInfo UpdateService::offerable(UpdateInfo info) const
{
    // Without a digest the release can never be installed; forced, it would lock the user behind the card.
    if (info.sha256.isEmpty())
        info.isForceUpdate = false;
    return info;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdates(CheckOptions options)
{
    // An exception from the store, the request or the parsing ends here as a log line. If it came
    // before saveLastCheckTime, the interval has not started and the next call asks again.
    try {
        QCoro::Task<std::optional<UpdateInfo>> checking = check(options);
        std::optional<UpdateInfo> update = co_await std::move(checking);
        co_return update;
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Error checking for updates: "_s + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::check(CheckOptions options)
{
    const StartupProbe::PackageInfo package = m_context.package();
    bool parsed = false;
    // A build that cannot be read becomes 0, which switches off the build comparison in
    // isUpdateAvailable; the version still decides.
    qint64 installedBuild = package.buildNumber.trimmed().toLongLong(&parsed, 10);
    if (!parsed)
        installedBuild = 0;
    const QString installedVersion = package.version;
    const auto isNewer = [&](const UpdateInfo &info) {
        return isUpdateAvailable(true, installedBuild, installedVersion, info.buildNumber, info.version);
    };

    QCoro::Task<std::shared_ptr<KvStore>> opening = m_context.store();
    const std::shared_ptr<KvStore> store = co_await std::move(opening);
    QCoro::Task<std::optional<UpdateInfo>> readingCache = getCachedForceUpdate(store);
    const std::optional<UpdateInfo> cached = co_await std::move(readingCache);
    if (cached) {
        if (isNewer(*cached))
            co_return cached; // offered offline and within the interval alike
        // The installed release has caught up with the cached one, so the entry is dropped and the
        // ordinary check goes on.
        co_await store->remove(kCachedForceUpdateKey);
    }

    if (!options.force && !shouldCheckForUpdates(*store))
        co_return std::nullopt;

    QUrl url = updateApiUrl();
    QUrlQuery query;
    query.addQueryItem(u"platform"_s, QString::fromLatin1(PlatformWords::kUpdatePlatform));
    url.setQuery(query);
    HttpRequest request("GET", url);
    request.timeout = kRequestTimeout;
    QCoro::Task<HttpResponse> sending = m_context.client.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 200)
        co_return std::nullopt; // the next call asks again

    const std::optional<ordered_json> body = json::parseBody(response);
    // Thrown rather than answered as none, so that checkForUpdates logs it.
    if (!body || !body->is_object())
        throw std::runtime_error("the update answer is not a JSON object");
    // offerable has to run before the forced test below: an update without a digest is then not
    // cached as forced and can be dismissed.
    const UpdateInfo info = offerable(UpdateInfo::fromJson(*body, m_context.api));
    const bool newer = isNewer(info);

    // The update is stored before it is answered, so the next check finds it without a request.
    // Dismissals are not consulted on this path.
    if (info.isForceUpdate && newer) {
        co_await store->setString(kCachedForceUpdateKey, json::compactText(info.toJson()));
        co_await saveLastCheckTime(store);
        co_return info;
    }
    co_await store->remove(kCachedForceUpdateKey);

    if (!newer) {
        // With nothing newer published, an old dismissal has lost its target and is forgotten.
        if (store->getString(kDismissedTargetKey))
            co_await store->remove(kDismissedTargetKey);
        co_await saveLastCheckTime(store);
        co_return std::nullopt;
    }

    // Saved before the dismissal is looked up, so a dismissed update also starts the interval and
    // does not cost a request on each call.
    co_await saveLastCheckTime(store);
    if (!options.ignoreDismissed) {
        QCoro::Task<bool> asking = isUpdateDismissed(info);
        if (co_await std::move(asking))
            co_return std::nullopt;
    }
    co_return info;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::getCachedForceUpdate(std::shared_ptr<KvStore> store) const
{
    const std::optional<QString> text = store->getString(kCachedForceUpdateKey);
    if (!text)
        co_return std::nullopt;
    const std::optional<ordered_json> json = json::parse(text->toStdString());
    if (json && json->is_object())
        co_return offerable(UpdateInfo::fromJson(*json, m_context.api));
    qDebug().noquote() << u"Error parsing cached force update: "_s
            + (json ? u"not a JSON object"_s : u"not valid JSON"_s);
    // Removed so that the same unreadable text is not parsed and logged again at the next check.
    co_await store->remove(kCachedForceUpdateKey);
    co_return std::nullopt;
}

bool UpdateService::shouldCheckForUpdates(const KvStore &store) const
{
    // A store without a time reads as 0, so the first check is due at once. At exactly 900000 ms
    // since the last one the check is due again.
    const qint64 last = store.getInt(kLastCheckKey).value_or(0);
    const qint64 now = m_context.clock.nowUtcMs();
    // A last check in the future means the clock was set back: waiting for that date would stop the checks.
    return last > now || now - last >= kCheckInterval.count();
}

QCoro::Task<> UpdateService::saveLastCheckTime(std::shared_ptr<KvStore> store) const
{
    co_await store->setInt(kLastCheckKey, m_context.clock.nowUtcMs());
}

QCoro::Task<bool> UpdateService::isUpdateDismissed(UpdateInfo info)
{
    if (info.isForceUpdate)
        co_return false;
    QCoro::Task<std::shared_ptr<KvStore>> opening = m_context.store();
    const std::shared_ptr<KvStore> store = co_await std::move(opening);
    // A missing key gives an empty optional, which equals no signature, so nothing counts as
    // dismissed.
    co_return store->getString(kDismissedTargetKey) == updateTargetSignature(info);
}

QCoro::Task<> UpdateService::dismissUpdate(UpdateInfo info)
{
    if (info.isForceUpdate)
        co_return;
    QCoro::Task<std::shared_ptr<KvStore>> opening = m_context.store();
    const std::shared_ptr<KvStore> store = co_await std::move(opening);
    // One key holds one signature, so dismissing another update replaces the earlier dismissal.
    co_await store->setString(kDismissedTargetKey, updateTargetSignature(info));
}
