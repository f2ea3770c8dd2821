#pragma once
#include "orders/data/orderdb.h"
#include "orders/data/orderlineamounts.h"
#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLineEdit;
class QPushButton;

// The order editors' line dialogs. A new-line dialog stores each line itself
// and stays open for the next one until "返回"; a modify dialog only hands
// its fields back (accepted) and the editor writes them. The order's header
// comes in as one value, as the editor shows it.

// Income lines: new (TFormxzsrmx) or modify (TFormxgsrmx).
class TFormIncomeLine : public QDialog {
    Q_OBJECT
public:
    TFormIncomeLine(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent = nullptr);
    void reset();
    // Fills the fields as stored: the amount shown is the stored one.
    void setLine(const IncomeLine& line);
    // The fields as a line (iid 0); throws ConversionError.
    IncomeLine line() const;

    QLineEdit* itemEdit;     // Edit1
    QLineEdit* quantityEdit; // Edit2
    QLineEdit* priceEdit;    // Edit3
    QLineEdit* amountEdit;   // Edit4
    QLineEdit* remarkEdit;   // Edit5
    QPushButton* pickButton = nullptr; // BitBtn3, new dialog only
    QPushButton* okButton;   // BitBtn1
    QPushButton* backButton; // BitBtn2

Q_SIGNALS:
    // A new line was stored: the editor re-reads its lines.
    void lineStored();

private:
    void store();
    void pickItem();
    bool m_modify;
    QSqlDatabase m_db;
    OrderHeader m_header;
};

// Receipt lines: new (TFormxzskmx) or modify (TFormxgskmx).
class TFormReceiptLine : public QDialog {
    Q_OBJECT
public:
    TFormReceiptLine(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent = nullptr);
    void reset(); // throws DbError
    void setLine(const ReceiptLine& line);
    ReceiptLine line() const; // throws ConversionError

    QComboBox* itemBox;      // ComboBox3
    QLineEdit* amountEdit;   // Edit4
    QComboBox* methodBox;    // ComboBox4
    QLineEdit* remarkEdit;   // Edit5
    QLineEdit* dateEdit;     // Edit2
    QPushButton* dateButton; // BitBtn3
    QPushButton* okButton;   // BitBtn1
    QPushButton* backButton; // BitBtn2

Q_SIGNALS:
    void lineStored();

private:
    void store();
    bool m_modify;
    QSqlDatabase m_db;
    OrderHeader m_header;
};

// Expense lines: new (TFormxzddzc2) or modify (TFormxgddzc).
class TFormExpenseLine : public QDialog {
    Q_OBJECT
public:
    TFormExpenseLine(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent = nullptr);
    void reset(); // throws DbError
    void setLine(const ExpenseLine& line);
    ExpenseLine line() const; // throws ConversionError

    QLineEdit* companyNoEdit;  // Edit8
    QPushButton* companyButton; // BitBtn4
    QLineEdit* companyEdit;    // Edit6
    QLineEdit* itemEdit;       // Edit1
    QPushButton* itemButton;   // BitBtn5
    QLineEdit* quantityEdit;   // Edit2
    QLineEdit* priceEdit;      // Edit3
    QLineEdit* amountEdit;     // Edit4
    QLineEdit* remarkEdit;     // Edit5
    QComboBox* methodBox;      // ComboBox1, shown in the modify dialog
    QPushButton* okButton;     // BitBtn1
    QPushButton* backButton;   // BitBtn2

Q_SIGNALS:
    void lineStored();

private:
    void store();
    bool m_modify;
    QSqlDatabase m_db;
    OrderHeader m_header;
};
