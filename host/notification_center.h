#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Process-wide notifications between the host's native parts. A post calls the observers of its name synchronously
// on the posting thread, in the order they were added. An observer removed while a post runs on another thread may
// still get that one call: observers hold their owner weakly.
class NotificationCenter {
public:
    using Observer = std::function<void(const void *sender)>;
    using Token = std::uint64_t;

    // Posted by a speech bridge that is about to load a model, so that the other drops its idle engine.
    static constexpr const char *kReleaseInactiveOnnxModels = "com.zelmora.releaseInactiveOnnxModels";

    static NotificationCenter &defaultCenter();

    Token addObserver(std::string name, Observer observer);
    void removeObserver(Token token);
    void post(const std::string &name, const void *sender);

private:
    struct Registration {
        Token token;
        std::string name;
        Observer observer;
    };
    std::mutex m_lock;
    std::vector<Registration> m_registrations;
    Token m_nextToken = 1;
};
