/*
 * The constructor listens on a loopback port picked by the kernel, then starts connections to
 * itself. These stay open until the destructor closes them, so the queue stays occupied while the
 * object lives.
 */
#include "tests/support/silent_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

SilentListener::SilentListener()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(m_socket, 0) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("silent listener: cannot listen on loopback");
    // Binding with port 0 let the kernel choose; getsockname wrote its choice into address, which
    // the fillers below connect to as well.
    m_port = ntohs(address.sin_port);
    // Connections nobody accepts fill the backlog; later handshakes then go unanswered.
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so a filler whose handshake goes unanswered cannot hang the constructor.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (filler < 0)
            break;
        ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        m_fillers.append(filler);
    }
}

SilentListener::~SilentListener()
{
    for (const int filler : m_fillers)
        ::close(filler);
    if (m_socket >= 0)
        ::close(m_socket);
}
