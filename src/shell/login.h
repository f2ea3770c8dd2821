#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QLabel;
class TGlobal;
class Tdbhouse;

// One run's login: the attempts against userk with their counting rules.
// Messages go through the UI services; the dialog only reads the result.
class LoginFlow {
public:
    enum class Result { Incomplete, NotNumeric, ConnectFailed, UnknownCode, WrongPassword, Success };
    struct Hooks {
        std::function<void(const QString& operatorCode)> applyMenuRights;
        std::function<void()> afterAttempt; // help, support and exit items, status bar
    };

    LoginFlow(TGlobal& settings, Tdbhouse& data, Hooks hooks);
    // A login completes only with its record stored in yhczrz: when the
    // record cannot be stored the DbError goes up and the run stays signed out.
    Result attempt(const QString& host, const QString& code, const QString& password);

    int failures() const { return m_failures; }
    // The run cannot go on: the connection failed or the third attempt failed.
    bool finished() const { return m_connectFailed || m_failures > 2; }

private:
    TGlobal& m_settings;
    Tdbhouse& m_data;
    Hooks m_hooks;
    int m_failures = 0;
    bool m_connectFailed = false;
};

class TFormLogin : public QDialog {
    Q_OBJECT
public:
    TFormLogin(TGlobal& settings, Tdbhouse& data, LoginFlow::Hooks hooks, QWidget* parent = nullptr);

    QLineEdit* codeEdit = nullptr;     // "Edit1"
    QLineEdit* passwordEdit = nullptr; // "Edit2"
    QLineEdit* serverEdit = nullptr;   // "Edit3"
    QPushButton* loginButton = nullptr;   // "spSkinButton3": clicks attemptButton
    QPushButton* quitButton = nullptr;    // "spSkinButton1": clicks exitButton
    QPushButton* attemptButton = nullptr; // "BitBtn1", hidden
    QPushButton* exitButton = nullptr;    // "BitBtn2", hidden
    LoginFlow& flow() { return m_flow; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void attemptClick();
    void exitClick();

    TGlobal& m_settings;
    LoginFlow m_flow;
};
