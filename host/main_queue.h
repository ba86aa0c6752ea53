#pragma once

#include <functional>

// Runs work on the main thread on a later turn of its event loop, from any thread; dropped when no application
// object exists. The bridges post their replies and main-thread state changes through it.
void postToMainQueue(std::function<void()> work);
