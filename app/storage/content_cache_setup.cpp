/*
 * Chooses the key-value store the program starts with. The host's messenger waits in a
 * process-wide slot; withNativeContentCache turns the messenger it is given into a removal
 * callback, passes that to FileContentCacheStore::create, and on a std::exception logs it and
 * returns the plain preferences store.
 */
#include "app/storage/content_cache_setup.h"

#include "app/storage/shared_prefs_store.h"
#include "engine/application_paths.h"
#include "engine/method_channel.h"

#include <QDebug>

namespace ContentCacheSetup {

namespace {
std::optional<BinaryMessenger> &messengerSlot()
{
    // Made on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::optional<BinaryMessenger> messenger;
    return messenger;
}
} // namespace

void setHostMessenger(BinaryMessenger messenger)
{
    messengerSlot() = std::move(messenger);
}

std::optional<BinaryMessenger> hostMessenger()
{
    return messengerSlot();
}

QString defaultFolder()
{
    // Empty without a support folder, so that setting up fails rather than using "/content_cache_v1".
    const QString support = ApplicationPaths::supportDirectory();
    return support.isEmpty() ? QString() : support + QStringLiteral("/content_cache_v1");
}

FileContentCacheStore::RemoveLegacy removeLegacyOver(
    BinaryMessenger messenger, std::shared_ptr<SharedPrefsStore> preferences)
{
    // The body is a coroutine that reads its captures through the closure, so the closure must
    // outlive the task; migrateLegacy keeps it in its own frame while awaiting.
    return [messenger, preferences](QStringList keys) -> QCoro::Task<bool> {
        EncodableList list;
        for (const QString &key : keys)
            list.emplace_back(key.toStdString());
        const MethodChannel channel(messenger, kChannel);
        EncodableMap arguments;
        arguments.emplace(EncodableValue(std::string("keys")), EncodableValue(std::move(list)));
        const MethodResponse response = co_await channel.invokeMethod("removeLegacyContentKeys", std::move(arguments));
        const bool *answer = response.isSuccess() ? response.value().getIf<bool>() : nullptr;
        const bool removed = answer && *answer;
        // The host deletes the keys outside this preferences object, so the object is reloaded
        // once removal is confirmed.
        if (removed)
            co_await preferences->reload();
        co_return removed;
    };
}

} // namespace ContentCacheSetup

QCoro::Task<std::shared_ptr<KvStore>> withNativeContentCache(
    std::shared_ptr<SharedPrefsStore> preferences, std::optional<BinaryMessenger> messenger, QString folder)
{
    // Left empty without a messenger: values are still copied to files, but their legacy copies
    // stay in the preferences.
    FileContentCacheStore::RemoveLegacy removeLegacy;
    if (messenger)
        removeLegacy = ContentCacheSetup::removeLegacyOver(*messenger, preferences);
    std::exception_ptr failure;
    try {
        co_return co_await FileContentCacheStore::create(folder, removeLegacy, preferences);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("File content cache initialization failed: ")
                + QString::fromUtf8(error.what());
    }
    co_return preferences;
}
