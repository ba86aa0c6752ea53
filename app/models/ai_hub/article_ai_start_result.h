#pragma once

#include "app/models/ai_hub/article_ai_job_status.h"

// What starting a generation job answers: its identifier (may be empty) and its first status.
struct ArticleAiStartResult {
    QString jobId {};
    ArticleAiJobStatus status {};

    bool operator==(const ArticleAiStartResult &) const = default;
};
