/*
 * Builds three modal dialogs for operator maintenance: one to enter a password for a save, one to
 * change a password, and one to rename an operator. All password fields get the same setup: at
 * most seven characters, masked, and digit keys only. Before the dialog accepts, a shared check
 * refuses any password the login would reject. A small event filter turns Enter in a field into a
 * callback, which moves focus between fields or runs the OK handler. The dialogs only collect
 * input; the caller reads it through password(), request() or row() after the dialog is accepted.
 */
#include "shell/operatordialogs.h"
#include "platform/formkit.h"
#include "platform/numerickeyfilter.h"
#include "data/passwords.h"
#include "platform/uiservices.h"
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The filter's parent is the watched edit, so it is destroyed with that edit. Return and Enter run
// the action and are consumed. Every other event is passed on unchanged.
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
                // Returning true stops this key here, so filters installed earlier and the edit
                // itself never receive this Enter.
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_action;
};

const QString kPasswordNote = QStringLiteral("提示：密码为数字,且最长不超过7位！");

QLineEdit* asPasswordField(QLineEdit* e)
{
    // Seven is the length that the note under the fields announces.
    e->setMaxLength(7);
    e->setEchoMode(QLineEdit::Password);
    e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhDigitsOnly);
    NumericKeyFilter::install(e);
    return e;
}

// The key filter lets "." and "-" through; the password is refused here, in
// the login's words, before it is stored.
bool refusedAsPassword(QLineEdit* field)
{
    if (Passwords::isAcceptable(field->text()))
        return false;
    // The hint is shown, then focus goes back to the refused field so the user can retype at once.
    ui().show(UiServices::Box::Hint, Passwords::notAcceptableMessage());
    field->setFocus();
    return true;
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

TFormOperatorInput::TFormOperatorInput(QWidget* parent) : QDialog(parent, dialogFlags())
{
    setObjectName(QStringLiteral("Dialogfm"));
    setWindowTitle(QStringLiteral("对话输入框"));
    setModal(true);
    passwordEdit = asPasswordField(FormKit::edit(this, "passwordEdit"));
    const FormKit::ButtonRow buttons = FormKit::buttonRow(this, QStringLiteral("确定"), QStringLiteral("取消"));
    okButton = buttons.ok;
    cancelButton = buttons.back;

    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("请输入密码"), this));
    root->addWidget(passwordEdit);
    root->addWidget(new QLabel(kPasswordNote, this));
    root->addLayout(buttons.layout);

    connect(okButton, &QPushButton::clicked, this, &TFormOperatorInput::okClick);
    // Enter on an empty field does nothing, whereas the OK button shows the empty-password hint.
    onEnterKey(passwordEdit, [this] {
        if (!passwordEdit->text().isEmpty())
            okClick();
    });
}

QString TFormOperatorInput::password() const
{
    return passwordEdit->text();
}

void TFormOperatorInput::okClick()
{
    // Emptiness is tested first, with its own hint, so refusedAsPassword only ever sees text that
    // is not empty.
    if (passwordEdit->text().isEmpty()) {
        ui().hint(QStringLiteral("请输入密码！"));
        passwordEdit->setFocus();
        return;
    }
    if (refusedAsPassword(passwordEdit))
        return;
    accept();
}

TFormPasswordEntry::TFormPasswordEntry(QWidget* parent) : QDialog(parent, dialogFlags())
{
    setObjectName(QStringLiteral("mmlr1_fm"));
    setWindowTitle(QStringLiteral("密码录入框"));
    setModal(true);
    auto* form = new QFormLayout;
    // The form's widget is this dialog only once the layout is set.
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    // All three edits go through asPasswordField, so each is masked and limited to seven
    // characters.
    oldEdit = asPasswordField(FormKit::labelledEdit(form, QStringLiteral("请输入你的旧密码:"), "oldEdit"));
    newEdit = asPasswordField(FormKit::labelledEdit(form, QStringLiteral("请确认你的新密码:"), "newEdit"));
    confirmEdit = asPasswordField(FormKit::labelledEdit(form, QStringLiteral("请确认你的新密码:"), "confirmEdit"));
    okButton = FormKit::button(this, "okButton", QStringLiteral("确定"));
    root->addWidget(new QLabel(kPasswordNote, this));
    root->addWidget(okButton, 0, Qt::AlignRight);

    connect(okButton, &QPushButton::clicked, this, &TFormPasswordEntry::okClick);
    // Enter moves focus from the old field to the new one, and from the new one to the
    // confirmation, only when the field has text. On the confirmation field Enter always runs
    // okClick, which names the first empty field.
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

Operators::PasswordChangeRequest TFormPasswordEntry::request() const
{
    return {oldEdit->text(), newEdit->text()};
}

void TFormPasswordEntry::okClick()
{
    auto refuse = [](QLineEdit* field, const QString& text, const QString& caption) {
        ui().show(UiServices::Box::Hint, text, caption);
        field->setFocus();
    };
    // The checks run in field order, so focus lands on the first field that needs retyping. The
    // first two refusals use the system caption; the later ones use the program title.
    const QString system = UiServices::captionFor(UiServices::Box::System);
    if (oldEdit->text().isEmpty())
        return refuse(oldEdit, QStringLiteral("请重输新密码！"), system);
    if (newEdit->text().isEmpty())
        return refuse(newEdit, QStringLiteral("请输入新确认密码！"), system);
    if (confirmEdit->text().isEmpty())
        return refuse(confirmEdit, QStringLiteral("请重输确认密码！"), appTitle());
    // The texts must match exactly. For example, new "123" against confirmation "1234" is refused
    // here, before any password rule is applied.
    if (newEdit->text() != confirmEdit->text())
        return refuse(confirmEdit, QStringLiteral("新密码与确认密码不相符,请重输！"), appTitle());
    // The old password is not checked here; only the new one must be a password the login accepts.
    if (refusedAsPassword(newEdit))
        return;
    accept();
}

// A copy of the row is kept, so row() hands back every other field unchanged and replaces only the
// name.
TFormRenameOperator::TFormRenameOperator(const Operators::Row& row, QWidget* parent) : QDialog(parent, dialogFlags()), m_row(row)
{
    setObjectName(QStringLiteral("Formxgyhm"));
    setWindowTitle(QStringLiteral("修改用户名"));
    setModal(true);
    auto* form = new QFormLayout;
    const FormKit::ButtonRow buttons = FormKit::formDialog(this, form, QStringLiteral("确定"), QStringLiteral("取消"));
    nameEdit = FormKit::labelledEdit(form, QStringLiteral("用户姓名:"), "nameEdit");
    // Ten characters, the same limit the operators window gives its name field.
    nameEdit->setMaxLength(10);
    nameEdit->setText(row.name);
    okButton = buttons.ok;
    cancelButton = buttons.back;
    // OK accepts at once; no check runs on the name in this dialog.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

Operators::Row TFormRenameOperator::row() const
{
    Operators::Row r = m_row;
    r.name = nameEdit->text();
    return r;
}
