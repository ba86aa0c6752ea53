#pragma once

#include "app/storage/file_content_cache_store.h"
#include "engine/binary_messenger.h"

#include <memory>
#include <optional>

class KvStore;
class SharedPrefsStore;

// Setting up the file content cache over the platform preferences store at start-up.
namespace ContentCacheSetup {

inline constexpr const char *kChannel = "com.zelmora.app/content_cache";

// App's end of the messenger, given at launch; the legacy copies can only be removed once it is known.
void setHostMessenger(BinaryMessenger messenger);
std::optional<BinaryMessenger> hostMessenger();

// "content_cache_v1" in the application support folder; empty when there is none.
QString defaultFolder();

// Asks the host over the content cache channel to drop the keys' legacy copies from the platform store, then
// reloads that store. An absent or non-true answer is false.
FileContentCacheStore::RemoveLegacy removeLegacyOver(
    BinaryMessenger messenger, std::shared_ptr<SharedPrefsStore> preferences);

} // namespace ContentCacheSetup

// The file content cache over the given store, or the store itself when the cache cannot be set up.
QCoro::Task<std::shared_ptr<KvStore>> withNativeContentCache(std::shared_ptr<SharedPrefsStore> preferences,
    std::optional<BinaryMessenger> messenger, QString folder = ContentCacheSetup::defaultFolder());
