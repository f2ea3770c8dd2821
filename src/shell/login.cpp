#include "login.h"
#include "clock.h"
#include "db.h"
#include "datamodule.h"
#include "settings.h"
#include "passwords.h"
#include "uiservices.h"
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
    if (!m_data.connectBusiness(host, &why)) {
        // The driver's reason stays out of the box: it may name the server's account.
        const QString& problem = m_data.connectProblemForUser();
        ui().message(problem.isEmpty() ? QStringLiteral("SQL数据库连接不对！") : problem);
        m_connectFailed = true;
        pv.LoginOk = false;
        return Result::ConnectFailed;
    }
    m_settings.setValue(QStringLiteral("server_name"), host);

    if (code.isEmpty() || password.isEmpty()) {
        ui().message(QStringLiteral("请输和用户名和密码"));
        return Result::Incomplete;
    }
    bool numeric = false;
    password.toInt(&numeric);
    if (!numeric) {
        ui().show(UiServices::Box::Hint, QStringLiteral("密码必须为数字值！"));
        return Result::NotNumeric;
    }

    pv.LoginOk = false;
    m_numericTried = true;
    Result result = Result::Success;
    // The tail runs after every counted attempt, also when the lookup throws.
    struct Tail {
        LoginFlow* self;
        QString code;
        ~Tail()
        {
            QApplication::restoreOverrideCursor();
            self->m_settings.setValue(QStringLiteral("ss_czy"), code);
            self->m_settings.SaveSettings();
            if (self->m_hooks.afterAttempt)
                self->m_hooks.afterAttempt();
        }
    } tail{this, code};

    SqlQuery userk(m_data.business(), QStringLiteral("select * from userk where dm=:tj1 "));
    userk.bind(QStringLiteral("tj1"), code).exec();
    if (!userk.next()) {
        ui().message(QStringLiteral("用户或密码输入不对！"));
        ++m_failures;
        result = Result::UnknownCode;
    } else if (!Passwords::verify(userk.text(QStringLiteral("pd")), password)) {
        ui().message(QStringLiteral("口令错误!,请核对后重新输入！"));
        ++m_failures;
        result = Result::WrongPassword;
    } else {
        pv.OperatorCode = userk.text(QStringLiteral("dm"));
        pv.OperatorId = userk.text(QStringLiteral("userid"));
        pv.OperatorName = userk.text(QStringLiteral("loginuser"));
        m_settings.setValue(QStringLiteral("strall"),
                            QString::number(userk.number(QStringLiteral("yfjejx")), 'g', 15));
        if (m_hooks.applyMenuRights)
            m_hooks.applyMenuRights(pv.OperatorCode);
        pv.LoginOk = true;
        recordLogin();
    }
    if (result != Result::Success && m_failures > 2)
        pv.LoginOk = false;
    return result;
}

void LoginFlow::recordLogin()
{
    const QDateTime now = appClock().now();
    const QString stamp = QStringLiteral("登录时间：") + now.toString(QStringLiteral("HH:mm:ss"));
    execSql(m_data.business(),
            QStringLiteral("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:yhmc,:sbsj,:xbsj,:drq)"),
            {{":yhmc", programValues().OperatorCode}, {":sbsj", stamp}, {":xbsj", stamp},
             {":drq", now.date()}});
}

Tloginfm::Tloginfm(TGlobal& settings, Tdbhouse& data, LoginFlow::Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_settings(settings), m_flow(settings, data, std::move(hooks))
{
    setObjectName(QStringLiteral("loginfm"));
    setWindowTitle(QStringLiteral("用户登录"));
    setModal(true);

    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务器电脑名称或IP"), Edit3);
    form->addRow(QStringLiteral("用户代码："), Edit1);
    form->addRow(QStringLiteral("口    令:"), Edit2);

    auto* lts = new QLabel(QStringLiteral("初始用户代码：admin，初始口令：%1").arg(settings.value(QStringLiteral("ss_initpd")).left(1)), this);
    lts->setObjectName(QStringLiteral("lts"));
    auto* label3 = new QLabel(QStringLiteral("提示：请先开启数据库，电脑桌面上有一个开启数据库的快捷方式"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    auto* label5 = new QLabel(QStringLiteral("双击它就可以开启数据库！"), this);
    label5->setObjectName(QStringLiteral("Label5"));

    auto* login = new QPushButton(QStringLiteral("登录"), this);
    login->setObjectName(QStringLiteral("spSkinButton3"));
    login->setAutoDefault(false);
    auto* quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("spSkinButton1"));
    quit->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("登陆"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->hide();
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(quit);

    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(lts);
    root->addWidget(label3);
    root->addWidget(label5);
    root->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

    connect(login, &QPushButton::clicked, BitBtn1, &QPushButton::click);
    connect(quit, &QPushButton::clicked, BitBtn2, &QPushButton::click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tloginfm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tloginfm::BitBtn2Click);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
}

void Tloginfm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Edit3->setText(m_settings.value(QStringLiteral("server_name")));
    Edit1->setText(m_settings.value(QStringLiteral("ss_czy")));
    Edit1->setFocus();
    QTimer::singleShot(500, Edit1, [this] { Edit1->setFocus(); });
}

bool Tloginfm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1 && !Edit1->text().isEmpty())
                Edit2->setFocus();
            else if (watched == Edit2 && !Edit1->text().isEmpty() && !Edit2->text().isEmpty())
                BitBtn1->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void Tloginfm::BitBtn1Click()
{
    LoginFlow::Result r;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        r = m_flow.attempt(Edit3->text(), Edit1->text(), Edit2->text());
        QApplication::restoreOverrideCursor();
    } catch (const DbError& e) {
        QApplication::restoreOverrideCursor();
        ui().errorBox(e.text());
        if (m_flow.finished())
            reject();
        return;
    }
    switch (r) {
    case LoginFlow::Result::ConnectFailed: reject(); return;
    case LoginFlow::Result::Incomplete: Edit1->setFocus(); return;
    case LoginFlow::Result::NotNumeric: Edit2->setFocus(); return;
    case LoginFlow::Result::Success: accept(); return;
    default:
        if (m_flow.finished())
            reject();
        return;
    }
}

void Tloginfm::BitBtn2Click()
{
    programValues().LoginOk = false;
    reject();
}
