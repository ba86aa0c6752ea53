#include "tests/support/following_browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the status of one GET, or 0 when connecting, sending or reading the status line fails.
// "HTTP/1.1 200 OK" splits into three parts, and the second gives 200.
int requestStatus(int port, const QByteArray &target)
{
    const int fd = connectLoopback(port);
    if (fd < 0)
        return 0;
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL makes a send to a closed connection return an error instead of raising SIGPIPE,
    // which would end the test process.
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        ::close(fd);
        return 0;
    }
    QByteArray answer;
    char buffer[4096];
    // Ends when the server closes the connection, which is why the request says Connection: close.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, got);
    ::close(fd);
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    return statusLine.size() >= 2 ? statusLine[1].toInt() : 0;
}

} // namespace

FollowingBrowser::FollowingBrowser(Script script)
    : m_script(std::move(script))
{
}

FollowingBrowser::~FollowingBrowser()
{
    join();
}

bool FollowingBrowser::open(const QUrl &address)
{
    {
        const std::lock_guard lock(m_mutex);
        m_opened << address;
    }
    if (!m_script)
        return true;
    const QUrlQuery query(address);
    const QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    const QList<QByteArray> targets = m_script(query);
    // Waits for the previous run: assigning to a std::thread that is still joinable would
    // terminate the program.
    join();
    m_busy = true;
    m_thread = std::thread([this, port = redirect.port(), targets] {
        for (const QByteArray &target : targets) {
            const int status = requestStatus(port, target);
            const std::lock_guard lock(m_mutex);
            m_statuses << status;
        }
        m_busy = false;
    });
    return true;
}

QList<QUrl> FollowingBrowser::opened() const
{
    const std::lock_guard lock(m_mutex);
    return m_opened;
}

QList<int> FollowingBrowser::statuses() const
{
    const std::lock_guard lock(m_mutex);
    return m_statuses;
}

void FollowingBrowser::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

// Connects and closes again without sending anything, so a listener sees one connection with no
// request.
bool FollowingBrowser::isListening(int port)
{
    const int fd = connectLoopback(port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
