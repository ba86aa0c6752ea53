#pragma once

#include "app/utils/json/json.h"

#include <QtGlobal>
#include <optional>
#include <qcoro/qcorotask.h>

// The signed-in user's server copy of the reading preferences, as the settings controller needs it. The session
// service's client implements it (UserPreferencesSync); tests use a fake.
class PreferencesSync {
public:
    struct Update {
        quint32 backgroundColor = 0xFFFFFFFF; // ARGB
        bool isDarkMode = false;
        std::optional<bool> useZazeScript; // only while the choice is the user's own
        double fontSize = 20;
        double lineHeight = 1.7;

        bool operator==(const Update &) const = default;
    };

    virtual ~PreferencesSync() = default;

    virtual QCoro::Task<bool> isLoggedIn() = 0;
    // The preferences object, or none (signed out, refused, not an object).
    virtual QCoro::Task<std::optional<ordered_json>> getPreferences() = 0;
    // True when the server stored the values.
    virtual QCoro::Task<bool> updatePreferences(Update update) = 0;
    // Closes what the sync owns; later calls answer none or false.
    virtual void dispose() { }
};
