/*
 * Opens the store facade for the progress services and turns a write answered with false into an
 * exception their callers can see.
 */
#include "app/services/progress/progress_prefs.h"

#include "app/services/progress/store_write_error.h"

namespace progressPrefs {

QCoro::Task<PrefsStore> open(std::shared_ptr<KvStore> store)
{
    if (store)
        co_return PrefsStore(std::move(store));
    co_return co_await PrefsStore::getInstance();
}

void requireWritten(bool written, const QString &key)
{
    if (!written)
        throw StoreWriteError(key);
}

} // namespace progressPrefs
