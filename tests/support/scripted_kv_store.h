/*
 * Puts counters and a refusal switch in front of a memory store. Getters count and pass the call
 * on; setters and remove go through admit first, and a refused one returns false without reaching
 * the store, so the old value stays readable.
 */
#pragma once

#include "app/storage/memory_store.h"

// A memory store that counts what is asked of it and answers every write with false while told to refuse, as a
// full disk or a locked file would.
class ScriptedKvStore : public MemoryStore {
public:
    // Mutable because the getters that raise it are const.
    mutable int reads = 0;
    // Counts attempts, refused ones included.
    int writes = 0;
    // Looked at on every write, so a test may switch it halfway to let some writes through and
    // refuse later ones.
    bool refuseWrites = false;

    std::optional<QString> getString(const QString &key) const override
    {
        // Counted before the lookup, so a missing key is a read too.
        ++reads;
        return MemoryStore::getString(key);
    }
    std::optional<qint64> getInt(const QString &key) const override
    {
        ++reads;
        return MemoryStore::getInt(key);
    }
    std::optional<bool> getBool(const QString &key) const override
    {
        ++reads;
        return MemoryStore::getBool(key);
    }
    std::optional<double> getDouble(const QString &key) const override
    {
        ++reads;
        return MemoryStore::getDouble(key);
    }
    std::optional<QStringList> getStringList(const QString &key) const override
    {
        ++reads;
        return MemoryStore::getStringList(key);
    }

    QCoro::Task<bool> setString(QString key, QString value) override
    {
        // A QCoro task runs at once up to its first suspension, so the attempt is counted at the
        // call, even before anyone awaits the result.
        if (!admit())
            co_return false;
        const bool written = co_await MemoryStore::setString(std::move(key), std::move(value));
        co_return written;
    }
    QCoro::Task<bool> setInt(QString key, qint64 value) override
    {
        if (!admit())
            co_return false;
        const bool written = co_await MemoryStore::setInt(std::move(key), value);
        co_return written;
    }
    QCoro::Task<bool> setBool(QString key, bool value) override
    {
        if (!admit())
            co_return false;
        const bool written = co_await MemoryStore::setBool(std::move(key), value);
        co_return written;
    }
    QCoro::Task<bool> setDouble(QString key, double value) override
    {
        if (!admit())
            co_return false;
        const bool written = co_await MemoryStore::setDouble(std::move(key), value);
        co_return written;
    }
    QCoro::Task<bool> setStringList(QString key, QStringList value) override
    {
        if (!admit())
            co_return false;
        const bool written = co_await MemoryStore::setStringList(std::move(key), std::move(value));
        co_return written;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        // Removing counts as a write and can be refused like one.
        if (!admit())
            co_return false;
        const bool removed = co_await MemoryStore::remove(std::move(key));
        co_return removed;
    }

private:
    // Counts first, then decides: with writes at 2 and refuseWrites set, it leaves 3 and returns
    // false.
    bool admit()
    {
        ++writes;
        return !refuseWrites;
    }
};
