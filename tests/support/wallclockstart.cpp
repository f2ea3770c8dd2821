// Every test program starts as the program does: stored dates and times are
// wall-clock values whatever TZ the run was given.
#include "platform/base/localzone.h"
#include <QtGlobal>

namespace {
void startLikeTheProgram()
{
    useWallClockTime();
}
}
Q_CONSTRUCTOR_FUNCTION(startLikeTheProgram)
