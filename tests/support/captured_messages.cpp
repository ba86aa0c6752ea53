/*
 * Installs a message handler that appends to a list shared by the whole process, with a mutex
 * around each access, and hands out copies of it.
 */
#include "tests/support/captured_messages.h"

#include <mutex>

namespace {

// Qt's network thread may log while a test runs.
std::mutex &capturedMutex()
{
    static std::mutex mutex;
    return mutex;
}

QStringList &capturedLines()
{
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const std::lock_guard lock(capturedMutex());
    capturedLines().append(message);
}

} // namespace

CapturedMessages::CapturedMessages()
    : m_previous(qInstallMessageHandler(captureMessage))
{
    const std::lock_guard lock(capturedMutex());
    // The list outlives each instance, so lines left from an earlier one are dropped here.
    capturedLines().clear();
}

CapturedMessages::~CapturedMessages()
{
    qInstallMessageHandler(m_previous);
    const std::lock_guard lock(capturedMutex());
    capturedLines().clear();
}

QStringList CapturedMessages::lines() const
{
    const std::lock_guard lock(capturedMutex());
    return capturedLines();
}

QStringList CapturedMessages::startingWith(const QString &prefix) const
{
    QStringList matching;
    // lines() returns a copy, so the mutex is not held during the search and other threads can go
    // on logging.
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            matching.append(line);
    }
    return matching;
}

void CapturedMessages::clear()
{
    const std::lock_guard lock(capturedMutex());
    capturedLines().clear();
}
