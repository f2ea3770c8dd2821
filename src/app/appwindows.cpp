#include "appwindows.h"
#include "dbware.h"
#include "formmain.h"
#include "user.h"
#include "xtcsh.h"
#include "yhsqgl.h"
#include "zxbz.h"

void registerAppWindows(TFormmain& mainForm)
{
    mainForm.registerWindow(QStringLiteral("s_xzczy"), [] { return new Tuserfm(dbhouse().business()); });
    mainForm.registerWindow(QStringLiteral("s_czysqgl"), [] { return new Tyhsqglfm(dbhouse().business()); });
    mainForm.registerWindow(QStringLiteral("s_csh"), [] { return new TFormxtcsh(dbhouse().business()); });
    mainForm.registerWindow(QStringLiteral("N4"), [] { return new TFormzxbz; }, /*normalSize=*/true);
}
