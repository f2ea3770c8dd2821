#pragma once
#include "cataloguedb.h"
#include <QWidget>

class ListGrid;
class QLineEdit;
class QPushButton;

// The list window of one catalogue: search box, buttons, list grid.
class TFormCatalogueList : public QWidget {
    Q_OBJECT
public:
    explicit TFormCatalogueList(Catalogue which, QWidget* parent = nullptr);

    Catalogue catalogue() const { return m_which; }
    ListGrid* grid() const { return dbgrid1; }

    // Runs the member's query with the search text; throws DbError.
    void search();
    // After an add: the list again, standing on its last row.
    void searchToLast();

    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // 查询
    QPushButton* BitBtn2 = nullptr; // 新增
    QPushButton* BitBtn3 = nullptr; // 修改
    QPushButton* BitBtn4 = nullptr; // 删除
    QPushButton* BitBtn5 = nullptr; // 导出Excel
    QPushButton* BitBtn6 = nullptr; // 返回
    QPushButton* BitBtn7 = nullptr; // 导入

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn7Click();

    Catalogue m_which;
    ListGrid* dbgrid1 = nullptr;
    bool m_shown = false;
};

// The windows the main window opens for the catalogue menu items.
QWidget* createCatalogueWindow(Catalogue which);
