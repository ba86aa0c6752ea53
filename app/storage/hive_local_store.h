#pragma once

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// The local box store opened at start-up: the box "local_store_v1" in the program's documents folder, held open for the
// whole run under an exclusive lock on "local_store_v1.lock". A lock left behind by a crashed or hung run is
// removed once and the box opened again.
class HiveLocalStore {
public:
    static inline const QString kBoxName = QStringLiteral("local_store_v1");

    // A file-system failure while opening the box; the message carries the system's error text.
    class FileSystemError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    ~HiveLocalStore();
    HiveLocalStore(const HiveLocalStore &) = delete;
    HiveLocalStore &operator=(const HiveLocalStore &) = delete;

    // Opens the box in the program's own documents folder (ApplicationPaths::documentsDirectory).
    static QCoro::Task<std::shared_ptr<HiveLocalStore>> create();
    // Opens the box in the given folder (made when missing); fails with the error of the last attempt.
    static QCoro::Task<std::shared_ptr<HiveLocalStore>> create(QString folder);

    static QString documentsFolder();
    // The lock could not be taken: the message, lower-cased, names a failed lock or a busy resource.
    static bool isLockError(const std::exception &error);

    const QString &boxPath() const { return m_boxPath; }

private:
    HiveLocalStore(QString boxPath, int lockFd, int boxFd);
    static std::shared_ptr<HiveLocalStore> open(const QString &folder);

    QString m_boxPath;
    int m_lockFd;
    int m_boxFd;
};
