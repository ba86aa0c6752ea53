#pragma once

#include <QString>
#include <exception>

// The answer of a catalogue refresh. The bookshelf and the home page read all three fields: they repair offline
// storage after refreshes that brought no data.
struct RefreshResult {
    // False only when another refresh was running and this call did nothing.
    bool attempted = true;
    // The server answered the health check, or catalogue data arrived.
    bool online = false;
    // The failure when nothing usable arrived.
    std::exception_ptr error {};

    static RefreshResult notAttempted() { return RefreshResult {false, true, nullptr}; }

    // The failure's text, empty without one.
    QString errorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        } catch (...) {
            return QStringLiteral("unknown failure");
        }
    }
};
