#include "leaddayswindow.h"
#include "mainwindow.h"
#include "settings.h"
#include "numerickeyfilter.h"
#include "uiservices.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool isWholeNumber(const QString& text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

TFormtqts::TFormtqts(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFormtqts"));
    setWindowTitle(QStringLiteral("服务时间提前天数设置"));
    auto* box = new QGroupBox(QStringLiteral("提前天数设置"), this);
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel(QStringLiteral("提前天数"), box));
    Edit1 = new QLineEdit(box);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    NumericKeyFilter::install(Edit1);
    row->addWidget(Edit1);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), box);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("返回"), box);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    auto* root = new QVBoxLayout(this);
    root->addWidget(box);
    root->addStretch();
    connect(BitBtn1, &QPushButton::clicked, this, &TFormtqts::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
}

void TFormtqts::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Edit1->setText(Global().value(QStringLiteral("ss_tqts")));
}

void TFormtqts::BitBtn1Click()
{
    if (Edit1->text().isEmpty())
        Edit1->setText(QStringLiteral("3"));
    // A value the reminder cannot read would silently become 3 there.
    if (!isWholeNumber(Edit1->text())) {
        ui().message(QStringLiteral("提前天数必须为整数！"));
        Edit1->setFocus();
        return;
    }
    Global().setValue(QStringLiteral("ss_tqts"), Edit1->text());
    // A failed save has told the user why; it must not also say it was saved.
    if (Global().SaveSettings())
        ui().message(QStringLiteral("保存成功！"));
}
