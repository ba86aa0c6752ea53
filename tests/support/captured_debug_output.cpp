/*
 * Swaps in a Qt message handler that appends each message to one global list under a mutex; the
 * list is global because a plain function pointer cannot carry the object.
 */
#include "tests/support/captured_debug_output.h"

#include <mutex>

namespace {

std::mutex g_captureMutex;
QStringList *g_capturedLines = nullptr;

} // namespace

CapturedDebugOutput::CapturedDebugOutput()
{
    std::lock_guard lock(g_captureMutex);
    g_capturedLines = new QStringList;
    m_previous = qInstallMessageHandler(&CapturedDebugOutput::collect);
}

CapturedDebugOutput::~CapturedDebugOutput()
{
    // The old handler returns before the list is freed, and a message already inside collect()
    // finds a null list and is dropped.
    qInstallMessageHandler(m_previous);
    std::lock_guard lock(g_captureMutex);
    delete g_capturedLines;
    g_capturedLines = nullptr;
}

QStringList CapturedDebugOutput::lines() const
{
    std::lock_guard lock(g_captureMutex);
    return g_capturedLines ? *g_capturedLines : QStringList();
}

QStringList CapturedDebugOutput::linesContaining(const QString &text) const
{
    return lines().filter(text);
}

void CapturedDebugOutput::collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard lock(g_captureMutex);
    if (g_capturedLines)
        g_capturedLines->append(message);
}
