#pragma once
#include "catalogues/data/picksearch.h"
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// One catalogue pick dialog, told by what it lists and how it searches.
struct PickColumn {
    QString field;
    QString title;
    bool number = false; // shown as an amount text
};

struct PickDescription {
    QString className;   // the dialog's object name
    QString caption;
    QString searchLabel;
    PickSearch search;
    std::vector<PickColumn> columns;
    bool rowNumbers = true;
    bool focusGrid = true; // else the focus starts on "确定"
};

namespace Picks {
const PickDescription& incomeItem();  // h_srmcb
const PickDescription& partner();     // h_hzgsmcb
const PickDescription& expenseItem(); // h_zcmcb
}

class TPickDialog : public QDialog {
    Q_OBJECT
public:
    TPickDialog(const PickDescription& d, const QSqlDatabase& db, std::vector<QVariantMap> rows,
                QWidget* parent = nullptr);

    // The highlighted row; empty when the list is empty.
    QVariantMap chosen() const;
    int rowCount() const { return int(m_rows.size()); }

    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* searchButton;
    QLineEdit* searchEdit;
    QTableView* grid;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void search();
    void showRows();
    // Numbers and names whole where the grid has room; the dialog widens
    // for them, within the screen, when it is shown.
    void fitColumns();
    QList<int> wantedWidths() const;

    const PickDescription& m_d;
    QSqlDatabase m_db;
    std::vector<QVariantMap> m_rows;
    QStandardItemModel* m_model;
};

// Where a chosen row's column goes; a number column is written as an amount text.
struct PickFill {
    QString column;
    QLineEdit* target;
    bool number = false;
};

// The opener's side: searches with the text of its field; no row opens no
// dialog and changes nothing. On a choice the fills are copied; true then.
// A failed search throws DbError (the opener's guard shows it).
bool pickInto(QWidget* opener, const QSqlDatabase& db, const PickDescription& d, const QString& text,
              const std::vector<PickFill>& fills);
