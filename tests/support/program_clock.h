#pragma once

class Clock;

// The real clock of a test program, as the program's owner has one: what the program's main installs where a
// widget takes the process's clock (the snack bars), and what a test that installed its own puts back.
Clock &programClock();
