#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the messages the program logs (qDebug and the rest) while it lives, for tests that check a log line;
// the handler it replaced is put back on destruction. One at a time.
class CapturedMessages {
public:
    CapturedMessages();
    ~CapturedMessages();
    CapturedMessages(const CapturedMessages &) = delete;
    CapturedMessages &operator=(const CapturedMessages &) = delete;

    QStringList lines() const;
    // The lines that start with the prefix.
    QStringList startingWith(const QString &prefix) const;
    void clear();

private:
    QtMessageHandler m_previous;
};
