#pragma once
#include "cataloguedb.h"
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class TFormCatalogueList;

// Loads income or expense items from the first sheet of a workbook.
class TFormItemImport : public QDialog {
    Q_OBJECT
public:
    TFormItemImport(ItemKind kind, TFormCatalogueList* list, QWidget* parent = nullptr);
    QPushButton* BitBtn1 = nullptr; // import
    QLabel* Label2 = nullptr;       // opens the template folder
    QProgressBar* pg1 = nullptr;

    // Reads and imports the file; true when it was read and imported (the
    // closing message says how many rows were stored and skipped).
    bool importFile(const QString& path);

private:
    void BitBtn1Click();
    void openTemplates();
    ItemKind m_kind;
    TFormCatalogueList* m_list;
};
