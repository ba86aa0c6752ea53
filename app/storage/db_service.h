#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Prepares the SQLite driver at start-up. The process has one driver, the SQLite library called in-process with
// every statement on a database worker thread; what init sets is the folder in which databases named by a bare
// file name live: "databases" in the application-support folder. Without it they stay in the driver's default.
class DbService {
public:
    using SupportPath = std::function<QCoro::Task<std::optional<QString>>()>;

    // supportPath: where the application-support folder comes from (getSupportPathOrNull unless given).
    explicit DbService(SupportPath supportPath = {});

    // Makes the databases folder (with missing parents) the driver's; never fails, and leaves the default on any
    // failure.
    QCoro::Task<> init();

    // The driver's folder for databases named by a bare file name: the one init set, else the working folder,
    // where SQLite itself puts them. Any thread.
    static QString databasesFolder();
    // Back to the default (tests).
    static void resetDatabasesFolder();

private:
    SupportPath m_supportPath;
};
