#pragma once

#include <memory>

class HttpClient;

// The process's client chain as the services that send over it take it: shared, not owned (the owner of the
// application's services ends it after them).
std::shared_ptr<HttpClient> processChain();
