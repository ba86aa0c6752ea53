#pragma once

#include "app/models/books/book_model.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class AppServices;
class Clock;
class BackendStandIn;
class StandInCatalogue;

// What one run of a write stands on, as the program has it: the row's HOME and data folders (the same in every run
// of the row), the program's services owner, and the back-end stand-in with its catalogue at the program's own
// address (the same port in every run), reached through the program's clients.
class ChildWorld {
public:
    ChildWorld(QString home, int port);
    ~ChildWorld();
    ChildWorld(const ChildWorld &) = delete;
    ChildWorld &operator=(const ChildWorld &) = delete;

    const QString &home() const { return m_home; }
    // True in the run that is killed half way through its write.
    bool isKilledRun() const { return m_killedRun; }
    void setKilledRun() { m_killedRun = true; }
    QString downloads() const { return m_home + QStringLiteral("/Downloads"); }
    // The program's application-support folder.
    QString support() const;

    BackendStandIn &backEnd();
    // Made on first use: it renders the stand-in's songs with sox.
    const StandInCatalogue &catalogue();
    AppServices &services() { return *m_services; }
    // The stand-in's books, as the program's book list reads them.
    QList<BookModel> servedBooks();

    // What a step keeps for a later one to compare with, outside the program's folders.
    void keep(const QString &name, const QByteArray &bytes) const;
    QByteArray kept(const QString &name) const;
    static QByteArray readFile(const QString &path);

    // The program's clock.
    static Clock &clock();
    // What the preferences file on disk holds.
    static QJsonObject storedPreferences();

    // Runs the task on the real clock, as the program does; time-outs and workers count as they would there.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        options.quietLimit = std::chrono::seconds(60);
        return runTask(m_clock, std::move(task), options);
    }

private:
    QString m_home;
    int m_port;
    bool m_killedRun = false;
    FakeClock m_clock; // never set: the program's own clocks are real
    std::unique_ptr<BackendStandIn> m_backEnd;
    std::unique_ptr<StandInCatalogue> m_catalogue;
    std::unique_ptr<AppServices> m_services;
};
