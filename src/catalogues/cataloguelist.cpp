/*
 * Builds the list window of one catalogue from its CatalogueWindowLook: a search box, a row of
 * buttons and a ListGrid whose columns come from the look's column table. The grid is filled by
 * search(), which passes the search text to catalogueRows. It runs when the window is first shown
 * and again after an add, an accepted modify, a delete or an accepted import. Add and modify open
 * the catalogue's dialog modally: add dialogs report each stored row through stored(), which
 * showStored turns into a reloaded list standing on the right row, while modify reloads after an
 * accepted dialog and finds the edited key. Steps that can throw DbError run inside guarded.
 */
#include "catalogues/cataloguelist.h"
#include "catalogues/cataloguedialogs.h"
#include "catalogues/cataloguewindowlook.h"
#include "data/datamodule.h"
#include "shell/mainwindow.h"
#include "platform/formkit.h"
#include "common/gridexport.h"
#include "shell/guarded.h"
#include "catalogues/importdialog.h"
#include "platform/listgrid.h"
#include "platform/uiservices.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Numeric columns get the number format and the rest are text. Only catalogues that can be
// modified point clickedIid at programValues().CurrentIid, so that only their grid clicks record
// the clicked row's key in the shared program values.
ListGridSpec gridSpec(const CatalogueWindowLook& m)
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
} // namespace

// The modify and import buttons are created only when the look asks for them. Otherwise they stay
// null, which the connects below check before wiring them.
TFormCatalogueList::TFormCatalogueList(Catalogue which, QWidget* parent) : QWidget(parent), m_which(which)
{
    const CatalogueWindowLook& m = catalogueWindowLook(which);
    setObjectName(QString::fromLatin1(m.className));
    setWindowTitle(QString::fromUtf8(m.caption));

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(new QLabel(QString::fromUtf8(m.searchLabel), box));
    searchEdit = FormKit::edit(box, "Edit1");
    boxLayout->addWidget(searchEdit, 1);

    auto* buttons = new QHBoxLayout;
    searchButton = FormKit::button(this, "BitBtn1", QStringLiteral("查询"));
    addButton = FormKit::button(this, "BitBtn2", QStringLiteral("新增"));
    buttons->addWidget(searchButton);
    buttons->addWidget(addButton);
    if (m.canModify) {
        modifyButton = FormKit::button(this, "BitBtn3", QStringLiteral("修改"));
        buttons->addWidget(modifyButton);
    }
    deleteButton = FormKit::button(this, "BitBtn4", QStringLiteral("删除"));
    exportButton = FormKit::button(this, "BitBtn5", QStringLiteral("导出Excel"));
    buttons->addWidget(deleteButton);
    buttons->addWidget(exportButton);
    if (m.importCaption) {
        importButton = FormKit::button(this, "BitBtn7", QString::fromUtf8(m.importCaption));
        buttons->addWidget(importButton);
    }
    backButton = FormKit::button(this, "BitBtn6", QStringLiteral("返回"));
    buttons->addWidget(backButton);
    buttons->addStretch();

    m_grid = new ListGrid(gridSpec(m), this);

    auto* root = new QVBoxLayout(this);
    root->addWidget(box);
    root->addLayout(buttons);
    root->addWidget(m_grid, 1);

    // search() throws DbError, so this button wraps it in guarded. The other handlers call guarded
    // themselves around the steps that reach the database.
    connect(searchButton, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    connect(addButton, &QPushButton::clicked, this, &TFormCatalogueList::addClick);
    if (modifyButton)
        connect(modifyButton, &QPushButton::clicked, this, &TFormCatalogueList::modifyClick);
    connect(deleteButton, &QPushButton::clicked, this, &TFormCatalogueList::deleteClick);
    connect(exportButton, &QPushButton::clicked, this, &TFormCatalogueList::exportClick);
    connect(backButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
    if (importButton)
        connect(importButton, &QPushButton::clicked, this, &TFormCatalogueList::importClick);
}

// Only the first show loads the list. m_shown makes later shows leave the grid and its current row
// as they stand.
void TFormCatalogueList::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    guarded([this] { search(); });
}

// An empty search text binds "%%" to every parameter, so every row whose searched columns are not
// null comes back.
void TFormCatalogueList::search()
{
    m_grid->load(catalogueRows(dbhouse().business(), m_which, searchEdit->text()));
}

// After the reload, a look with lastRowAfterAdd stands on the last row: with 12 rows that is
// setCurrent(11). The isEmpty check stops setCurrent(-1) on an empty list. Any other look finds
// the row by the key the dialog just stored.
void TFormCatalogueList::showStored(qint64 iid)
{
    guarded([this, iid] {
        search();
        if (!catalogueWindowLook(m_which).lastRowAfterAdd)
            m_grid->locateIid(iid);
        else if (!m_grid->isEmpty())
            m_grid->setCurrent(m_grid->rowCount() - 1);
    });
}

// Field names are lowercased so that itemFromRow, employeeFromRow and partnerFromRow can look them
// up as "xm", "iid" and so on, whatever case the query returned.
GridRowValues TFormCatalogueList::currentRowValues() const
{
    GridRowValues row;
    const int current = m_grid->currentRow();
    for (const QString& field : m_grid->model().loaded().fields)
        row.insert(field.toLower(), m_grid->model().value(current, field));
    return row;
}

// Every catalogue other than IncomeItems maps to Expense, so the result only means something for
// the two item lists.
ItemKind TFormCatalogueList::itemKind() const
{
    return m_which == Catalogue::IncomeItems ? ItemKind::Income : ItemKind::Expense;
}

// Each dialog lives on the stack only while runModal runs. Its stored signal keeps the list behind
// it current while it stays open for the next row.
void TFormCatalogueList::addClick()
{
    // Each stored row brings the list behind the open dialog up to date.
    auto run = [this](auto& dialog) {
        // decltype gives the concrete dialog class, so the lambda connects that class's own stored
        // signal whichever dialog it is handed.
        connect(&dialog, &std::remove_reference_t<decltype(dialog)>::stored, this, &TFormCatalogueList::showStored);
        ui().runModal(&dialog);
    };
    guarded([&] {
        switch (m_which) {
        case Catalogue::IncomeItems:
        case Catalogue::ExpenseItems: {
            TFormItemDialog d(itemKind(), this);
            run(d);
            break;
        }
        case Catalogue::Employees: {
            TFormEmployeeDialog d(this);
            run(d);
            break;
        }
        // The partner dialog is destroyed in its own scope before the list is searched once more.
        case Catalogue::Partners: {
            {
                TFormPartnerDialog d(this);
                run(d);
            }
            search();
            break;
        }
        // The three name lists share TFormNameDialog, which is given the catalogue so it can
        // choose its table.
        default: {
            TFormNameDialog d(m_which, this);
            run(d);
            break;
        }
        }
    });
}

// The dialog edits a record built from the current row and gets the matching update function as
// its store. After an accepted run, record() holds what was stored, and its key is found again in
// the reloaded list. Any other catalogue returns without opening a dialog.
void TFormCatalogueList::modifyClick()
{
    if (m_grid->isEmpty())
        return;
    guarded([this] {
        // The row being changed, whichever way it was reached.
        const GridRowValues row = currentRowValues();
        qint64 iid = 0;
        if (m_which == Catalogue::IncomeItems || m_which == Catalogue::ExpenseItems) {
            const ItemKind kind = itemKind();
            TFormItemDialog d(kind, itemFromRow(kind, row),
                              [kind](const ItemRecord& r) { return updateItem(dbhouse().business(), kind, r); }, this);
            if (ui().runModal(&d) != QDialog::Accepted)
                return;
            iid = d.record().iid;
        } else if (m_which == Catalogue::Employees) {
            TFormEmployeeDialog d(employeeFromRow(row),
                                  [](const EmployeeRecord& r) { return updateEmployee(dbhouse().business(), r); }, this);
            if (ui().runModal(&d) != QDialog::Accepted)
                return;
            iid = d.record().iid;
        } else if (m_which == Catalogue::Partners) {
            TFormPartnerDialog d(partnerFromRow(row),
                                 [](const PartnerRecord& r) { return updatePartner(dbhouse().business(), r); }, this);
            if (ui().runModal(&d) != QDialog::Accepted)
                return;
            iid = d.record().iid;
        } else {
            return;
        }
        search();
        m_grid->locateIid(iid);
    });
}

// The key is read before the question, so the row that is deleted is the row that was current when
// the user was asked.
void TFormCatalogueList::deleteClick()
{
    if (m_grid->isEmpty())
        return;
    const qint64 iid = m_grid->currentIid();
    if (!ui().askDestructive(QStringLiteral("您确定要删除此条记录吗？"), QStringLiteral("询问")))
        return;
    guarded([this, iid] {
        deleteCatalogueRow(dbhouse().business(), m_which, iid);
        search();
    });
}

// An empty list exports nothing.
void TFormCatalogueList::exportClick()
{
    if (m_grid->isEmpty())
        return;
    ExportGridToXls(*m_grid, this);
}

// The list is reloaded only when the import dialog was accepted.
void TFormCatalogueList::importClick()
{
    TFormItemImport d(itemKind(), this);
    if (ui().runModal(&d) == QDialog::Accepted)
        guarded([this] { search(); });
}

// The window has no parent, so whoever calls this owns it.
QWidget* createCatalogueWindow(Catalogue which)
{
    return new TFormCatalogueList(which);
}
