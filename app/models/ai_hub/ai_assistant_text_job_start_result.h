#pragma once

#include "app/models/ai_hub/ai_assistant_capability.h"
#include "app/models/ai_hub/ai_assistant_text_job.h"

// The answer to starting a job: the job, and the quota when the server sent one.
struct AiAssistantTextJobStartResult {
    AiAssistantTextJob job;
    std::optional<AiAssistantCapability> quota {};

    // From the start answer's "job" (which the caller has checked is an object) and "quota".
    static AiAssistantTextJobStartResult fromJson(const ordered_json &object)
    {
        AiAssistantTextJobStartResult result;
        if (const ordered_json *job = json::findAny(object, {"job"}))
            result.job = AiAssistantTextJob::fromJson(*job);
        if (const ordered_json *quota = json::findAny(object, {"quota"}); quota && quota->is_object())
            result.quota = AiAssistantCapability::fromJson(*quota);
        return result;
    }

    bool operator==(const AiAssistantTextJobStartResult &) const = default;
};
