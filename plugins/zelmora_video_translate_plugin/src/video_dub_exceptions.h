#pragma once

#include "app/utils/errors/user_error.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

// A dubbing request that failed; the message is the Kazakh text the user reads.
class VideoDubException : public UserError {
public:
    using UserError::UserError;
};

// The server answered 401 or 403: the user must sign in again.
class VideoDubAuthRequiredException : public VideoDubException {
public:
    VideoDubAuthRequiredException()
        : VideoDubException(VideoDubTexts::authRequired)
    {
    }
};

// The server is not ready for dubbing, or its answer shows that it has no dubbing interface.
class VideoDubUnavailableException : public VideoDubException {
public:
    explicit VideoDubUnavailableException(QString message = VideoDubTexts::serverNotUpdated)
        : VideoDubException(std::move(message))
    {
    }
};

// A media tool failed (ffmpeg missing or refusing a file). Not a request failure.
class VideoDubToolException : public UserError {
public:
    using UserError::UserError;
};
