#pragma once

// The stand-in lives beside zelmora-tool, which serves it by hand too.
#include "tools/stand_in/stand_in_gate.h"
