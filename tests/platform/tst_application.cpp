#include "application.h"
#include "fakeui.h"
#include <QTest>
#include <stdexcept>

namespace {
class Thrower : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("表 h_ddhzb 不存在");
        return QObject::event(e);
    }
};
}

class TestApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void escapedErrorShowsStopBoxAndRunGoesOn()
    {
        FakeUi fake;
        setAppTitle(QStringLiteral("Taviro婚庆费用管理软件"));
        Thrower t;
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(&t, &e);
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Stop);
        QCOMPARE(fake.shown[0].caption, QStringLiteral("Taviro婚庆费用管理软件"));
        QCOMPARE(fake.shown[0].text, QStringLiteral("表 h_ddhzb 不存在."));
        QEvent again(QEvent::User);
        QCoreApplication::sendEvent(&t, &again);
        QCOMPARE(fake.shown.size(), size_t(2));
    }
};

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    TestApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_application.moc"
