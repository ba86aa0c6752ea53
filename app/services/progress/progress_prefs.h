#pragma once

#include "app/storage/prefs_store.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

// The store the reading-progress services read and write through.
namespace progressPrefs {

// A facade over the given store, or over the process's store when none was given.
QCoro::Task<PrefsStore> open(std::shared_ptr<KvStore> store);
// Throws StoreWriteError naming the key when the store answered a write with false.
void requireWritten(bool written, const QString &key);

} // namespace progressPrefs
