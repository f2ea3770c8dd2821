/*
 * Drives the catalogue windows and dialogs through their buttons with a fake user interface that
 * records messages and answers modal dialogs. The tests check how add dialogs stay open and keep
 * the list behind them current, how modify dialogs refuse bad input while keeping the edits, where
 * the grid stands after each store, how typed amounts are rounded or refused, how deletes ask
 * first, how partner numbers are proposed, and how the lead-days window checks and saves its
 * value.
 */
#include "testclock.h"
#include "catalogues/cataloguedialogs.h"
#include "catalogues/cataloguelist.h"
#include "platform/base/clock.h"
#include "data/db.h"
#include "data/datamodule.h"
#include "fakeui.h"
#include "data/settings.h"
#include "platform/listgrid.h"
#include "testdb.h"
#include "catalogues/leaddayswindow.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {
// Collects one field from every row of the grid's model, top to bottom.
QStringList column(ListGrid* g, const QString& field)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->model().value(r, field).toString();
    return out;
}

// Clicks the centre of the row's first cell through the view's viewport, so selection goes through
// the same mouse path a user takes.
void clickRow(ListGrid* g, int row)
{
    QTableView* v = g->view();
    const QRect rect = v->visualRect(v->model()->index(row, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rect.center());
}
}

class TestCatalogueWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addDialogStaysOpenAndRefreshesList()
    {
        // Each window test runs on its own SQLite database.
        TestApp app(TestDb::Backend::Sqlite);
        // While alive, the fake collects every message shown and runs onModal in place of a modal
        // dialog's loop.
        FakeUi fake;
        app.connect();
        TFormCatalogueList list(Catalogue::IncomeItems);
        list.show();
        QCOMPARE(list.grid()->rowCount(), 0);
        bool stayedOpen = false;
        int rowsBehind = -1;
        // The dialog's result is whatever this lambda returns.
        fake.onModal = [&](QDialog* d) {
            auto* add = static_cast<TFormItemDialog*>(d);
            add->nameEdit->setText(QStringLiteral("婚车"));
            add->okButton->click();
            // After a successful add the dialog stays open with its name and price fields emptied
            // for the next entry.
            stayedOpen = add->isVisible() && add->nameEdit->text().isEmpty() && add->priceEdit->text().isEmpty();
            rowsBehind = list.grid()->rowCount(); // the list behind already shows it
            // The same name again is refused as a duplicate, then an empty name is refused, giving
            // the two messages checked below.
            add->nameEdit->setText(QStringLiteral("婚车"));
            add->okButton->click();
            add->nameEdit->clear();
            add->okButton->click();
            return int(QDialog::Rejected);
        };
        list.addButton->click();
        QVERIFY(stayedOpen);
        QCOMPARE(rowsBehind, 1);
        QCOMPARE(fake.texts(), (QStringList{QStringLiteral("存在相同记录！"), QStringLiteral("项目名称不能为空！")}));
        // The price was left empty and shows as "0".
        QCOMPARE(column(list.grid(), QStringLiteral("dj")), QStringList{QStringLiteral("0")});
    }

    void modifyKeepsEditsOnRefusalAndRelocates()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        const QSqlDatabase db = app.data().business();
        for (const char* n : {"鲜花", "婚车", "灯光", "摄像"})
            addItem(db, ItemKind::Expense, {QString::fromUtf8(n), *Money::fromText(u"100"), {}});
        TFormCatalogueList list(Catalogue::ExpenseItems);
        list.show();
        QCOMPARE(column(list.grid(), QStringLiteral("zcmc")),
                 (QStringList{QStringLiteral("灯光"), QStringLiteral("婚车"), QStringLiteral("摄像"), QStringLiteral("鲜花")}));
        clickRow(list.grid(), 0); // 灯光
        // The row click sets the current key the modify dialog opens on.
        const qint64 iid = programValues().CurrentIid;
        QVERIFY(iid > 0);
        QStringList refusals, filled;
        fake.onModal = [&](QDialog* d) {
            auto* dlg = static_cast<TFormItemDialog*>(d);
            filled << dlg->nameEdit->text() << dlg->priceEdit->text();
            dlg->nameEdit->setText(QStringLiteral("追光灯"));
            // A comma is not taken as a decimal point, so this store is refused.
            dlg->priceEdit->setText(QStringLiteral("1,5"));
            dlg->okButton->click(); // refused: the dialog keeps the edits
            refusals << fake.lastText();
            // Stops early if the refusal closed the dialog or lost the edit, so the checks below
            // fail on what was recorded instead of the later clicks running on a closed dialog.
            if (dlg->result() == QDialog::Accepted || dlg->nameEdit->text() != QStringLiteral("追光灯"))
                return int(QDialog::Rejected);
            dlg->nameEdit->clear();
            dlg->okButton->click();
            refusals << fake.lastText();
            dlg->nameEdit->setText(QStringLiteral("追光灯"));
            dlg->priceEdit->setText(QStringLiteral("150"));
            dlg->okButton->click();
            // The accepted result reaches the list, which then reloads.
            return dlg->result();
        };
        list.modifyButton->click();
        // The dialog opened on the clicked row's name and price.
        QCOMPARE(filled, (QStringList{QStringLiteral("灯光"), QStringLiteral("100")}));
        QCOMPARE(refusals, (QStringList{QStringLiteral("单价 '1,5' 不是有效的数值."), QStringLiteral("项目名称不能为空！")}));
        // The new name sorts last; the grid stands on it.
        QCOMPARE(list.grid()->currentValue(QStringLiteral("zcmc")).toString(), QStringLiteral("追光灯"));
        QCOMPARE(list.grid()->currentIid(), iid);
        // The row is found again by its key after the reload, so the grid follows the row to its
        // new position.
        QCOMPARE(list.grid()->currentRow(), 3);
    }

    // The add dialog announces the key of each stored row; the list behind it
    // stands on that row, or on its last row where the documents say so.
    void addDialogAnnouncesStoredRowAndListStandsOnIt()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        const QSqlDatabase db = app.data().business();
        for (const char* n : {"灯光", "鲜花"})
            addItem(db, ItemKind::Income, {QString::fromUtf8(n), {}, {}});
        TFormCatalogueList items(Catalogue::IncomeItems);
        items.show();
        QList<qint64> announced;
        qint64 standing = -1;
        fake.onModal = [&](QDialog* d) {
            auto* add = qobject_cast<TFormItemDialog*>(d);
            connect(add, &TFormItemDialog::stored, [&](qint64 iid) { announced << iid; });
            // Adding the row in the middle of the sort order shows the grid moves to the stored
            // key, not to the first or last row.
            add->nameEdit->setText(QStringLiteral("婚车")); // sorts between the two
            add->okButton->click();
            // Read inside the dialog, so the list has already moved before the dialog closes.
            standing = items.grid()->currentIid();
            return int(QDialog::Rejected);
        };
        items.addButton->click();
        QCOMPARE(announced, QList<qint64>{scalar(db, QStringLiteral("select iid from h_srmcb where xmmc='婚车'")).toLongLong()});
        QCOMPARE(standing, announced.first());
        QCOMPARE(items.grid()->currentValue(QStringLiteral("xmmc")).toString(), QStringLiteral("婚车"));

        // A name list stands on its last row after each add.
        TFormCatalogueList methods(Catalogue::SettlementMethods);
        methods.show();
        QStringList lastRows;
        fake.onModal = [&](QDialog* d) {
            auto* add = qobject_cast<TFormNameDialog*>(d);
            connect(add, &TFormNameDialog::stored, [&](qint64 iid) { announced << iid; });
            for (const char* n : {"转账", "现金"}) {
                add->nameEdit->setText(QString::fromUtf8(n));
                add->okButton->click();
                // Records the current row number and its value after each add.
                lastRows << QString::number(methods.grid()->currentRow()) + methods.grid()->currentValue(QStringLiteral("jsfs")).toString();
            }
            return int(QDialog::Rejected);
        };
        methods.addButton->click();
        // The second add stores "现金", yet the list stands on row 1, its last row, which holds
        // "转账"; a name list goes to its last row, not to the row just stored.
        QCOMPARE(lastRows, (QStringList{QStringLiteral("0转账"), QStringLiteral("1转账")}));
        // One key from the item list and two from the name list.
        QCOMPARE(announced.size(), 3);
        QCOMPARE(announced.last(), scalar(db, QStringLiteral("select iid from h_jsfsb where jsfs='现金'")).toLongLong());
    }

    // A modify dialog needs no list: it opens on the record, stores through the
    // function it was given and hands out what was stored.
    void modifyDialogHandsOutEditedRecord()
    {
        FakeUi fake;
        QList<ItemRecord> offered;
        TFormItemDialog d(ItemKind::Income, {QStringLiteral("婚车"), *Money::fromText(u"800"), QStringLiteral("旧"), 42},
                          [&](const ItemRecord& r) {
                              offered << r;
                              return r.name.isEmpty() ? SaveResult::EmptyName : SaveResult::Saved;
                          });
        // The object name marks it as the modify form of the income dialog.
        QCOMPARE(d.objectName(), QStringLiteral("TFormxgsrxm"));
        QCOMPARE(d.nameEdit->text(), QStringLiteral("婚车"));
        QCOMPARE(d.priceEdit->text(), QStringLiteral("800"));
        d.nameEdit->clear();
        d.priceEdit->clear();
        d.okButton->click();
        // The save function's EmptyName result is shown as the message and the dialog stays open.
        QCOMPARE(fake.texts(), QStringList{QStringLiteral("项目名称不能为空！")});
        QCOMPARE(d.result(), int(QDialog::Rejected));
        d.nameEdit->setText(QStringLiteral("豪华婚车"));
        d.okButton->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const ItemRecord edited{QStringLiteral("豪华婚车"), {}, QStringLiteral("旧"), 42};
        // Both attempts carry the original notes and key 42; the cleared price field arrives as an
        // empty amount.
        QCOMPARE(offered, (QList<ItemRecord>{{QString(), {}, QStringLiteral("旧"), 42}, edited}));
        QCOMPARE(d.record(), edited);
    }

    // What the item and employee add dialogs make of a typed amount: rounded
    // on its typed digits to 4 decimals (a half to even), kept up to the
    // books' limit, refused past it or when no number; a nameless row is
    // refused for its name before anything is said about the amount.
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        // Rows that are refused store nothing, so the lookup finds no row.
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QString>("message"); // %1: the field's caption, %2: the empty-name message
        QTest::newRow("empty is 0") << "甲" << "" << "0" << "";
        // The digit before the half is 2, which is even, so the value rounds down to 1.0002.
        QTest::newRow("fifth decimal half, even below") << "甲" << "1.00025" << "1.0002" << "";
        // The digit before the half is 3, so rounding to even goes up to 1.0004.
        QTest::newRow("fifth decimal half, even above") << "甲" << "1.00035" << "1.0004" << "";
        QTest::newRow("largest kept") << "甲" << "99999999999.9999" << "99999999999.9999" << "";
        QTest::newRow("most negative kept") << "甲" << "-99999999999.9999" << "-99999999999.9999" << "";
        // 1e11 is 100000000000, which reaches the limit rather than staying under it.
        QTest::newRow("limit refused") << "甲" << "1e11" << "" << "%1 '1e11' 超出范围（绝对值必须小于 1000 亿）.";
        // Rounding to four decimals gives 100000000000, so the value is refused even though the
        // typed text is under the limit.
        QTest::newRow("rounds up to the limit") << "甲" << "99999999999.99995" << ""
                                                << "%1 '99999999999.99995' 超出范围（绝对值必须小于 1000 亿）.";
        QTest::newRow("no number") << "甲" << "3千" << "" << "%1 '3千' 不是有效的数值.";
        // An empty name with a bad amount shows only the empty-name message.
        QTest::newRow("name first") << "" << "3千" << "" << "%2";
    }
    void typedAmounts()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        const QSqlDatabase db = app.data().business();
        // Fills the row's message with the caption and empty-name text of the dialog under test.
        const auto said = [&](const QString& caption, const QString& emptyName) {
            return QString(message).replace(QStringLiteral("%1"), caption).replace(QStringLiteral("%2"), emptyName);
        };
        // An empty string when no row was stored, otherwise the stored amount as money text.
        const auto storedAmount = [&](const char* sql) {
            const QVariant v = scalar(db, QString::fromUtf8(sql), {{":n", name}});
            return v.isValid() ? Db::toMoney(v).text() : QString();
        };

        // Built without a list or save function, so the store goes straight to the database.
        TFormItemDialog item(ItemKind::Income);
        item.nameEdit->setText(name);
        item.priceEdit->setText(typed);
        item.okButton->click();
        QCOMPARE(storedAmount("select dj from h_srmcb where xmmc= :n"), stored);
        QCOMPARE(fake.lastText(), said(QStringLiteral("单价"), QStringLiteral("项目名称不能为空！")));

        fake.clear();
        // The employee dialog applies the same amount rules to the salary with its own caption and
        // empty-name message.
        TFormEmployeeDialog employee;
        employee.nameEdit->setText(name);
        employee.salaryEdit->setText(typed);
        employee.okButton->click();
        QCOMPARE(storedAmount("select jbgz from h_ygb where xm= :n"), stored);
        QCOMPARE(fake.lastText(), said(QStringLiteral("基本工资"), QStringLiteral("姓名不能为空！")));
    }

    void deleteAsksFirst()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        const QSqlDatabase db = app.data().business();
        execSql(db, QStringLiteral("insert into h_jsfsb(jsfs) values('现金')"));
        execSql(db, QStringLiteral("insert into h_jsfsb(jsfs) values('转账')"));
        TFormCatalogueList list(Catalogue::SettlementMethods);
        list.show();
        // A null pointer: name lists build no modify button.
        QVERIFY(!list.modifyButton); // name lists have no modify
        // Row 1 is the row that the final check shows is gone.
        list.grid()->setCurrent(1);
        // The first answer is No, so nothing is deleted.
        fake.answers = {false};
        list.deleteButton->click();
        QCOMPARE(fake.asked, QStringList{QStringLiteral("询问|您确定要删除此条记录吗？")});
        QCOMPARE(fake.askedDefaults, std::vector{UiServices::Default::No}); // Enter keeps the data
        QCOMPARE(list.grid()->rowCount(), 2);
        fake.answers = {true};
        list.deleteButton->click();
        // After Yes only the other row remains.
        QCOMPARE(column(list.grid(), QStringLiteral("jsfs")), QStringList{QStringLiteral("现金")});
    }

    void partnerNumbers()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        // The clock and operator are fixed so the proposed numbers below are the same on every
        // run.
        ScopedClock clock(QDateTime(QDate(2024, 5, 7), QTime(10, 0)));
        app.connect();
        programValues().OperatorId = QStringLiteral("01");
        TFormCatalogueList list(Catalogue::Partners);
        list.show();
        QStringList seen;
        bool autoNumberOffInModify = false;
        fake.onModal = [&](QDialog* d) {
            auto* p = static_cast<TFormPartnerDialog*>(d);
            // The modify dialog is told apart by its object name and only checked for the disabled
            // button.
            if (p->objectName() == QLatin1String("TFormxghzgs")) {
                autoNumberOffInModify = !p->autoNumberButton->isEnabled();
                return int(QDialog::Rejected);
            }
            // The add dialog opens with a number already filled in.
            seen << p->numberEdit->text();
            p->nameEdit->setText(QStringLiteral("阳光花艺"));
            p->okButton->click();
            // After the store the grid holds the new row and the number field is left empty; a new
            // number is proposed only when the button asks.
            seen << QString::number(list.grid()->rowCount()) << p->numberEdit->text(); // no new proposal until asked
            p->nameEdit->setText(QStringLiteral("星光摄影"));
            // The empty number is refused.
            p->okButton->click();
            p->numberEdit->setText(QStringLiteral("G240507010001"));
            // The first number is already stored, so this is refused as a duplicate.
            p->okButton->click();
            // Asking again proposes the next number, which differs from the stored one only in its
            // last digit.
            p->autoNumberButton->click();
            seen << p->numberEdit->text();
            p->okButton->click();
            return int(QDialog::Rejected);
        };
        list.addButton->click();
        QCOMPARE(seen, (QStringList{QStringLiteral("G240507010001"), QStringLiteral("1"), QString(), QStringLiteral("G240507010002")}));
        QCOMPARE(fake.texts(), (QStringList{QStringLiteral("合作公司编号不能为空！"), QStringLiteral("存在相同记录！")}));
        QCOMPARE(column(list.grid(), QStringLiteral("gsbh")),
                 (QStringList{QStringLiteral("G240507010001"), QStringLiteral("G240507010002")}));
        list.modifyButton->click();
        // A stored partner's number cannot be replaced by a proposal.
        QVERIFY(autoNumberOffInModify);
    }

    void leadDays()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        TFormLeadDays w;
        w.show();
        // With nothing saved yet the window shows 3, the value the saved setting also holds below.
        QCOMPARE(w.daysEdit->text(), QStringLiteral("3"));
        w.daysEdit->setText(QStringLiteral("1.5"));
        // A fraction is refused, the field keeps what was typed and the setting is unchanged.
        w.saveButton->click();
        QCOMPARE(fake.lastText(), QStringLiteral("提前天数必须为整数！"));
        QCOMPARE(w.daysEdit->text(), QStringLiteral("1.5"));
        QCOMPARE(app.settings().value(QStringLiteral("ss_tqts")), QStringLiteral("3"));
        w.daysEdit->clear();
        // Saving an empty field puts 3 back into the field.
        w.saveButton->click();
        QCOMPARE(w.daysEdit->text(), QStringLiteral("3"));
        w.daysEdit->setText(QStringLiteral("-2"));
        // A negative whole number is accepted and saved as typed.
        w.saveButton->click();
        QCOMPARE(fake.lastText(), QStringLiteral("保存成功！"));
        QCOMPARE(app.settings().value(QStringLiteral("ss_tqts")), QStringLiteral("-2"));
        // Only typed keys of the amount set reach the field.
        w.daysEdit->clear();
        // The letter and the space are dropped as they are typed, leaving only the digit.
        QTest::keyClicks(w.daysEdit, QStringLiteral("7a d"));
        QCOMPARE(w.daysEdit->text(), QStringLiteral("7"));
    }
};

QTEST_MAIN(TestCatalogueWindows)
#include "tst_cataloguewindows.moc"
