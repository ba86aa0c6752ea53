#pragma once

#include "app/platform/http/http_stream.h"

#include <memory>

class QtHttpExchange;

// A streamed answer over Qt Network; reads the exchange's buffer as bytes arrive.
class QtHttpStream final : public HttpStream {
public:
    explicit QtHttpStream(std::unique_ptr<QtHttpExchange> exchange);
    ~QtHttpStream() override;

    QCoro::Task<QByteArray> read() override;

private:
    std::unique_ptr<QtHttpExchange> m_exchange;
};
