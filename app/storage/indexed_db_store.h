#pragma once

#include "app/storage/kv_store.h"

#include <memory>

class PlatformPreferences;

// The second back end, tried when the platform preferences store fails its probe: the box "app_cache", one file in
// the documents folder. Values are kept as written; reads convert between kinds (kv_value).
class IndexedDbStore : public KvStore {
public:
    explicit IndexedDbStore(QString filePath);
    ~IndexedDbStore() override;

    // Opens the box at its default place; throws std::runtime_error when its folder cannot be made.
    static QCoro::Task<std::shared_ptr<IndexedDbStore>> create();
    static QString defaultFilePath();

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
    std::unique_ptr<PlatformPreferences> m_box;
};
