/*
 * Gives a modal handler that logs in with code admin and password 1 by clicking the login dialog's
 * button, then returns the dialog's result.
 */
#pragma once
#include "shell/login.h"
#include <QLineEdit>
#include <QPushButton>
#include <functional>

// Answers the login dialog as the initial operator.
inline std::function<int(QDialog*)> loginAsAdmin()
{
    return [](QDialog* d) {
        auto* login = static_cast<TFormLogin*>(d);
        login->codeEdit->setText(QStringLiteral("admin"));
        login->passwordEdit->setText(QStringLiteral("1"));
        login->attemptButton->click();
        return login->result();
    };
}
