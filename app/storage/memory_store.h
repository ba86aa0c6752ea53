#pragma once

#include "app/storage/kv_store.h"
#include "app/storage/kv_value.h"

#include <map>

// The last-resort back end: values in a map inside the process, gone at the end of the run. Values are kept as
// written; reads convert between kinds (kv_value).
class MemoryStore : public KvStore {
public:
    QSet<QString> getKeys() const override;

    std::optional<QString> getString(const QString &key) const override;
    std::optional<qint64> getInt(const QString &key) const override;
    std::optional<bool> getBool(const QString &key) const override;
    std::optional<double> getDouble(const QString &key) const override;
    std::optional<QStringList> getStringList(const QString &key) const override;

    QCoro::Task<bool> setString(QString key, QString value) override;
    QCoro::Task<bool> setInt(QString key, qint64 value) override;
    QCoro::Task<bool> setBool(QString key, bool value) override;
    QCoro::Task<bool> setDouble(QString key, double value) override;
    QCoro::Task<bool> setStringList(QString key, QStringList value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    const kv_value::Value &find(const QString &key) const;
    bool put(const QString &key, kv_value::Value value);

    std::map<QString, kv_value::Value> m_values;
};
