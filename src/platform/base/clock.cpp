/*
 * Holds the app-wide clock; setting null restores the system clock.
 */
#include "platform/base/clock.h"

namespace {
Clock g_systemClock;
Clock* g_clock = &g_systemClock;
}

Clock& appClock() { return *g_clock; }
void setAppClock(Clock* clock) { g_clock = clock ? clock : &g_systemClock; }
