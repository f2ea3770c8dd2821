/*
 * A settings page for the lead days stored under "ss_tqts". The edit is reloaded from the settings
 * each time the page shows, and Save checks the text before it sets the value and saves the
 * settings.
 */
#include "catalogues/leaddayswindow.h"
#include "platform/formkit.h"
#include "shell/mainwindow.h"
#include "data/settings.h"
#include "platform/numerickeyfilter.h"
#include "platform/uiservices.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool isWholeNumber(const QString& text)
{
    bool ok = false;
    // Only the conversion's success counts: "12" and "-2" pass, while "1.5", "" and "3000000000"
    // (beyond int) fail.
    text.toInt(&ok);
    return ok;
}

TFormLeadDays::TFormLeadDays(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFormtqts"));
    setWindowTitle(QStringLiteral("服务时间提前天数设置"));
    auto* box = new QGroupBox(QStringLiteral("提前天数设置"), this);
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel(QStringLiteral("提前天数"), box));
    daysEdit = FormKit::edit(box, "Edit1");
    NumericKeyFilter::install(daysEdit);
    row->addWidget(daysEdit);
    saveButton = FormKit::button(box, "BitBtn1", QStringLiteral("保存"));
    backButton = FormKit::button(box, "BitBtn2", QStringLiteral("返回"));
    row->addWidget(saveButton);
    row->addWidget(backButton);
    auto* root = new QVBoxLayout(this);
    root->addWidget(box);
    root->addStretch();
    connect(saveButton, &QPushButton::clicked, this, &TFormLeadDays::saveClick);
    connect(backButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
}

void TFormLeadDays::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The value is loaded on every show, not once, so reopening the page shows the value last
    // saved.
    daysEdit->setText(Global().value(QStringLiteral("ss_tqts")));
}

void TFormLeadDays::saveClick()
{
    // An empty field is filled with 3, the reminder's fallback, and that value is then checked and
    // saved like a typed one.
    if (daysEdit->text().isEmpty())
        daysEdit->setText(QStringLiteral("3"));
    // A value the reminder cannot read would silently become 3 there.
    if (!isWholeNumber(daysEdit->text())) {
        ui().message(QStringLiteral("提前天数必须为整数！"));
        daysEdit->setFocus();
        return;
    }
    // The value is set before SaveSettings writes it. A false return from SaveSettings skips the
    // success message.
    Global().setValue(QStringLiteral("ss_tqts"), daysEdit->text());
    // A failed save has told the user why; it must not also say it was saved.
    if (Global().SaveSettings())
        ui().message(QStringLiteral("保存成功！"));
}
