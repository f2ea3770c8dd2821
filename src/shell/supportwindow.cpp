/*
 * Shows a fixed-size support window with a computer icon, the main window's title in a larger bold
 * font, a grid of contact lines, a note and two buttons. Contact values can be selected with the
 * mouse, so they can be copied. The upgrade button only shows a message with the running version,
 * which is fixed when the program is built. The back button closes the window through
 * closeChildWindow.
 */
#include "shell/supportwindow.h"
#include "platform/formkit.h"
#include "shell/mainwindow.h"
#include "platform/uiservices.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#ifndef VELNARO_VERSION
// When the build defines no version, the message reads 0.0.0.
#define VELNARO_VERSION "0.0.0"
#endif

TFormSupport::TFormSupport(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Formzxbz"));
    setWindowTitle(QStringLiteral("在线技术支持"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    auto* title = new QLabel(TFormMain::title(), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont f = title->font();
    // The title is six points above the label's default size, and bold.
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    auto* header = new QHBoxLayout;
    header->addWidget(picture);
    header->addWidget(title);
    header->addStretch();

    auto* contacts = new QGridLayout;
    // Each pair becomes one grid row: the caption in column 0 and the selectable value in column
    // 1.
    const char* const rows[][2] = {
        {"技术支持电话：", "400-800-5218"},
        {"电子邮箱：", "support@velnaro.cn"},
        {"网址：", "www.velnaro.cn"},
    };
    int r = 0;
    for (const auto& row : rows) {
        contacts->addWidget(new QLabel(QString::fromUtf8(row[0]), this), r, 0);
        auto* value = new QLabel(QString::fromUtf8(row[1]), this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        contacts->addWidget(value, r, 1);
        ++r;
    }
    auto* note = new QLabel(QStringLiteral("提示：需要定制和修改软件的用户请和开发商联系"), this);
    note->setObjectName(QStringLiteral("noteLabel"));

    upgradeButton = FormKit::button(this, "upgradeButton", QStringLiteral("自动升级"));
    backButton = FormKit::button(this, "backButton", QStringLiteral("返回"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(upgradeButton);
    buttons->addWidget(backButton);

    auto* root = new QVBoxLayout(this);
    root->addLayout(header);
    root->addLayout(contacts);
    root->addWidget(note);
    root->addLayout(buttons);
    // The size follows the layout's size hint, widened to at least 420 pixels; the height stays as
    // the hint gives it.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

    connect(upgradeButton, &QPushButton::clicked, this, &TFormSupport::upgradeClick);
    connect(backButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
}

QString TFormSupport::versionText()
{
    // The macro expands to a string literal, which QStringLiteral needs, so the version text is
    // fixed at compile time.
    return QStringLiteral("当前版本：") + QStringLiteral(VELNARO_VERSION);
}

void TFormSupport::upgradeClick()
{
    // The program cannot update itself: say which version runs and how a
    // newer one arrives, rather than pretend.
    ui().message(versionText() + QStringLiteral("\n新版本以新的安装包发布，请向开发商索取安装包后安装升级。"));
}
