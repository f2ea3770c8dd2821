#pragma once
#include "orders/data/orderdb.h"
#include "orders/data/orderlineamounts.h"
#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

// The order editors' line dialogs. A new-line dialog stores each line itself
// and stays open for the next one until "返回"; a modify dialog only hands
// its fields back (accepted) and the editor writes them. The order's header
// comes in as one value, as the editor shows it.

// What the three line dialogs share: the order they write under, the
// save/return buttons, and what "保存" does in each mode.
class OrderLineDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* okButton = nullptr;   // BitBtn1
    QPushButton* backButton = nullptr; // BitBtn2

Q_SIGNALS:
    // A new line was stored: the editor re-reads its lines.
    void lineStored();

protected:
    OrderLineDialog(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent);
    // The buttons under the form: a modify dialog hands its fields back, a
    // new-line dialog stores the line and starts the next one.
    void finishForm(QFormLayout* form, const QString& okText);
    virtual void reset() = 0;
    // Writes the fields as a new line; false when a required field is empty
    // (the user was told).
    virtual bool storeNew() = 0;

    bool m_modify;
    QSqlDatabase m_db;
    OrderHeader m_header;

private:
    void store();
};

// Income lines: new (TFormxzsrmx) or modify (TFormxgsrmx).
class TFormIncomeLine : public OrderLineDialog {
    Q_OBJECT
public:
    TFormIncomeLine(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent = nullptr);
    void reset() override;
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

private:
    bool storeNew() override;
    void pickItem();
};

// Receipt lines: new (TFormxzskmx) or modify (TFormxgskmx).
class TFormReceiptLine : public OrderLineDialog {
    Q_OBJECT
public:
    TFormReceiptLine(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent = nullptr);
    void reset() override; // throws DbError
    void setLine(const ReceiptLine& line);
    ReceiptLine line() const; // throws ConversionError

    QComboBox* itemBox;      // ComboBox3
    QLineEdit* amountEdit;   // Edit4
    QComboBox* methodBox;    // ComboBox4
    QLineEdit* remarkEdit;   // Edit5
    QLineEdit* dateEdit;     // Edit2
    QPushButton* dateButton; // BitBtn3

private:
    bool storeNew() override;
};

// Expense lines: new (TFormxzddzc2) or modify (TFormxgddzc).
class TFormExpenseLine : public OrderLineDialog {
    Q_OBJECT
public:
    TFormExpenseLine(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent = nullptr);
    void reset() override; // throws DbError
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

private:
    bool storeNew() override;
};
