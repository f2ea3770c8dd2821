#include "appwindows.h"
#include "formmain.h"

void registerAppWindows(TFormmain& mainForm)
{
    (void)mainForm;
}
