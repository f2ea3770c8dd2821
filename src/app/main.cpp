#include "platform/application.h"
#include "data/datamodule.h"
#include "shell/guarded.h"
#include "shell/mainwindow.h"
#include "platform/listgridmodel.h"
#include "wiring/programmenu.h"
#include "data/settings.h"
#include "platform/uiservices.h"
#include "platform/base/localzone.h"
#include <QApplication>
#include <QFont>
#include <QFontDatabase>


int main(int argc, char* argv[])
{
    useWallClockTime();
    useChineseDatesWithoutSystemLanguage();
    Application app(argc, argv);
    QtChineseTexts qtTexts;
    if (qtTexts.load())
        app.installTranslator(&qtTexts);
    int rc = 0;
    {
        // Saved when it goes out of scope, whichever way the run ended.
        TGlobal settings(QCoreApplication::applicationFilePath());
        settings.setSaveFailedHandler([](const QString& message) { ui().error(message); });
        setGlobal(&settings);
        // The plain and stop boxes carry the title. No display name: Qt would append it to every caption.
        setAppTitle(TFormMain::title());
        ListGridModel::setFailureReport(Guard::report);
        if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
            QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));

        // The data module connects nothing until the main window asks it to.
        Tdbhouse data(settings);
        setDbhouse(&data);
        installSignInWork(data);
        TFormMain mainForm(settings, data, programMenu());
        installProgramReminder(mainForm);
        mainForm.showMaximized();
        rc = app.exec();
    }
    return rc;
}
