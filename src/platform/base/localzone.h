#pragma once

// Local time the way the C library converts it fastest. With TZ unset, glibc
// looks at the system zone file again (a stat or a read) on every local-time
// conversion Qt asks for: every date a list or a statement reads. Naming that
// same file in TZ makes it load the zone once. Call first thing in main,
// before any thread runs; a TZ the user set is left as it is.
void keepLocalZoneLoaded();
