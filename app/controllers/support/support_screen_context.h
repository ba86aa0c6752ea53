#pragma once

#include <functional>
#include <memory>

class Clock;
class SupportMessageService;
class SupportNotificationService;

// What the support screens stand on: the clock their polls run on, the process's support follower, and the maker
// of the messaging client each screen owns (made when the screen first needs it).
struct SupportScreenContext {
    Clock *clock = nullptr;
    SupportNotificationService *notifications = nullptr;
    std::function<std::unique_ptr<SupportMessageService>()> makeMessages;
};
