#pragma once

#include <stdexcept>

// Thrown where a cancelled operation stops (CancellationToken::throwIfCancelled, Clock::delay with a token).
// It ends the operation quietly: callers that cancelled expect it, and it is never shown to the user.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled()
        : std::runtime_error("operation cancelled")
    {
    }
};
