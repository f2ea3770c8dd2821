/*
 * Tests the catalogue pick dialog through pickInto. Each test starts a TestApp on SQLite, calls
 * app.connect() before filling the catalogue tables, and sets a FakeUi onModal hook before calling
 * pickInto. The hook receives the TPickDialog in place of a modal run, drives its grid, search
 * field and buttons, and returns the dialog's result code. pickInto then copies the chosen row's
 * fields into the line edits bound to each field name. The tests check what the grid listed, which
 * widget got the focus, and what the edits hold afterwards.
 */
#include "data/datamodule.h"
#include "data/db.h"
#include "fakeui.h"
#include "orders/pickdialog.h"
#include "platform/gridfit.h"
#include "testdb.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {
// The partners go in out of number order (G02 before G01) so that ordering by number shows. X9's
// name holds "01" while its number does not, so the "01" search can only find it through the name.
void fillCatalogues(const QSqlDatabase& db)
{
    // The prices include 300.5 so that a fractional price must come through as text unchanged, as
    // the income item case expects.
    for (const char* sql : {"insert into h_srmcb(xmmc,pyzjh,dj) values('婚车','hc',800)",
                            "insert into h_srmcb(xmmc,pyzjh,dj) values('鲜花','xh',300.5)",
                            "insert into h_zcmcb(zcmc,pyzjh,dj) values('灯光','dg',500)",
                            "insert into h_zcmcb(zcmc,pyzjh,dj) values('场地','cd',900)",
                            "insert into h_hzgsmcb(gsbh,hzgsmc,pyzjh) values('G02','阳光花艺','yghy')",
                            "insert into h_hzgsmcb(gsbh,hzgsmc,pyzjh) values('G01','星光摄影','xgsy')",
                            "insert into h_hzgsmcb(gsbh,hzgsmc,pyzjh) values('X9','光01工作室','gzs')"})
        execSql(db, QString::fromUtf8(sql));
}
}

class TestPickDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // picker 0, 1 and 2 select the income item, partner and expense item descriptions, as mapped
    // in each test. row is the index, within the rows the search lists, that the hook highlights
    // before pressing Enter.
    void pickerFillsItsFields_data()
    {
        QTest::addColumn<int>("picker");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("listed"); // first shown column of every row
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Income item: name and price; empty text lists every item in order.
        QTest::newRow("income item") << 0 << QString() << 1 << QStringList{"婚车", "鲜花"} << "鲜花" << "300.5";
        // Partner: number or name contains the text, ordered by number.
        QTest::newRow("partner") << 1 << "01" << 1 << QStringList{"G01", "X9"} << "X9" << "光01工作室";
        // Of the expense items only 灯光 contains 光, so one row is listed and row 0 is the one
        // chosen.
        QTest::newRow("expense item") << 2 << "光" << 0 << QStringList{"灯光"} << "灯光" << "500";
    }
    void pickerFillsItsFields()
    {
        QFETCH(int, picker);
        QFETCH(QString, typed);
        QFETCH(int, row);
        QFETCH(QStringList, listed);
        QFETCH(QString, first);
        QFETCH(QString, second);
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        fillCatalogues(dbhouse().business());
        const PickDescription& d = picker == 0 ? Picks::incomeItem() : picker == 1 ? Picks::partner() : Picks::expenseItem();
        // The edits get a parent widget, and that widget is passed as the dialog's opener, so the
        // dialog opens on behalf of a real window.
        QWidget opener;
        QLineEdit a(&opener), b(&opener);
        a.setText(typed);
        QStringList shown;
        QString numbers;
        fake.onModal = [&](QDialog* dlg) {
            auto* p = static_cast<TPickDialog*>(dlg);
            const QAbstractItemModel* m = p->grid->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                shown << m->index(r, 1).data().toString();
                numbers += m->index(r, 0).data().toString();
            }
            p->grid->selectRow(row);
            // Enter in the grid chooses the highlighted row.
            QTest::keyClick(p->grid, Qt::Key_Return);
            // The result set by the Enter key press is handed back as the modal result, so
            // pickInto sees the dialog as accepted only if Enter accepted it.
            return p->result();
        };
        // The third binding element is set where the second field is a price (dj).
        // ownSearchCancelAndDoubleClick shows a flagged price edit getting "0" when the chosen
        // value is empty.
        const bool numberColumn = picker != 1;
        // typed is both the opener's text and the search that fills the grid before the hook runs.
        QVERIFY(pickInto(&opener, dbhouse().business(), d, typed,
                         {{d.columns[0].field, &a}, {d.columns[1].field, &b, numberColumn}}));
        QCOMPARE(shown, listed);
        // With row numbers, column 0 must read 1, 2, … for each listed row. For example, two
        // listed income items give "12". Without row numbers, every column 0 text must be empty.
        QCOMPARE(numbers, d.rowNumbers ? QStringLiteral("123456789").left(listed.size()) : QString());
        QCOMPARE(a.text(), first);
        QCOMPARE(b.text(), second);
    }

    // Where each dialog puts the focus, Enter chooses the highlighted row;
    // Enter in the search field does not close the dialog.
    void enterChoosesWhereTheFocusStarts_data()
    {
        QTest::addColumn<int>("picker");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("income item") << 0 << "BitBtn1" << "婚车";
        QTest::newRow("partner") << 1 << "DBGrid1" << "G01";
        QTest::newRow("expense item") << 2 << "DBGrid1" << "场地";
    }
    // The dialog is shown and activated for real, because the focus widget is only settled in an
    // active window. If activation fails, the hook rejects and the QVERIFY on pickInto fails.
    void enterChoosesWhereTheFocusStarts()
    {
        QFETCH(int, picker);
        QFETCH(QString, focus);
        QFETCH(QString, chosen);
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        fillCatalogues(dbhouse().business());
        const PickDescription& d = picker == 0 ? Picks::incomeItem() : picker == 1 ? Picks::partner() : Picks::expenseItem();
        QLineEdit a;
        QString focused;
        bool closedBySearchEnter = true;
        fake.onModal = [&](QDialog* dlg) {
            auto* p = static_cast<TPickDialog*>(dlg);
            p->show();
            if (!QTest::qWaitForWindowActive(p))
                return int(QDialog::Rejected);
            // The object name of the first focused widget is recorded: a button for income items
            // and the grid for the others, as the data rows expect.
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            QWidget* start = QApplication::focusWidget();
            p->searchEdit->setFocus();
            // Enter is pressed in the search field first; the dialog must stay visible afterwards.
            QTest::keyClick(p->searchEdit, Qt::Key_Return);
            closedBySearchEnter = p->isHidden();
            // Focus goes back to the widget that had it at start, so the second Enter tests that
            // widget. If none had focus, the key goes to the dialog itself.
            if (start)
                start->setFocus();
            QTest::keyClick(start ? start : p, Qt::Key_Return);
            // A selection counts only when the Enter press hid the dialog. A still-visible dialog
            // is reported as rejected, so pickInto returns false and the test fails.
            return p->isHidden() ? p->result() : int(QDialog::Rejected);
        };
        // An empty search lists every row. The chosen value is the row highlighted on opening: for
        // expense items that is 场地, not the first-inserted 灯光.
        QVERIFY(pickInto(nullptr, dbhouse().business(), d, {}, {{d.columns[0].field, &a}}));
        QCOMPARE(focused, focus);
        QVERIFY(!closedBySearchEnter);
        QCOMPARE(a.text(), chosen);
    }

    void noRowOpensNothing_data()
    {
        QTest::addColumn<int>("picker");
        QTest::newRow("income item") << 0;
        QTest::newRow("partner") << 1;
        QTest::newRow("expense item") << 2;
    }
    // 无此项 matches no row in any catalogue, so pickInto must return false without calling the modal
    // hook. It must also record nothing in fake.shown and leave both edits as they were.
    void noRowOpensNothing()
    {
        QFETCH(int, picker);
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        fillCatalogues(dbhouse().business());
        const PickDescription& d = picker == 0 ? Picks::incomeItem() : picker == 1 ? Picks::partner() : Picks::expenseItem();
        QLineEdit a, b;
        a.setText(QStringLiteral("无此项"));
        b.setText(QStringLiteral("7"));
        bool opened = false;
        // The hook accepts if it is ever reached, so a false return can only come from the empty
        // search.
        fake.onModal = [&](QDialog*) { opened = true; return int(QDialog::Accepted); };
        QVERIFY(!pickInto(nullptr, dbhouse().business(), d, a.text(), {{d.columns[0].field, &a}, {d.columns[1].field, &b}}));
        QVERIFY(!opened);
        QVERIFY(fake.shown.empty());
        QCOMPARE(a.text(), QStringLiteral("无此项"));
        QCOMPARE(b.text(), QStringLiteral("7"));
    }

    void ownSearchCancelAndDoubleClick()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        fillCatalogues(dbhouse().business());
        QLineEdit no, name;
        // Cancel copies nothing.
        fake.onModal = [&](QDialog* dlg) { static_cast<TPickDialog*>(dlg)->cancelButton->click(); return dlg->result(); };
        QVERIFY(!pickInto(nullptr, dbhouse().business(), Picks::partner(), {}, {{"gsbh", &no}, {"hzgsmc", &name}}));
        QVERIFY(no.text().isEmpty());
        // A new search numbers from 1 again; a double click chooses.
        int count = -1;
        // The dialog's own search replaces the grid rows. Only 星光摄影 contains 星光, so exactly one
        // row remains, numbered from 1 again.
        fake.onModal = [&](QDialog* dlg) {
            auto* p = static_cast<TPickDialog*>(dlg);
            p->searchEdit->setText(QStringLiteral("星光"));
            p->searchButton->click();
            count = p->grid->model()->rowCount();
            // The dialog is shown so the grid has geometry and visualRect gives a real cell to
            // click. A single click comes before the double click, as a user's would.
            p->show();
            const QRect r = p->grid->visualRect(p->grid->model()->index(0, 1));
            QTest::mouseClick(p->grid->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(p->grid->viewport(), Qt::LeftButton, {}, r.center());
            return p->result();
        };
        QVERIFY(pickInto(nullptr, dbhouse().business(), Picks::partner(), {}, {{"gsbh", &no}, {"hzgsmc", &name}}));
        QCOMPARE(count, 1);
        QCOMPARE(no.text(), QStringLiteral("G01"));
        QCOMPARE(name.text(), QStringLiteral("星光摄影"));
        // An own search that finds nothing, then "确定": empty values, price "0".
        QLineEdit item, price;
        // The own search empties the grid, and 确定 still accepts. The opener's text 灯, which would
        // match 灯光, no longer counts.
        fake.onModal = [&](QDialog* dlg) {
            auto* p = static_cast<TPickDialog*>(dlg);
            p->searchEdit->setText(QStringLiteral("无此项"));
            p->searchButton->click();
            p->okButton->click();
            return p->result();
        };
        item.setText(QStringLiteral("灯"));
        QVERIFY(pickInto(nullptr, dbhouse().business(), Picks::expenseItem(), item.text(), {{"zcmc", &item}, {"dj", &price, true}}));
        QCOMPARE(item.text(), QString());
        // The flagged price edit gets "0" where the item edit gets an empty string.
        QCOMPARE(price.text(), QStringLiteral("0"));
    }

    // Long partner numbers and names show whole: the dialog opens wide
    // enough and each column as wide as its texts.
    void partnersShowWhole()
    {
        // Three partners with long numbers, names and phone texts are the only rows, so every
        // column's content is wider than a short default.
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        for (int i = 0; i < 3; ++i)
            execSql(dbhouse().business(), QStringLiteral("insert into h_hzgsmcb(gsbh,hzgsmc,lxr,lxdh,pyzjh) values(:n,:m,'张经理','021-64001234-8801','x')"),
                    {{":n", QStringLiteral("G26121701000%1").arg(i)}, {":m", QStringLiteral("上海金鹏婚庆礼仪服务有限公司第%1分公司").arg(i)}});
        QList<int> short_;
        fake.onModal = [&](QDialog* dlg) {
            auto* p = static_cast<TPickDialog*>(dlg);
            p->show();
            // Column 0 is not checked. Any later column narrower than GridFit::contentWidth of its
            // texts is collected, so a failure names the short columns.
            for (int c = 1; c < p->grid->model()->columnCount(); ++c)
                if (p->grid->columnWidth(c) < GridFit::contentWidth(p->grid, c))
                    short_ << c;
            // Nothing is chosen. The test only needs the dialog laid out and shown, and pickInto's
            // return value is ignored.
            return int(QDialog::Rejected);
        };
        QLineEdit no, name;
        pickInto(nullptr, dbhouse().business(), Picks::partner(), {}, {{"gsbh", &no}, {"hzgsmc", &name}});
        QCOMPARE(short_, QList<int>{});
    }
};

// QTEST_MAIN builds a QApplication, which the widgets and focus handling need.
QTEST_MAIN(TestPickDialog)
#include "tst_pickdialog.moc"
