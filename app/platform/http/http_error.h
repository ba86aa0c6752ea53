#pragma once

#include <QString>
#include <stdexcept>

// A request that got no complete HTTP answer: the network failed, a timeout tripped, TLS was refused, the body
// was cut short. An answer with any status code is an HttpResponse, not this; a cancelled call throws
// OperationCancelled instead, so fallbacks that catch HttpError do not run for it.
class HttpError : public std::runtime_error {
public:
    enum class Kind {
        Network, // refused, unreachable, reset, host not found
        ConnectTimeout, // no connection (TCP and TLS) within the connection timeout
        IdleTimeout, // no bytes moved within the idle timeout
        Timeout, // the call's own time limit
        Tls, // certificate or handshake refused
        Protocol, // a broken or cut-short answer
    };

    HttpError(Kind kind, const QString &detail)
        : std::runtime_error(detail.toStdString())
        , m_kind(kind)
        , m_detail(detail)
    {
    }

    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    bool isTimeout() const
    {
        return m_kind == Kind::ConnectTimeout || m_kind == Kind::IdleTimeout || m_kind == Kind::Timeout;
    }

private:
    Kind m_kind;
    QString m_detail;
};
