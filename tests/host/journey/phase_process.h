#pragma once

#include <QString>

// Runs one phase test of this program (a "Suite.Name" filter) in a process of its own, with a HOME of its own named
// in the environment variable `homeVariable`, and fails through gtest with the phase's steps and failures when it
// fails. Its whole output goes to the build folder's `<logName>.log`. withSound: the program plays into a null
// sound output of its own where PulseAudio is installed.
void runPhaseProcess(const QString &phase, const char *homeVariable, const QString &logName, bool withSound = false);
