#pragma once

#include "app/platform/desktop/push_messaging.h"

#include <stdexcept>

// This desktop has no push messaging service: initialisation answers "not available", so support notifications
// come from the summary poll while the program runs.
class UnavailablePushMessaging final : public PushMessaging {
public:
    class NotAvailable : public std::runtime_error {
    public:
        NotAvailable()
            : std::runtime_error("push messaging is not available on this platform")
        {
        }
    };

    // Each fails when awaited, as a platform call would.
    QCoro::Task<> initialize(Handlers) override
    {
        throw NotAvailable();
        co_return;
    }
    QCoro::Task<std::optional<ordered_json>> launchMessage() override
    {
        throw NotAvailable();
        co_return std::nullopt;
    }
    QCoro::Task<bool> requestPermission() override
    {
        throw NotAvailable();
        co_return false;
    }
    QCoro::Task<std::optional<QString>> deviceToken() override
    {
        throw NotAvailable();
        co_return std::nullopt;
    }
    QCoro::Task<> deleteDeviceToken() override
    {
        throw NotAvailable();
        co_return;
    }
};
