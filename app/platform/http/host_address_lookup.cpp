/*
 * Bridges Qt's callback-style host lookup to a coroutine: the callback fills a promise, and the
 * coroutine waits on its future.
 */
#include "app/platform/http/host_address_lookup.h"

#include <QCoreApplication>
#include <QFuture>
#include <QHostInfo>
#include <QPromise>
#include <memory>
#include <qcoro/qcorofuture.h>

QCoro::Task<std::optional<QString>> lookupFirstHostAddress(QString host)
{
    // Shared ownership, because QPromise cannot be copied and the callback must keep it alive
    // until the lookup answers.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    QHostInfo::lookupHost(host, QCoreApplication::instance(), [promise](const QHostInfo &info) {
        std::optional<QString> first;
        if (info.error() == QHostInfo::NoError && !info.addresses().isEmpty())
            first = info.addresses().first().toString();
        // Runs on failure too, with an empty optional, so the waiting coroutine is resumed in
        // either case.
        promise->addResult(first);
        promise->finish();
    });
    const std::optional<QString> address = co_await future;
    co_return address;
}
