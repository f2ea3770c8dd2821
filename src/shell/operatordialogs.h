#pragma once
#include "data/operators.h"
#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;

// Runs action on Enter in the edit. Installed after the numeric key filter,
// it sees Enter first, before that filter discards it.
void onEnterKey(QWidget* edit, std::function<void()> action);

// Password entry of a save. Accepted only with a password the login accepts:
// an operator stored with any other could never log in.
class TFormOperatorInput : public QDialog {
    Q_OBJECT
public:
    explicit TFormOperatorInput(QWidget* parent = nullptr);
    QString password() const;

    QLineEdit* passwordEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void okClick();
};

// Password change: the old password, the new one and its confirmation. Hands
// back the old and the new password; the caller stores them.
class TFormPasswordEntry : public QDialog {
    Q_OBJECT
public:
    explicit TFormPasswordEntry(QWidget* parent = nullptr);
    Operators::PasswordChangeRequest request() const;

    QLineEdit* oldEdit = nullptr;
    QLineEdit* newEdit = nullptr;
    QLineEdit* confirmEdit = nullptr;
    QPushButton* okButton = nullptr;

private:
    void okClick();
};

// Rename of an operator: takes the operator, hands it back with the new name.
class TFormRenameOperator : public QDialog {
    Q_OBJECT
public:
    explicit TFormRenameOperator(const Operators::Row& row, QWidget* parent = nullptr);
    Operators::Row row() const;

    QLineEdit* nameEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    Operators::Row m_row;
};
