#pragma once

#include <QList>

// A loopback port that listens but never accepts, with its backlog filled, so a client's connection attempt
// hangs as it does against a server that stopped answering.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
    QList<int> m_fillers;
};
