#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"

#include <memory>
#include <string>

// The Zaze-to-Cyrillic engine of the tool's commands: from the bundle file given (gzipped or not), or, when none
// is given, from the shipped bundle in the asset folder beside the program, wherever the tool is started from.
// Throws std::exception with a message that names the file.
std::unique_ptr<Zaze2KzCtcEngine> loadZaze2KzEngine(const std::string &bundlePath);
