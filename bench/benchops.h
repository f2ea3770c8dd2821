#pragma once

// Runs one measured operation in this process ("velnaro-bench op NAME ...").
// Operations that time themselves print "ms=<figure>" last.
int runOperation(int argc, char** argv);
