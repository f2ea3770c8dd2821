#pragma once
#include "catalogues/data/cataloguedb.h"
#include "catalogues/data/itemimport.h"
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// Loads income or expense items from the first sheet of a workbook. Accepted
// once an import stored its rows; the window that opened it shows them.
class TFormItemImport : public QDialog {
    Q_OBJECT
public:
    explicit TFormItemImport(ItemKind kind, QWidget* parent = nullptr);
    QPushButton* BitBtn1 = nullptr; // import
    QLabel* Label2 = nullptr;       // opens the template folder
    QProgressBar* pg1 = nullptr;

    // Reads and imports the file; true when it was read and imported (the
    // closing message says how many rows were stored and skipped).
    bool importFile(const QString& path);
    // What the last import that went through stored and skipped.
    const ImportCount& imported() const { return m_imported; }

private:
    void chooseFile();
    void openTemplates();
    ItemKind m_kind;
    ImportCount m_imported;
};
