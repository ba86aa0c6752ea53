#include "tests/support/program_clock.h"

#include "app/platform/system/system_clock.h"

Clock &programClock()
{
    static SystemClock *const clock = new SystemClock; // never destroyed: hosts made on it live to the end
    return *clock;
}
