#include "platform/application.h"
#include "platform/uiservices.h"
#include <QLibraryInfo>
#include <clocale>
#include <cstring>
#include <exception>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt asked the C library for every category at once; a time locale it
    // does not have (useChineseDatesWithoutSystemLanguage) fails them all,
    // so the character set is asked for again on its own.
    std::setlocale(LC_CTYPE, "");
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ui().errorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        ui().errorBox(QStringLiteral("未知错误"));
    }
    return false;
}

bool QtChineseTexts::load()
{
    return QTranslator::load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString QtChineseTexts::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    QString t = QTranslator::translate(context, sourceText, disambiguation, n);
    // "Folder", "File", "%1 File", "Drive" of the file list's type column.
    if (t.isEmpty() && context && std::strcmp(context, "QAbstractFileIconProvider") == 0)
        t = QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
    return t;
}

void useChineseDatesWithoutSystemLanguage()
{
    if (!qEnvironmentVariableIsEmpty("LC_ALL") || !qEnvironmentVariableIsEmpty("LC_TIME"))
        return;
    const QByteArray lang = qgetenv("LANG");
    if (lang.isEmpty() || lang == "C" || lang == "POSIX" || lang.startsWith("C."))
        qputenv("LC_TIME", "zh_CN.UTF-8");
}
