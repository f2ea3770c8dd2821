/*
 * Checks a login against the business database, and holds the dialog that collects it.
 * LoginFlow::attempt connects to the given host and checks that code and password are filled in
 * and acceptable. It then looks the operator up and verifies the password hash; on success it
 * signs in, records the login and applies menu rights before setting the program values. Unknown
 * codes and wrong passwords are counted across attempts. After the third, or after a failed
 * connection, finished() is true and the dialog rejects itself. The dialog's visible buttons only
 * click hidden ones that run attemptClick and exitClick.
 */
#include "shell/login.h"
#include "shell/guarded.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "data/operators.h"
#include "platform/formkit.h"
#include "data/settings.h"
#include "data/passwords.h"
#include "platform/uiservices.h"
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

LoginFlow::LoginFlow(TGlobal& settings, Tdbhouse& data, Hooks hooks)
    : m_settings(settings), m_data(data), m_hooks(std::move(hooks))
{
}

LoginFlow::Result LoginFlow::attempt(const QString& host, const QString& code, const QString& password)
{
    ProgramValues& pv = programValues();
    QString why;
    // The why text filled by connectBusiness is not shown. The message is the data module's
    // problem text, or, when that is empty, a fixed sentence with the reason on a second line when
    // there is one. m_connectFailed makes finished() true, so the dialog closes.
    if (!m_data.connectBusiness(host, &why)) {
        // The reason goes under the message in our words; the driver's own
        // text stays out of the box.
        const QString& problem = m_data.connectProblemForUser();
        const QString& reason = m_data.connectReasonForUser();
        QString text = problem;
        if (text.isEmpty())
            text = reason.isEmpty() ? QStringLiteral("SQL数据库连接不对！") : QStringLiteral("SQL数据库连接不对！\n") + reason;
        ui().message(text);
        m_connectFailed = true;
        pv.LoginOk = false;
        return Result::ConnectFailed;
    }
    // The host is stored only after the connection works, so a server name that failed is not
    // offered again by showEvent.
    m_settings.setValue(QStringLiteral("server_name"), host);

    // Empty fields and an unacceptable password return before the lookup: they are not counted,
    // and the tail below does not run for them.
    if (code.isEmpty() || password.isEmpty()) {
        ui().message(QStringLiteral("请输和用户名和密码"));
        return Result::Incomplete;
    }
    if (!Passwords::isAcceptable(password)) {
        ui().show(UiServices::Box::Hint, Passwords::notAcceptableMessage());
        return Result::NotNumeric;
    }

    pv.LoginOk = false;
    Result result = Result::Success;
    // The tail runs after every counted attempt, also when the lookup throws.
    struct Tail {
        LoginFlow* self;
        QString code;
        ~Tail()
        {
            self->m_settings.setValue(QStringLiteral("ss_czy"), code);
            self->m_settings.SaveSettings();
            if (self->m_hooks.afterAttempt)
                self->m_hooks.afterAttempt();
        }
    } tail{this, code};

    const auto user = Operators::forLogin(m_data.business(), code);
    if (!user) {
        ui().message(QStringLiteral("用户或密码输入不对！"));
        // An unknown code and a wrong password count toward the same limit.
        ++m_failures;
        result = Result::UnknownCode;
    } else if (!Passwords::verify(user->passwordHash, password)) {
        ui().message(QStringLiteral("口令错误!,请核对后重新输入！"));
        ++m_failures;
        result = Result::WrongPassword;
    } else {
        const QString operatorCode = user->row.code;
        // Nobody is signed in without a record of it: a failure here throws
        // before any program value or menu item changes, signed out again.
        m_data.signIn(operatorCode);
        // catch (...) rethrows the same exception after the sign-out, so the dialog's guarded
        // still shows its box.
        try {
            Operators::recordLogin(m_data.business(), operatorCode, appClock().now());
            if (m_hooks.applyMenuRights)
                m_hooks.applyMenuRights(operatorCode);
        } catch (...) {
            m_data.signOut();
            throw;
        }
        pv.OperatorCode = operatorCode;
        pv.OperatorId = user->row.userId;
        pv.OperatorName = user->row.name;
        // Written with 'g' and precision 15, so a whole number up to 15 digits has no exponent:
        // 1234567.0 becomes "1234567".
        m_settings.setValue(QStringLiteral("strall"), QString::number(user->row.allRecords, 'g', 15));
        pv.LoginOk = true;
        // Rights wait for the next login; a deletion is caught at the next
        // write, which the sign-in checks.
    }
    // m_failures > 2 means three counted failures, for example a third wrong password. The dialog
    // then sees finished() and rejects.
    if (result != Result::Success && m_failures > 2)
        pv.LoginOk = false;
    return result;
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close or other title-bar
// buttons.
TFormLogin::TFormLogin(TGlobal& settings, Tdbhouse& data, LoginFlow::Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_settings(settings), m_flow(settings, data, std::move(hooks))
{
    setObjectName(QStringLiteral("loginfm"));
    setWindowTitle(QStringLiteral("用户登录"));
    setModal(true);

    auto* form = new QFormLayout;
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    serverEdit = FormKit::labelledEdit(form, QStringLiteral("服务器电脑名称或IP"), "Edit3");
    codeEdit = FormKit::labelledEdit(form, QStringLiteral("用户代码："), "Edit1");
    passwordEdit = FormKit::labelledEdit(form, QStringLiteral("口    令:"), "Edit2");
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText);

    // The hint line shows the initial password taken from the ss_initpd setting.
    auto* lts = new QLabel(QStringLiteral("初始用户代码：admin，初始口令：%1").arg(settings.value(QStringLiteral("ss_initpd"))), this);
    lts->setObjectName(QStringLiteral("lts"));
    auto* label3 = new QLabel(QStringLiteral("提示：请先开启数据库，电脑桌面上有一个开启数据库的快捷方式"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    auto* label5 = new QLabel(QStringLiteral("双击它就可以开启数据库！"), this);
    label5->setObjectName(QStringLiteral("Label5"));

    loginButton = FormKit::button(this, "spSkinButton3", QStringLiteral("登录"));
    quitButton = FormKit::button(this, "spSkinButton1", QStringLiteral("退出"));
    attemptButton = FormKit::button(this, "BitBtn1", QStringLiteral("登陆"));
    attemptButton->hide();
    exitButton = FormKit::button(this, "BitBtn2", QStringLiteral("退出"));
    exitButton->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(loginButton);
    buttons->addWidget(quitButton);

    root->addWidget(lts);
    root->addWidget(label3);
    root->addWidget(label5);
    root->addLayout(buttons);
    // The dialog's size is fixed at its size hint, widened to at least 420 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

    connect(loginButton, &QPushButton::clicked, attemptButton, &QPushButton::click);
    connect(quitButton, &QPushButton::clicked, exitButton, &QPushButton::click);
    connect(attemptButton, &QPushButton::clicked, this, &TFormLogin::attemptClick);
    connect(exitButton, &QPushButton::clicked, this, &TFormLogin::exitClick);
    codeEdit->installEventFilter(this);
    passwordEdit->installEventFilter(this);
}

void TFormLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    serverEdit->setText(m_settings.value(QStringLiteral("server_name")));
    codeEdit->setText(m_settings.value(QStringLiteral("ss_czy")));
    codeEdit->setFocus();
    // A second setFocus half a second after showing. It runs with codeEdit as the timer's context,
    // so it is dropped if that field is deleted first.
    QTimer::singleShot(500, codeEdit, [this] { codeEdit->setFocus(); });
}

bool TFormLogin::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return and Enter in either field are always consumed, even when nothing is done, so
        // QDialog's own default-button handling never sees them.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == codeEdit && !codeEdit->text().isEmpty())
                passwordEdit->setFocus();
            else if (watched == passwordEdit && !codeEdit->text().isEmpty() && !passwordEdit->text().isEmpty())
                attemptButton->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFormLogin::attemptClick()
{
    // r is read only when guarded succeeded, and by then attempt has assigned it.
    LoginFlow::Result r = LoginFlow::Result::ConnectFailed;
    const bool done = guarded([&] {
        // The wait cursor belongs to the action, so it is released before guarded shows any box,
        // and before the switch moves focus.
        WaitCursor wait;
        r = m_flow.attempt(serverEdit->text(), codeEdit->text(), passwordEdit->text());
    });
    // A thrown error is not counted as a failure. The dialog still closes when finished() was
    // already true, and otherwise stays open for another try.
    if (!done) {
        if (m_flow.finished())
            reject();
        return;
    }
    switch (r) {
    case LoginFlow::Result::ConnectFailed: reject(); return;
    case LoginFlow::Result::Incomplete: codeEdit->setFocus(); return;
    case LoginFlow::Result::NotNumeric: passwordEdit->setFocus(); return;
    case LoginFlow::Result::Success: accept(); return;
    // UnknownCode and WrongPassword keep the dialog open until the third counted failure.
    default:
        if (m_flow.finished())
            reject();
        return;
    }
}

void TFormLogin::exitClick()
{
    // With LoginOk false, showLogin closes the main window once this dialog has gone.
    programValues().LoginOk = false;
    reject();
}
