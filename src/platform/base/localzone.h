#pragma once
#include <QDateTime>
#include <QProcessEnvironment>
#include <QTimeZone>

// Stored dates and times are wall-clock values: "1988-04-17 02:30:00" is what
// the user typed, whatever the clocks of the place did that night. Qt turns
// every QDateTime without a zone into local time, and so does the PostgreSQL
// driver with every timestamp it reads; a time the local clock skipped
// (daylight saving) then becomes invalid and is lost. So the program runs
// with a local zone that skips nothing (UTC), and only the clock ("now",
// "today") looks at the zone the machine is really in.
//
// Call first thing in main, before any thread runs. Takes the real zone from
// TZ (or the system's setting when TZ is unset), then sets TZ to UTC.
void useWallClockTime();

// The zone useWallClockTime found; the system's zone before it ran.
QTimeZone realLocalZone();
// The wall-clock date and time in the real zone, as a QDateTime of the
// program's local time (see above).
QDateTime wallClockNow();

// The environment the program was started with, before it changed its own
// zone: programs it starts (a file manager, a help viewer) show times in the
// user's zone.
QProcessEnvironment userEnvironment();
