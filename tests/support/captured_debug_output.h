#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every debug, warning and info line written while it lives, from any thread, so a test can check what
// reached the log (that no secret did, for one).
class CapturedDebugOutput {
public:
    CapturedDebugOutput();
    ~CapturedDebugOutput();
    CapturedDebugOutput(const CapturedDebugOutput &) = delete;
    CapturedDebugOutput &operator=(const CapturedDebugOutput &) = delete;

    QStringList lines() const;
    // The lines that contain the text.
    QStringList linesContaining(const QString &text) const;

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous = nullptr;
};
