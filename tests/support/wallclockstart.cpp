// Every test program starts as the program does: stored dates and times are
// wall-clock values whatever TZ the run was given. Passwords are hashed at
// the least cost, so that a busy machine does not spend a test's time on them.
#include "data/passwords.h"
#include "platform/base/localzone.h"
#include <QtGlobal>

namespace {
void startLikeTheProgram()
{
    useWallClockTime();
    Passwords::useTestCost();
}
}
Q_CONSTRUCTOR_FUNCTION(startLikeTheProgram)
