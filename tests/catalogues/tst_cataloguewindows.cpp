#include "cataloguedialogs.h"
#include "cataloguelist.h"
#include "clock.h"
#include "db.h"
#include "datamodule.h"
#include "fakeui.h"
#include "settings.h"
#include "listgrid.h"
#include "testdb.h"
#include "leaddayswindow.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {
QStringList column(ListGrid* g, const QString& field)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->model().value(r, field).toString();
    return out;
}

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
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        TFormCatalogueList list(Catalogue::IncomeItems);
        list.show();
        QCOMPARE(list.grid()->rowCount(), 0);
        bool stayedOpen = false;
        int rowsBehind = -1;
        fake.onModal = [&](QDialog* d) {
            auto* add = static_cast<TFormItemDialog*>(d);
            add->Edit2->setText(QStringLiteral("婚车"));
            add->okButton->click();
            stayedOpen = add->isVisible() && add->Edit2->text().isEmpty() && add->Edit1->text().isEmpty();
            rowsBehind = list.grid()->rowCount(); // the list behind already shows it
            add->Edit2->setText(QStringLiteral("婚车"));
            add->okButton->click();
            add->Edit2->clear();
            add->okButton->click();
            return int(QDialog::Rejected);
        };
        list.BitBtn2->click();
        QVERIFY(stayedOpen);
        QCOMPARE(rowsBehind, 1);
        QCOMPARE(fake.texts(), (QStringList{QStringLiteral("存在相同记录！"), QStringLiteral("项目名称不能为空！")}));
        QCOMPARE(column(list.grid(), QStringLiteral("dj")), QStringList{QStringLiteral("0")});
    }

    void modifyKeepsEditsOnRefusalAndRelocates()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        const QSqlDatabase db = app.data().business();
        for (const char* n : {"鲜花", "婚车", "灯光", "摄像"})
            addItem(db, ItemKind::Expense, {QString::fromUtf8(n), QStringLiteral("100"), {}});
        TFormCatalogueList list(Catalogue::ExpenseItems);
        list.show();
        QCOMPARE(column(list.grid(), QStringLiteral("zcmc")),
                 (QStringList{QStringLiteral("灯光"), QStringLiteral("婚车"), QStringLiteral("摄像"), QStringLiteral("鲜花")}));
        clickRow(list.grid(), 0); // 灯光
        const qint64 iid = programValues().CurrentIid;
        QVERIFY(iid > 0);
        QStringList refusals, filled;
        fake.onModal = [&](QDialog* d) {
            auto* dlg = static_cast<TFormItemDialog*>(d);
            filled << dlg->Edit2->text() << dlg->Edit1->text();
            dlg->Edit2->setText(QStringLiteral("追光灯"));
            dlg->Edit1->setText(QStringLiteral("1,5"));
            dlg->okButton->click(); // refused: the dialog keeps the edits
            refusals << fake.lastText();
            if (dlg->result() == QDialog::Accepted || dlg->Edit2->text() != QStringLiteral("追光灯"))
                return int(QDialog::Rejected);
            dlg->Edit2->clear();
            dlg->okButton->click();
            refusals << fake.lastText();
            dlg->Edit2->setText(QStringLiteral("追光灯"));
            dlg->Edit1->setText(QStringLiteral("150"));
            dlg->okButton->click();
            return dlg->result();
        };
        list.BitBtn3->click();
        QCOMPARE(filled, (QStringList{QStringLiteral("灯光"), QStringLiteral("100")}));
        QCOMPARE(refusals, (QStringList{QStringLiteral("'1,5' 不是有效的数值."), QStringLiteral("项目名称不能为空！")}));
        // The new name sorts last; the grid stands on it.
        QCOMPARE(list.grid()->currentValue(QStringLiteral("zcmc")).toString(), QStringLiteral("追光灯"));
        QCOMPARE(list.grid()->currentIid(), iid);
        QCOMPARE(list.grid()->currentRow(), 3);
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
        QVERIFY(!list.BitBtn3); // name lists have no modify
        list.grid()->setCurrent(1);
        fake.answers = {false};
        list.BitBtn4->click();
        QCOMPARE(fake.asked, QStringList{QStringLiteral("询问|您确定要删除此条记录吗？")});
        QCOMPARE(fake.askedDefaults, std::vector{UiServices::Default::No}); // Enter keeps the data
        QCOMPARE(list.grid()->rowCount(), 2);
        fake.answers = {true};
        list.BitBtn4->click();
        QCOMPARE(column(list.grid(), QStringLiteral("jsfs")), QStringList{QStringLiteral("现金")});
    }

    void partnerNumbers()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        FixedClock clock(QDateTime(QDate(2024, 5, 7), QTime(10, 0)));
        setAppClock(&clock);
        app.connect();
        programValues().OperatorId = QStringLiteral("01");
        TFormCatalogueList list(Catalogue::Partners);
        list.show();
        QStringList seen;
        bool autoNumberOffInModify = false;
        fake.onModal = [&](QDialog* d) {
            auto* p = static_cast<TFormPartnerDialog*>(d);
            if (p->objectName() == QLatin1String("TFormxghzgs")) {
                autoNumberOffInModify = !p->BitBtn3->isEnabled();
                return int(QDialog::Rejected);
            }
            seen << p->egsbh->text();
            p->Edit1->setText(QStringLiteral("阳光花艺"));
            p->okButton->click();
            seen << QString::number(list.grid()->rowCount()) << p->egsbh->text(); // no new proposal until asked
            p->Edit1->setText(QStringLiteral("星光摄影"));
            p->okButton->click();
            p->egsbh->setText(QStringLiteral("G240507010001"));
            p->okButton->click();
            p->BitBtn3->click();
            seen << p->egsbh->text();
            p->okButton->click();
            return int(QDialog::Rejected);
        };
        list.BitBtn2->click();
        QCOMPARE(seen, (QStringList{QStringLiteral("G240507010001"), QStringLiteral("1"), QString(), QStringLiteral("G240507010002")}));
        QCOMPARE(fake.texts(), (QStringList{QStringLiteral("合作公司编号不能为空！"), QStringLiteral("存在相同记录！")}));
        QCOMPARE(column(list.grid(), QStringLiteral("gsbh")),
                 (QStringList{QStringLiteral("G240507010001"), QStringLiteral("G240507010002")}));
        list.BitBtn3->click();
        QVERIFY(autoNumberOffInModify);
        setAppClock(nullptr);
    }

    void leadDays()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        TFormtqts w;
        w.show();
        QCOMPARE(w.Edit1->text(), QStringLiteral("3"));
        w.Edit1->setText(QStringLiteral("1.5"));
        w.BitBtn1->click();
        QCOMPARE(fake.lastText(), QStringLiteral("提前天数必须为整数！"));
        QCOMPARE(w.Edit1->text(), QStringLiteral("1.5"));
        QCOMPARE(app.settings().value(QStringLiteral("ss_tqts")), QStringLiteral("3"));
        w.Edit1->clear();
        w.BitBtn1->click();
        QCOMPARE(w.Edit1->text(), QStringLiteral("3"));
        w.Edit1->setText(QStringLiteral("-2"));
        w.BitBtn1->click();
        QCOMPARE(fake.lastText(), QStringLiteral("保存成功！"));
        QCOMPARE(app.settings().value(QStringLiteral("ss_tqts")), QStringLiteral("-2"));
        // Only typed keys of the amount set reach the field.
        w.Edit1->clear();
        QTest::keyClicks(w.Edit1, QStringLiteral("7a d"));
        QCOMPARE(w.Edit1->text(), QStringLiteral("7"));
    }
};

QTEST_MAIN(TestCatalogueWindows)
#include "tst_cataloguewindows.moc"
