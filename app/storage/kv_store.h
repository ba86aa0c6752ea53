#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <qcoro/qcorotask.h>

// The process-wide key-value store every feature keeps its small persistent state in. Reads answer from memory;
// writes complete once the back end has stored the value and answer false when it refused.
class KvStore {
public:
    virtual ~KvStore() = default;

    virtual QSet<QString> getKeys() const = 0;

    virtual std::optional<QString> getString(const QString &key) const = 0;
    virtual std::optional<qint64> getInt(const QString &key) const = 0;
    virtual std::optional<bool> getBool(const QString &key) const = 0;
    virtual std::optional<double> getDouble(const QString &key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString &key) const = 0;

    virtual QCoro::Task<bool> setString(QString key, QString value) = 0;
    virtual QCoro::Task<bool> setInt(QString key, qint64 value) = 0;
    virtual QCoro::Task<bool> setBool(QString key, bool value) = 0;
    virtual QCoro::Task<bool> setDouble(QString key, double value) = 0;
    virtual QCoro::Task<bool> setStringList(QString key, QStringList value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};
