#pragma once

#include <QString>

// What the automatic storage repair (PrefsStore::clearContentCache) must keep. The repair exists to drop stale
// catalogue caches, never the user's identity, session or own work: a subsystem that stores such state under a
// new key adds the key or its prefix here.
namespace StorageRepairKeys {

// True when the key equals a protected key or starts with a protected prefix.
bool isProtected(const QString &key);

} // namespace StorageRepairKeys
