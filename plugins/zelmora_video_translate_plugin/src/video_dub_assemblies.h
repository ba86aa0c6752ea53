#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

// The jobs whose final assembly runs in this process. An assembly goes on when its page closes, so a page opened
// again must not start a second one over the same files; the pages learn when one ends. Main thread only.
class VideoDubAssemblies : public QObject {
    Q_OBJECT

public:
    static VideoDubAssemblies &instance();

    bool running(const QString &jobId) const { return m_running.contains(jobId); }
    // Marks the job's assembly as running until the answer goes; null when one runs already.
    std::shared_ptr<void> hold(const QString &jobId);

signals:
    void ended(const QString &jobId);

private:
    QSet<QString> m_running;
};
