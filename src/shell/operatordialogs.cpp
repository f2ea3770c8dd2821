#include "operatordialogs.h"
#include "numerickeyfilter.h"
#include "uiservices.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class EnterKey : public QObject {
public:
    EnterKey(QObject* parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_action();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_action;
};

const QString kPasswordNote = QStringLiteral("提示：密码为数字,且最长不超过7位！");

QLineEdit* passwordField(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(7);
    e->setEchoMode(QLineEdit::Password);
    e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhDigitsOnly);
    NumericKeyFilter::install(e);
    return e;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter is handled by the fields themselves.
    b->setAutoDefault(false);
    return b;
}

Qt::WindowFlags dialogFlags()
{
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

} // namespace

void onEnterKey(QWidget* edit, std::function<void()> action)
{
    edit->installEventFilter(new EnterKey(edit, std::move(action)));
}

TDialogfm::TDialogfm(QWidget* parent) : QDialog(parent, dialogFlags())
{
    setObjectName(QStringLiteral("Dialogfm"));
    setWindowTitle(QStringLiteral("对话输入框"));
    setModal(true);
    passwordEdit = passwordField(this, QStringLiteral("passwordEdit"));
    okButton = button(this, QStringLiteral("okButton"), QStringLiteral("确定"));
    cancelButton = button(this, QStringLiteral("cancelButton"), QStringLiteral("取消"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("请输入密码"), this));
    root->addWidget(passwordEdit);
    root->addWidget(new QLabel(kPasswordNote, this));
    root->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &TDialogfm::okClick);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    onEnterKey(passwordEdit, [this] {
        if (!passwordEdit->text().isEmpty())
            okClick();
    });
}

QString TDialogfm::password() const
{
    return passwordEdit->text();
}

void TDialogfm::okClick()
{
    if (passwordEdit->text().isEmpty()) {
        ui().hint(QStringLiteral("请输入密码！"));
        passwordEdit->setFocus();
        return;
    }
    accept();
}

Tmmlr1_fm::Tmmlr1_fm(QWidget* parent) : QDialog(parent, dialogFlags())
{
    setObjectName(QStringLiteral("mmlr1_fm"));
    setWindowTitle(QStringLiteral("密码录入框"));
    setModal(true);
    oldEdit = passwordField(this, QStringLiteral("oldEdit"));
    newEdit = passwordField(this, QStringLiteral("newEdit"));
    confirmEdit = passwordField(this, QStringLiteral("confirmEdit"));
    okButton = button(this, QStringLiteral("okButton"), QStringLiteral("确定"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("请输入你的旧密码:"), oldEdit);
    form->addRow(QStringLiteral("请确认你的新密码:"), newEdit);
    form->addRow(QStringLiteral("请确认你的新密码:"), confirmEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(new QLabel(kPasswordNote, this));
    root->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &Tmmlr1_fm::okClick);
    onEnterKey(oldEdit, [this] {
        if (!oldEdit->text().isEmpty())
            newEdit->setFocus();
    });
    onEnterKey(newEdit, [this] {
        if (!newEdit->text().isEmpty())
            confirmEdit->setFocus();
    });
    onEnterKey(confirmEdit, [this] { okClick(); });
}

QString Tmmlr1_fm::oldPassword() const
{
    return oldEdit->text();
}

QString Tmmlr1_fm::newPassword() const
{
    return newEdit->text();
}

void Tmmlr1_fm::okClick()
{
    auto refuse = [](QLineEdit* field, const QString& text, const QString& caption) {
        ui().show(UiServices::Box::Hint, text, caption);
        field->setFocus();
    };
    const QString system = UiServices::captionFor(UiServices::Box::System);
    if (oldEdit->text().isEmpty())
        return refuse(oldEdit, QStringLiteral("请重输新密码！"), system);
    if (newEdit->text().isEmpty())
        return refuse(newEdit, QStringLiteral("请输入新确认密码！"), system);
    if (confirmEdit->text().isEmpty())
        return refuse(confirmEdit, QStringLiteral("请重输确认密码！"), appTitle());
    if (newEdit->text() != confirmEdit->text())
        return refuse(confirmEdit, QStringLiteral("新密码与确认密码不相符,请重输！"), appTitle());
    accept();
}

TFormxgyhm::TFormxgyhm(const QString& currentName, QWidget* parent) : QDialog(parent, dialogFlags())
{
    setObjectName(QStringLiteral("Formxgyhm"));
    setWindowTitle(QStringLiteral("修改用户名"));
    setModal(true);
    nameEdit = new QLineEdit(currentName, this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setMaxLength(10);
    okButton = button(this, QStringLiteral("okButton"), QStringLiteral("确定"));
    cancelButton = button(this, QStringLiteral("cancelButton"), QStringLiteral("取消"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户姓名:"), nameEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFormxgyhm::name() const
{
    return nameEdit->text();
}
