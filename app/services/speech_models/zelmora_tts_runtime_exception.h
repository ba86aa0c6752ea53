#pragma once

#include "app/utils/errors/user_error.h"

// A failure of the speech synthesis runtime or its model: a Kazakh message and an optional code
// ("model_missing") that the read-aloud engine branches on.
class ZelmoraTtsRuntimeException : public UserError {
public:
    using UserError::UserError;

    bool isCancelled() const { return code() == QLatin1String("cancelled"); }
    // A model the host could not load, for a reason other than a lack of memory: worth a rollback.
    bool isModelPreparationFailure() const
    {
        if (code() != QLatin1String("tts_prepare_failed") && code() != QLatin1String("model_missing"))
            return false;
        const QString lower = message().toLower();
        return !lower.contains(QLatin1String("memory")) && !lower.contains(QLatin1String("bad_alloc"))
            && !lower.contains(QStringLiteral("жедел жады"));
    }
};
