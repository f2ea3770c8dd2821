#pragma once
#include <QApplication>

// The program's application object. An exception that escapes a handler ends
// that handler only: its text is shown in the stop box and the run goes on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
