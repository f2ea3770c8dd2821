#pragma once
#include <QApplication>
#include <QTranslator>

// The program's application object. An exception that escapes a handler ends
// that handler only: its text is shown in the stop box and the run goes on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's own texts (file dialogs, standard buttons, context menus) in Chinese,
// from the system's Qt translations. Qt asks for some texts of its file
// dialogs under a name the translations do not know yet; those are found
// under the file dialog's own.
class QtChineseTexts : public QTranslator {
public:
    // False when the system has no Qt translations.
    bool load();
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

// Before the application object exists: where the system names no language
// (LANG unset, "C", "POSIX"), dates in Qt's own dialogs follow Chinese rules
// ("2026/12/17 17:42", not "17 Dec 2026"). Numbers are left alone; the C
// library keeps its character set (see Application).
void useChineseDatesWithoutSystemLanguage();
