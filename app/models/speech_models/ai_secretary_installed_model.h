#pragma once

#include "app/models/speech_models/ai_secretary_model_release.h"

// A speech recognition release installed or staged on the device, with the catalogue revision it came under.
struct AiSecretaryInstalledModel {
    AiSecretaryModelRelease model;
    qint64 revision = 0; // >= 0

    // {"model": <release>, "revision": <integer >= 0>}; throws FormatError("Invalid installed model"), or the
    // release's own error for a bad release.
    static AiSecretaryInstalledModel fromJson(const ordered_json &map);
    ordered_json toJson() const;

    bool operator==(const AiSecretaryInstalledModel &) const = default;
};
