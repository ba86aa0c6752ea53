#pragma once

// Runs the application: the application object, the delegate, the main window, the event loop. Returns the
// process's exit code.
int applicationMain(int argc, char **argv);
