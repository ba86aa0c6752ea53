/*
 * Serves reads, writes and removals from one hash, each counted before a zero-length wait on the
 * clock. The failure switches and the hash are consulted only after that wait, so a test can
 * change them while a call is pending.
 */
#include "tests/support/fake_secure_store.h"

#include "app/utils/async/clock.h"

#include <chrono>

FakeSecureStore::FakeSecureStore(Clock &clock)
    : m_clock(clock)
{
}

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    ++readCount;
    co_await m_clock.delay(std::chrono::milliseconds(0));
    if (failReads)
        throw SecureStoreError("keyring unreachable");
    const auto found = secrets.constFind(key);
    co_return found == secrets.cend() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<> FakeSecureStore::write(QString key, QString value)
{
    ++writeCount;
    co_await m_clock.delay(std::chrono::milliseconds(0));
    if (failingWrites > 0) {
        // Spends one failure per attempt: set to 2, the third write is the first to be stored.
        --failingWrites;
        throw SecureStoreError("keyring refused the write");
    }
    secrets.insert(key, value);
}

QCoro::Task<> FakeSecureStore::remove(QString key)
{
    ++removeCount;
    co_await m_clock.delay(std::chrono::milliseconds(0));
    if (failRemoves)
        throw SecureStoreError("keyring refused the delete");
    secrets.remove(key);
}
