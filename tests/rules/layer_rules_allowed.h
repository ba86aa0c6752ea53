#pragma once

#include "tests/rules/layer_rules.h"

#include <vector>

namespace layerRules {

// Whether an allowed breach stays, or waits for the move that ends it (the list of those is to be emptied).
enum class Stay { Kept, UntilMoved };

// A breach the rules allow, and why.
struct Allowed {
    Rule rule;
    const char *file;
    const char *what; // the header or factory; empty where a count of the file's builds or pushes is allowed
    int count;
    const char *reason;
    Stay stay;
};

const std::vector<Allowed> &allowedBreaches();

} // namespace layerRules
