#include "cataloguelist.h"
#include "cataloguedialogs.h"
#include "db.h"
#include "datamodule.h"
#include "mainwindow.h"
#include "gridexport.h"
#include "gridload.h"
#include "guarded.h"
#include "importdialog.h"
#include "listgrid.h"
#include "uiservices.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
ListGridSpec gridSpec(const CatalogueMember& m)
{
    ListGridSpec spec;
    spec.name = QStringLiteral("dbgrid1");
    spec.rowSelect = true;
    for (const CatalogueColumn& c : m.columns) {
        GridColumn col(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
        if (c.number)
            col.number();
        else
            col.text();
        spec.columns << col;
    }
    if (m.canModify)
        spec.clickedIid = &programValues().CurrentIid;
    return spec;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFormCatalogueList::TFormCatalogueList(Catalogue which, QWidget* parent) : QWidget(parent), m_which(which)
{
    const CatalogueMember& m = catalogueMember(which);
    setObjectName(QString::fromLatin1(m.className));
    setWindowTitle(QString::fromUtf8(m.caption));

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(new QLabel(QString::fromUtf8(m.searchLabel), box));
    Edit1 = new QLineEdit(box);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    boxLayout->addWidget(Edit1, 1);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("查询"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("新增"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    if (m.canModify) {
        BitBtn3 = button(this, "BitBtn3", QStringLiteral("修改"));
        buttons->addWidget(BitBtn3);
    }
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("删除"));
    BitBtn5 = button(this, "BitBtn5", QStringLiteral("导出Excel"));
    buttons->addWidget(BitBtn4);
    buttons->addWidget(BitBtn5);
    if (m.importCaption) {
        BitBtn7 = button(this, "BitBtn7", QString::fromUtf8(m.importCaption));
        buttons->addWidget(BitBtn7);
    }
    BitBtn6 = button(this, "BitBtn6", QStringLiteral("返回"));
    buttons->addWidget(BitBtn6);
    buttons->addStretch();

    dbgrid1 = new ListGrid(gridSpec(m), this);

    auto* root = new QVBoxLayout(this);
    root->addWidget(box);
    root->addLayout(buttons);
    root->addWidget(dbgrid1, 1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &TFormCatalogueList::BitBtn2Click);
    if (BitBtn3)
        connect(BitBtn3, &QPushButton::clicked, this, &TFormCatalogueList::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormCatalogueList::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormCatalogueList::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
    if (BitBtn7)
        connect(BitBtn7, &QPushButton::clicked, this, &TFormCatalogueList::BitBtn7Click);
}

void TFormCatalogueList::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    guarded([this] { search(); });
}

void TFormCatalogueList::search()
{
    const BoundSql b = catalogueSearch(m_which, Edit1->text());
    loadGrid(*dbgrid1, dbhouse().business(), b.sql, b.params);
}

void TFormCatalogueList::searchToLast()
{
    search();
    if (!dbgrid1->isEmpty())
        dbgrid1->setCurrent(dbgrid1->rowCount() - 1);
}

void TFormCatalogueList::BitBtn2Click()
{
    guarded([this] {
        switch (m_which) {
        case Catalogue::IncomeItems:
        case Catalogue::ExpenseItems: {
            TFormItemDialog d(m_which == Catalogue::IncomeItems ? ItemKind::Income : ItemKind::Expense, this, 0, this);
            ui().runModal(&d);
            break;
        }
        case Catalogue::Employees: {
            TFormEmployeeDialog d(this, 0, this);
            d.ini();
            ui().runModal(&d);
            break;
        }
        case Catalogue::Partners: {
            {
                TFormPartnerDialog d(this, 0, this);
                d.ini();
                ui().runModal(&d);
            }
            search();
            break;
        }
        default: {
            TFormNameDialog d(m_which, this, this);
            ui().runModal(&d);
            break;
        }
        }
    });
}

void TFormCatalogueList::BitBtn3Click()
{
    if (dbgrid1->isEmpty())
        return;
    guarded([this] {
        // The row being changed, whichever way it was reached.
        const qint64 iid = dbgrid1->currentIid();
        int result = QDialog::Rejected;
        if (m_which == Catalogue::IncomeItems || m_which == Catalogue::ExpenseItems) {
            TFormItemDialog d(m_which == Catalogue::IncomeItems ? ItemKind::Income : ItemKind::Expense, this, iid, this);
            const QString nameField = m_which == Catalogue::IncomeItems ? QStringLiteral("xmmc") : QStringLiteral("zcmc");
            d.Edit2->setText(dbgrid1->currentValue(nameField).toString());
            d.Edit1->setText(amountText(Db::toNumber(dbgrid1->currentValue(QStringLiteral("dj")))));
            d.Edit3->setText(dbgrid1->currentValue(QStringLiteral("bzsm")).toString());
            result = ui().runModal(&d);
        } else if (m_which == Catalogue::Employees) {
            TFormEmployeeDialog d(this, iid, this);
            d.ini();
            d.Edit1->setText(dbgrid1->currentValue(QStringLiteral("xm")).toString());
            d.ComboBox1->setEditText(dbgrid1->currentValue(QStringLiteral("xb")).toString());
            d.ComboBox2->setEditText(dbgrid1->currentValue(QStringLiteral("bmmc")).toString());
            d.Edit2->setText(dbgrid1->currentValue(QStringLiteral("lxdh")).toString());
            d.Edit3->setText(amountText(Db::toNumber(dbgrid1->currentValue(QStringLiteral("jbgz")))));
            d.Edit4->setText(dbgrid1->currentValue(QStringLiteral("bzsm")).toString());
            result = ui().runModal(&d);
        } else if (m_which == Catalogue::Partners) {
            TFormPartnerDialog d(this, iid, this);
            d.egsbh->setText(dbgrid1->currentValue(QStringLiteral("gsbh")).toString());
            d.ezdbh->setText(dbgrid1->currentValue(QStringLiteral("zdbh")).toString());
            d.Edit1->setText(dbgrid1->currentValue(QStringLiteral("hzgsmc")).toString());
            d.Edit3->setText(dbgrid1->currentValue(QStringLiteral("lxr")).toString());
            d.Edit2->setText(dbgrid1->currentValue(QStringLiteral("lxdh")).toString());
            d.Edit4->setText(dbgrid1->currentValue(QStringLiteral("bzsm")).toString());
            result = ui().runModal(&d);
        } else {
            return;
        }
        if (result != QDialog::Accepted)
            return;
        search();
        dbgrid1->locateIid(iid);
    });
}

void TFormCatalogueList::BitBtn4Click()
{
    if (dbgrid1->isEmpty())
        return;
    const qint64 iid = dbgrid1->currentIid();
    if (!ui().askDestructive(QStringLiteral("您确定要删除此条记录吗？"), QStringLiteral("询问")))
        return;
    guarded([this, iid] {
        deleteCatalogueRow(dbhouse().business(), m_which, iid);
        search();
    });
}

void TFormCatalogueList::BitBtn5Click()
{
    if (dbgrid1->isEmpty())
        return;
    ExportGridToXls(*dbgrid1, this);
}

void TFormCatalogueList::BitBtn7Click()
{
    const ItemKind kind = m_which == Catalogue::IncomeItems ? ItemKind::Income : ItemKind::Expense;
    {
        TFormItemImport d(kind, this, this);
        ui().runModal(&d);
    }
    if (m_which == Catalogue::IncomeItems)
        guarded([this] { search(); });
}

QWidget* createCatalogueWindow(Catalogue which)
{
    return new TFormCatalogueList(which);
}
