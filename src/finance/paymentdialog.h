#pragma once
#include "finance/data/payments.h"
#include <QDialog>
#include <QSqlDatabase>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The payment dialog: stores one payment per "保存" and stays open, reset
// for the next one, until "返回". Payments are never modified here.
class TFormPaymentDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFormPaymentDialog(const QSqlDatabase& db, QWidget* parent = nullptr);

    // Ready for a new payment: the next number shown, fields emptied, today's
    // date, the payment methods offered anew. Throws DbError.
    void resetFields();
    // The fields as the save takes them. Throws ConversionError for an
    // amount that does not convert, once the fields before it are filled.
    PaymentForm form() const;

    QLineEdit* numberEdit;      // edjh, hidden: the number the next payment is likely to get
    QLineEdit* remarkEdit;      // Edit1 备注
    QPushButton* phraseButton;  // BitBtn4 选择
    QLineEdit* amountEdit;      // Edit2 付款金额
    QComboBox* methodBox;       // ComboBox5 结算方式
    QLineEdit* dateEdit;        // Edit3 日期
    QPushButton* dateButton;    // BitBtn3 >>>
    QLineEdit* partnerNoEdit;   // Edit4 合作公司编号
    QLineEdit* partnerNameEdit; // Edit5 公司名称
    QPushButton* partnerButton; // BitBtn5 >>>
    QPushButton* saveButton;    // BitBtn1 保存
    QPushButton* backButton;    // BitBtn2 返回

Q_SIGNALS:
    // A payment was stored: the list behind the dialog shows it.
    void stored(const QString& number);

private:
    void save();
    void pickPhrase();
    void pickPartner();

    QSqlDatabase m_db;
};

// The remark-phrase pick: chooses one learned phrase, searches by its
// beginning, and deletes phrases without asking.
class TFormPhrasePick : public QDialog {
    Q_OBJECT
public:
    using Query = std::function<std::vector<Phrase>()>;
    // rows: what the opener's query found; it runs again after a delete
    // until the dialog's own search replaces it.
    TFormPhrasePick(const QSqlDatabase& db, std::vector<Phrase> rows, Query query, QWidget* parent = nullptr);

    // The highlighted phrase; empty when the list is empty.
    QString chosen() const;
    int rowCount() const { return int(m_rows.size()); }

    QLineEdit* searchEdit;       // Edit1
    QPushButton* searchButton;   // spSkinButton1 查询
    QPushButton* chooseButton;   // BitBtn1 选择
    QPushButton* backButton;     // BitBtn2 返回
    QPushButton* deleteButton;   // BitBtn3 删除
    QTableView* grid;            // DBGrid1

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void search();
    void deleteCurrent();
    void chooseIfAny();
    void showRows();

    QSqlDatabase m_db;
    std::vector<Phrase> m_rows;
    Query m_query;
    QStandardItemModel* m_model;
};
