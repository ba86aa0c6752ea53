#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// A push messaging service (device token, messages while the program runs, messages that opened it). Where the
// platform has none, initialize() throws and nothing else is called.
class PushMessaging {
public:
    struct Handlers {
        // A message that arrived while the program runs; its data keys.
        std::function<void(const ordered_json &data)> onMessage;
        // A message whose notification the user opened.
        std::function<void(const ordered_json &data)> onOpened;
        std::function<void()> onTokenRenewed;
    };

    virtual ~PushMessaging() = default;

    virtual QCoro::Task<> initialize(Handlers handlers) = 0;
    // The data of the message that started the program, if one did.
    virtual QCoro::Task<std::optional<ordered_json>> launchMessage() = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<std::optional<QString>> deviceToken() = 0;
    virtual QCoro::Task<> deleteDeviceToken() = 0;
};
