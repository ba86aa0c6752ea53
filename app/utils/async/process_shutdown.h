#pragma once

#include "app/utils/async/cancellation.h"

#include <chrono>
#include <exception>

// The end of the run. Work that outlives its screens (caching, syncing, a request whose answer nobody waits for)
// may still wait on a timer or the network when the program leaves. At shutdown those waits end at once with
// OperationCancelled, so the work unwinds and frees what it holds rather than staying suspended past the
// application object.
namespace processShutdown {

// Cancelled at shutdown. The system clock's waits and the platform client's requests watch it.
CancellationToken token();

// Cancels the token and runs the event loop until the work it ended has unwound (until turns in a row find nothing
// to do), for at most the limit. Returns at once when nothing was waiting.
void run(std::chrono::milliseconds limit = std::chrono::seconds(3));

// True for the OperationCancelled that a wait ended by the shutdown throws: the end of the run, not an error to
// report.
bool endedBy(const std::exception_ptr &error);

} // namespace processShutdown
