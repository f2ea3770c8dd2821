/*
 * A dialog that imports income or expense items into the business database from an .xls file the
 * user chooses. The button leads through chooseFile to importFile, which runs importItems with the
 * progress bar as its callback, shows the counts and resets the bar. The dialog is accepted only
 * after an import went through, and the link label opens the template folder.
 */
#include "catalogues/importdialog.h"
#include "data/datamodule.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "data/settings.h"
#include "catalogues/data/itemimport.h"
#include "platform/uiservices.h"
#include "platform/base/workbook.h"
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFormItemImport::TFormItemImport(ItemKind kind, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
    const bool income = kind == ItemKind::Income;
    setObjectName(income ? QStringLiteral("TFormdrsrxm") : QStringLiteral("TFormdrzcxm"));
    setWindowTitle(income ? QStringLiteral("导入收入项目") : QStringLiteral("导入支出项目名称"));
    BitBtn1 = new QPushButton(income ? QStringLiteral("导入收入项目") : QStringLiteral("导入支出项目"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // The href is never read: any activation of the link runs openTemplates.
    Label2 = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(income ? QStringLiteral("收入项目记录导入格式")
                                                                         : QStringLiteral("支出项目记录导入格式")), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setCursor(Qt::PointingHandCursor);
    pg1 = new QProgressBar(this);
    pg1->setObjectName(QStringLiteral("pg1"));
    pg1->setValue(0);
    auto* root = new QVBoxLayout(this);
    root->addWidget(BitBtn1);
    root->addWidget(Label2);
    root->addStretch();
    root->addWidget(pg1);
    setMinimumSize(360, 160);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormItemImport::chooseFile);
    connect(Label2, &QLabel::linkActivated, this, &TFormItemImport::openTemplates);
}

void TFormItemImport::openTemplates()
{
    ui().openOrSayWhere(QDir(Global().programDir()).filePath(QStringLiteral("导入模板")), QStringLiteral("导入模板文件夹"));
}

void TFormItemImport::chooseFile()
{
    const QString path = ui().openFileName(this, QString(), Global().programDir(),
                                           QStringLiteral("Excel files (*.xls);;All files (*)"));
    if (path.isEmpty())
        return;
    // A cancelled file dialog or a failed import leaves the dialog open for another try.
    if (importFile(path))
        accept();
}

bool TFormItemImport::importFile(const QString& path)
{
    ImportCount count;
    const bool done = guarded([&] {
        const Workbook book(path);
        WaitCursor wait;
        try {
            // The window repaints meanwhile (the closed file dialog, the bar).
            count = importItems(dbhouse().business(), m_kind, book, FormKit::barProgress(pg1));
        } catch (const DbError& e) {
            // The bar goes back to 0 so a failed import does not leave it part-way. The rethrown
            // error's text says no record was imported.
            pg1->setValue(0);
            throw e.withText(QStringLiteral("导入失败，没有导入任何记录：%1").arg(e.text()));
        }
    });
    if (!done)
        return false;
    // The count is kept only on success, so after a failure imported() still holds the previous
    // import's counts.
    m_imported = count;
    ui().message(importMessage(count));
    pg1->setValue(0);
    return true;
}
