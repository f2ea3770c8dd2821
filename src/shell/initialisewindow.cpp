/*
 * Shows a warning page with an initialise button, a back button and a progress bar, and empties
 * the database through Initialise::run on the window's own connection. A click first reads the
 * other workstations seen in the database. When there are any, a question names them; after that
 * the general question is always asked, and the run starts only when both are answered yes. Each
 * database step runs inside guarded, so a failure shows the error box and leaves the page open.
 * Success shows a message and closes the page through closeChildWindow.
 */
#include "shell/initialisewindow.h"
#include "shell/guarded.h"
#include "platform/formkit.h"
#include "shell/mainwindow.h"
#include "data/initialise.h"
#include "platform/uiservices.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFormInitialise::TFormInitialise(QSqlDatabase db, QWidget* parent) : QWidget(parent), m_db(std::move(db))
{
    setObjectName(QStringLiteral("Formxtcsh"));
    setWindowTitle(QStringLiteral("系统初始化"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    auto* notes = new QVBoxLayout;
    // Each of the three warning lines gets its own label, with a font four points larger than the
    // label's default.
    for (const char* text : {"注意：", "系统如果被初始化，则原有的", "数据将被清空，且不可恢复！"}) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        QFont f = l->font();
        f.setPointSize(f.pointSize() + 4);
        l->setFont(f);
        notes->addWidget(l);
    }
    auto* warning = new QHBoxLayout;
    warning->addWidget(picture);
    warning->addLayout(notes);
    warning->addStretch();

    initialiseButton = FormKit::button(this, "initialiseButton", QStringLiteral("初始化"));
    backButton = FormKit::button(this, "backButton", QStringLiteral("返回"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(initialiseButton);
    buttons->addWidget(backButton);
    buttons->addStretch();

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("pg1"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);

    auto* root = new QVBoxLayout(this);
    root->addStretch();
    root->addLayout(warning);
    root->addSpacing(24);
    root->addLayout(buttons);
    root->addWidget(progressBar);
    root->addStretch();

    connect(initialiseButton, &QPushButton::clicked, this, &TFormInitialise::initialiseClick);
    // Back closes the frame in the main window's area when the page sits in one, and otherwise the
    // page itself.
    connect(backButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
}

void TFormInitialise::initialiseClick()
{
    // Others signed in: named in a question of their own before the usual one.
    QList<Workstations::Seen> others;
    if (!guarded([&] { others = Workstations::others(m_db); }))
        return;
    if (!others.isEmpty() && !ui().askDestructive(Initialise::othersQuestion(others)))
        return;
    if (!ui().askDestructive(QStringLiteral("您确定要初始化吗？")))
        return;
    // The bar is reset before each run, so a retry after a failed run starts from zero.
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    const bool done = guarded([&] {
        Initialise::run(
            m_db,
            [this](int value) {
                progressBar->setValue(value);
                // Initialise::run is called inline on this thread, so the bar is painted at once
                // instead of waiting for the event loop.
                progressBar->repaint();
            },
            others);
    });
    if (!done) {
        // Rolled back: the bar goes back with the tables.
        progressBar->setValue(0);
        return;
    }
    ui().message(QStringLiteral("数据清除成功！"));
    progressBar->setValue(0);
    closeChildWindow(this);
}
