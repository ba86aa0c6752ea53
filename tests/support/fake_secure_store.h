#pragma once

#include "app/platform/desktop/secure_store.h"

#include <QHash>

class Clock;

// An in-memory secure store for tests. Every operation completes on a later turn of the event loop, as the real
// keyring does, so concurrent callers really overlap. Failures are switched on per operation kind.
class FakeSecureStore : public SecureStore {
public:
    explicit FakeSecureStore(Clock &clock);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> secrets;
    int readCount = 0;
    int writeCount = 0;
    int removeCount = 0;
    bool failReads = false;
    // The next this many writes fail.
    int failingWrites = 0;
    bool failRemoves = false;

private:
    Clock &m_clock;
};
