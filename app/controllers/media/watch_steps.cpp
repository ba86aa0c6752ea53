/*
 * Keeps tasks that nobody awaits at once, each wrapped so that its failure ends in the log.
 */
#include "app/controllers/media/watch_steps.h"

#include "app/utils/async/operation_cancelled.h"

#include <QDebug>
#include <exception>

namespace {

QCoro::Task<> loggingWatchFailures(QString tag, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const OperationCancelled &) {
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[%1] background step failed:").arg(tag) << error.what();
    }
}

} // namespace

WatchSteps::WatchSteps(QString tag)
    : m_tag(std::move(tag))
{
}

void WatchSteps::launch(QCoro::Task<> task)
{
    m_started.push_back(loggingWatchFailures(m_tag, std::move(task)));
}

QCoro::Task<> WatchSteps::settle()
{
    while (!m_started.empty()) {
        // Taken out of the list before the wait, because a running step may launch another and the
        // growing vector would move its elements. The loop then finds the newcomer.
        QCoro::Task<> next = std::move(m_started.front());
        m_started.erase(m_started.begin());
        co_await std::move(next);
    }
}
