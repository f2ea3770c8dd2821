#pragma once
#include "catalogues/data/cataloguedb.h"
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
    ListGrid* grid() const { return m_grid; }

    // Runs the member's query with the search text; throws DbError.
    void search();

    QLineEdit* searchEdit = nullptr;     // Edit1
    QPushButton* searchButton = nullptr; // BitBtn1 查询
    QPushButton* addButton = nullptr;    // BitBtn2 新增
    QPushButton* modifyButton = nullptr; // BitBtn3 修改
    QPushButton* deleteButton = nullptr; // BitBtn4 删除
    QPushButton* exportButton = nullptr; // BitBtn5 导出Excel
    QPushButton* backButton = nullptr;   // BitBtn6 返回
    QPushButton* importButton = nullptr; // BitBtn7 导入

protected:
    void showEvent(QShowEvent* e) override;

private:
    void addClick();
    void modifyClick();
    void deleteClick();
    void exportClick();
    void importClick();
    // An add dialog stored a row: the list again, standing where the member says.
    void showStored(qint64 iid);
    GridRowValues currentRowValues() const;
    ItemKind itemKind() const;

    Catalogue m_which;
    ListGrid* m_grid = nullptr;
    bool m_shown = false;
};

// The windows the main window opens for the catalogue menu items.
QWidget* createCatalogueWindow(Catalogue which);
