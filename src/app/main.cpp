#include "application.h"
#include "appwindows.h"
#include "datamodule.h"
#include "mainwindow.h"
#include "settings.h"
#include "uiservices.h"
#include <QApplication>
#include <QFont>
#include <QFontDatabase>

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    int rc = 0;
    {
        // Saved when it goes out of scope, whichever way the run ended.
        TGlobal settings(QCoreApplication::applicationFilePath());
        setGlobal(&settings);
        // The plain and stop boxes carry the title. No display name: Qt would append it to every caption.
        setAppTitle(TFormmain::title());
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));

        // The data module connects nothing until the main window asks it to.
        Tdbhouse data(settings);
        setDbhouse(&data);
        TFormmain mainForm(settings, data);
        registerAppWindows(mainForm);
        mainForm.showMaximized();
        rc = app.exec();
    }
    return rc;
}
