#pragma once
#include "orders/data/orderdb.h"
#include "orders/data/orderheadertexts.h"
#include <QDialog>
#include <QSize>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ListGrid;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;

enum class OrderEditorKind { NewOrder, ModifyOrder, WithExpenses };

// Shows the editor of its kind modally and returns when it has closed. The
// modify editors load the stored header of documentNo; the new-order editor draws
// its own number and ignores documentNo.
void runOrderEditor(OrderEditorKind kind, const QString& documentNo, QWidget* parent);

// What imports an order's lines from a workbook into the editor given, for
// the header fields as the editor shows them; none leaves the import items
// disabled.
using OrderLineImport = std::function<bool(LineKind, const OrderHeaderTexts&, QWidget* editor)>;

// One page of line grid, its buttons and its popup menu.
struct LinePageDescription {
    LineKind kind;
    QString title;
    const char* tabName;
    const char* gridName;
    const char* addName;
    const char* modifyName;
    const char* removeName;
    const char* exportName;
    // The header's columns required before a line is added or modified.
    std::vector<const char*> checks{};
    // A click on a row stores its iid as the program's CurrentIid.
    bool recordsClicks = false;
    // Popup menu of the grid; a null name leaves the item (or the menu) out.
    const char* popupName = nullptr;
    const char* importName = nullptr;
    const char* deleteAllName = nullptr;
    // The import's progress bar sits on this page.
    bool progress = false;
};

// How the header reaches the database.
enum class HeaderSave {
    InsertOnSave,              // "保存订单" inserts it; closing asks while it is not stored
    UpdateOnClose,             // every close updates it, state and expense total untouched
    UpdateWithExpensesOnClose, // every close updates it with state and expense total
};

// What sets one order editor apart; the three editors are one window told by these.
struct OrderEditorDescription {
    OrderEditorKind kind;
    const char* className;
    QString caption;
    QSize size;
    std::vector<LinePageDescription> pages; // tab order
    LineWrite lineWrite;                    // the header copies a modified line takes
    HeaderSave save;
    std::vector<const char*> saveChecks{};  // before "保存订单" stores
    QStringList readOnly{};                 // header fields shown but not typed into
    QStringList keyFiltered{};              // amount fields with the numeric key filter
    bool registrationDateButton = true;
    bool expenseTotalAndState = false;      // "支出总额" and "订单状态"
};

const OrderEditorDescription& orderEditorDescription(OrderEditorKind kind);

// The order editor: header fields, line grids, totals. TFormxzdd (new
// order), TFormxgdd (modify order) or TFormxzddzc (order with expenses).
class TFormOrderEditor : public QDialog {
    Q_OBJECT
public:
    // The editor ready to show: a new order with its number drawn, or the
    // stored order documentNo loaded. None when that order is not stored (the user
    // has been told). Throws DbError.
    static std::unique_ptr<TFormOrderEditor> open(OrderEditorKind kind, const QSqlDatabase& db, const QString& documentNo,
                                                  QWidget* parent = nullptr);

    TFormOrderEditor(OrderEditorKind kind, const QSqlDatabase& db, QWidget* parent = nullptr);

    const OrderEditorDescription& description() const { return m_d; }
    QString orderNo() const;
    OrderHeaderTexts headerTexts() const;

    // Reads the workbook lines of a kind into the order (the workbook import
    // by default, with its own required-field checks and date conversion);
    // true when the lines may have changed.
    OrderLineImport importLines;

    struct LinePage {
        LineKind kind;
        const LinePageDescription* description = nullptr;
        QWidget* tab = nullptr;
        ListGrid* grid = nullptr;
        QPushButton* addButton = nullptr;
        QPushButton* modifyButton = nullptr;
        QPushButton* removeButton = nullptr;
        QPushButton* exportButton = nullptr;
        QMenu* popup = nullptr;
        QAction* importAction = nullptr;
        QAction* deleteAllAction = nullptr;
        QProgressBar* progress = nullptr;
    };
    LinePage& page(LineKind kind);

    QLineEdit* keyEdit;               // edjh, hidden
    QLineEdit* registrationDateEdit;  // Edit1
    QPushButton* registrationDateButton = nullptr; // BitBtn11
    QLineEdit* orderNoEdit;           // Edit2
    QComboBox* categoryBox;           // ComboBox1
    QLineEdit* customer1Edit;         // Edit3
    QLineEdit* phone1Edit;            // Edit4
    QLineEdit* address1Edit;          // Edit5
    QLineEdit* customer2Edit;         // Edit6
    QLineEdit* phone2Edit;            // Edit7
    QLineEdit* address2Edit;          // Edit8
    QLineEdit* serviceDateEdit;       // Edit9
    QPushButton* serviceDateButton;   // BitBtn12
    QComboBox* employeeBox;           // ComboBox2
    QLineEdit* venueEdit;             // Edit10
    QLineEdit* incomeTotalEdit;       // Edit11
    QLineEdit* songFeeEdit;           // Edit12
    QLineEdit* discountEdit;          // Edit13
    QLineEdit* orderTotalEdit;        // Edit14
    QLineEdit* receivedEdit;          // Edit15
    QLineEdit* outstandingEdit;       // Edit16
    QLineEdit* remarkEdit;            // Edit17
    QLineEdit* expenseTotalEdit = nullptr; // Edit18
    QComboBox* stateBox = nullptr;    // ComboBox3
    QPushButton* saveButton;          // BitBtn1
    QPushButton* backButton;          // BitBtn2
    QTabWidget* pages;                // pg1

    // The reset: a new order draws its number and empties its fields; a
    // modify editor empties its fields for load().
    void reset();
    void load(const OpenedOrder& opened);
    // The totals rule on the amount fields.
    void recomputeTotals();

    // The closing checks and writes of the editor's kind; true when it may
    // close. Throws DbError and ConversionError.
    bool prepareClose(bool byReturn);

Q_SIGNALS:
    // The header of documentNo was written (inserted or updated).
    void headerStored(const QString& documentNo);

public Q_SLOTS:
    // The caption's close button and Escape.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildHeader();
    void buildPage(const LinePageDescription& pd);
    QWidget* headerWidget(const char* column) const;
    QLineEdit* lineEdit(const char* column) const;
    QComboBox* comboBox(const char* column) const;
    bool requiredFilled(const std::vector<const char*>& columns);
    void closeBy(bool byReturn);
    void saveClick();
    void returnClick();
    void saveNewOrder();
    void storeHeader();
    void setAmountsOnEmpty();
    void runTotals(bool fillEmptyExpense);
    QLineEdit* totalField(LineKind kind) const;
    void takeLineSum(LineKind kind);
    void loadLines(LineKind kind);
    QVariantMap currentLine(LineKind kind);
    void addLine(LineKind kind);
    void modifyLine(LineKind kind);
    void removeLine(LineKind kind);
    void removeAllLines(LineKind kind);
    void exportLines(LineKind kind);
    void importClick(LineKind kind);
    void refreshImportItems();

    const OrderEditorDescription& m_d;
    QSqlDatabase m_db;
    std::vector<LinePage> m_pages;
    // "返回" was pressed in this editor since its last "保存订单": closing asks
    // nothing while the order has no lines.
    bool m_returnPressed = false;
    // A modify editor: the fields as opened, and where the received and
    // expense totals come from. A total whose field no longer shows what the
    // program last wrote into it was typed over.
    OrderHeader m_opened;
    // The widget of each entry of orderHeaderFields(); null where this
    // editor has none (expense total and state outside the one with expenses).
    std::vector<QWidget*> m_headerWidgets;
    // The ">>>" of each entry where this editor has one.
    std::vector<QPushButton*> m_dateButtons;
    TotalSource m_receivedSource = TotalSource::Lines;
    TotalSource m_expenseSource = TotalSource::Lines;
    QString m_receivedWritten;
    QString m_expenseWritten;
    // The user was told that the order is no longer stored.
    bool m_orderGone = false;
    EditedOrder edited() const;
    // The header the fields show, the amounts read at their fields. With
    // no base, as a save stores it: ConversionError names the first field
    // in the table's order that does not convert. With one, a field that
    // does not convert keeps base's value.
    OrderHeader headerShown(const OrderHeader* base = nullptr) const;
};
