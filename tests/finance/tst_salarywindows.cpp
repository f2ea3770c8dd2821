#include "testclock.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "data/amount.h"
#include "data/db.h"
#include "fakeui.h"
#include "platform/listgrid.h"
#include "finance/salarydialog.h"
#include "finance/salarylist.h"
#include "testdb.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The stored salaries as "name/base/days/total/year/month", in iid order.
QStringList book(const QSqlDatabase& db)
{
    SqlQuery q(db, QStringLiteral("select * from h_yggzb order by iid"));
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList row{q.text(QStringLiteral("xm"))};
        for (const char* money : {"jbgz", "cqts", "zje"})
            row << QString::number(q.number(QString::fromLatin1(money)));
        row << q.text(QStringLiteral("nf")) << q.text(QStringLiteral("yf"));
        out << row.join(QLatin1Char('/'));
    }
    return out;
}

struct Program {
    TestApp& app;
    FakeUi fake;
    ScopedClock clock{QDateTime(QDate(2024, 5, 7), QTime(10, 0))};
    explicit Program(TestApp& testApp) : app(testApp)
    {
        app.connect();
        execSql(db(), QStringLiteral("insert into h_ygb(xm,jbgz) values('张三',3500.5)"));
        execSql(db(), QStringLiteral("insert into h_ygb(xm,jbgz) values('李四',4000)"));
    }
    QSqlDatabase db() { return app.data().business(); }
};

} // namespace

class TestSalaryWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The add dialog: a name proposes the base salary, the total follows the
    // money typed (not the days), a half-typed amount shows nothing until
    // the save reports it once; each save stores and resets.
    void addDialog_data() { addBackendRows(); }
    void addDialog()
    {
        OPEN_TEST_APP(app);
        Program p(app);
        TFormSalaryList list;
        list.show();
        QCOMPARE(list.yearEdit->text(), QStringLiteral("2024"));
        QCOMPARE(list.monthFilter->currentText(), QStringLiteral("所有"));

        QStringList trace;
        auto note = [&](TFormSalaryDialog* d) { trace << d->baseEdit->text() + QLatin1Char('|') + d->totalEdit->text(); };
        p.fake.onModal = [&](QDialog* dialog) {
            auto* d = qobject_cast<TFormSalaryDialog*>(dialog);
            trace << d->objectName() << d->windowTitle() << d->okButton->text() << items(d->nameBox).join(QLatin1Char(','))
                  << d->nameBox->currentText() << d->yearEdit->text() << d->monthBox->currentText() << d->totalEdit->text();
            d->nameBox->setCurrentIndex(d->nameBox->findText(QStringLiteral("张三")));
            note(d); // proposed, and the total follows
            d->nameBox->setEditText(QStringLiteral("王五"));
            note(d); // nobody of that name
            d->nameBox->setEditText(QStringLiteral("张三"));
            d->daysEdit->setText(QStringLiteral("22"));
            note(d); // days are no money
            QTest::keyClicks(d->serviceEdit, QStringLiteral("-"));
            note(d); // half-typed: the total stays, no box
            d->serviceEdit->setText(QStringLiteral("200"));
            QTest::keyClicks(d->otherEdit, QStringLiteral("a1"));
            note(d); // only numeric keys reach the amounts
            trace << QString::number(p.fake.shown.size());

            d->nameBox->setEditText(QString());
            d->okButton->click();
            d->nameBox->setEditText(QStringLiteral("张三"));
            d->yearEdit->clear();
            d->okButton->click();
            d->yearEdit->setText(QStringLiteral("2024"));
            d->monthBox->setEditText(QString());
            d->okButton->click();
            d->monthBox->setEditText(QStringLiteral("03"));
            d->otherEdit->setText(QStringLiteral("1,5"));
            d->okButton->click(); // one box, nothing stored, still open
            trace << QString::number(book(p.db()).size()) << QString::number(d->isVisible());

            // Every component filled: the total typed by hand is stored.
            d->nameBox->setEditText(QStringLiteral("张三"));
            d->baseEdit->setText(QStringLiteral("3500.5"));
            d->commissionEdit->setText(QStringLiteral("0"));
            d->otherEdit->setText(QStringLiteral("1"));
            d->totalEdit->setText(QStringLiteral("9999"));
            d->okButton->click();
            trace << QString::number(list.grid()->rowCount()) << d->nameBox->currentText() << d->baseEdit->text()
                  << d->totalEdit->text() << d->monthBox->currentText();
            // Empty components become 0 and the total follows them.
            d->nameBox->setEditText(QStringLiteral("李四"));
            d->totalEdit->setText(QStringLiteral("1"));
            d->okButton->click();
            return int(QDialog::Rejected);
        };
        list.addButton->click();
        QCOMPARE(trace, (QStringList{"TFormxzyggz", "新增员工工资", "保存", "李四,张三", "", "2024", "5", "",
                                     "3500.5|3500.5", "0|0", "3500.5|3500.5", "3500.5|3500.5", "3500.5|3701.5", "0",
                                     "0", "1", "1", "", "", "", "5"}));
        QCOMPARE(p.fake.texts(), (QStringList{"姓名不能为空！", "年份不能为空！", "月份不能为空！", "其他金额 '1,5' 不是有效的数值."}));
        QCOMPARE(book(p.db()), (QStringList{"张三/3500.5/22/9999/2024/3", "李四/4000/0/4000/2024/5"}));
        QCOMPARE(list.grid()->rowCount(), 2);
    }

    // The total as the add dialog computes it from the texts typed: the
    // money only, never the days; left as it was while a component is no
    // amount (yet); a fifth decimal rounded on the typed digits.
    void totalAsTyped()
    {
        TestApp app(TestDb::Backend::Sqlite);
        Program p(app);
        TFormSalaryDialog d(p.db());
        struct Row {
            const char* name;
            const char* fields[5]; // base, service, days, commission, other
            const char* total;     // "typed": left as it was
        };
        const Row rows[] = {
            {"days not added", {"3000", "200", "22", "500", "100"}, "3800"},
            {"days alone", {"", "", "26", "", ""}, "0"},
            {"nothing typed", {"", "", "", "", ""}, "0"},
            {"zeros add nothing", {"0", "0", "0", "0", "0"}, "0"},
            {"decimals exactly", {"0.1", "0.2", "", "", ""}, "0.3"},
            {"cents", {"12345678.91", "", "", "0.09", ""}, "12345679"},
            {"fifth decimals, half to even", {"0.00005", "0.00005", "", "", ""}, "0"},
            {"fifth decimals rounded up", {"0.00015", "1.00025", "", "", ""}, "1.0004"},
            {"negative other", {"3000", "", "", "", "-250.5"}, "2749.5"},
            {"half-typed days do not matter", {"3000", "", "2x", "", ""}, "3000"},
            {"half-typed minus", {"3000", "-", "", "", ""}, "typed"},
            {"comma", {"1,5", "", "", "", ""}, "typed"},
            {"half-typed exponent", {"3000", "", "", "1e", ""}, "typed"},
            {"a component past the range", {"1e11", "", "", "", ""}, "typed"},
            {"past what can be stored", {"1e308", "1e308", "", "", ""}, "typed"},
            {"16 digits", {"12345678901.2345", "0.0001", "", "", ""}, "12345678901.2346"},
            {"largest", {"99999999999.9999", "", "", "", ""}, "99999999999.9999"},
            {"the sum past the range", {"99999999999.9999", "0.0001", "", "", ""}, "100000000000"},
        };
        for (const Row& r : rows) {
            QLineEdit* const edits[] = {d.baseEdit, d.serviceEdit, d.daysEdit, d.commissionEdit, d.otherEdit};
            for (int i = 0; i < 5; ++i)
                edits[i]->setText(QString::fromLatin1(r.fields[i]));
            d.totalEdit->setText(QStringLiteral("typed")); // the add dialog lets the total be typed
            d.updateTotal();
            QVERIFY2(d.totalEdit->text() == QLatin1String(r.total), r.name);
        }
        // A sum past the range is refused by the total's name.
        try {
            d.monthBox->setEditText(QStringLiteral("5"));
            d.record();
            QFAIL("a total past the range was taken");
        } catch (const ConversionError& e) {
            QCOMPARE(e.message(), QStringLiteral("总工资 '100000000000' 超出范围（绝对值必须小于 1000 亿）"));
        }
    }

    // The fields as a salary: empty amounts are 0, a fifth decimal rounded
    // on the typed digits; the first field that does not convert is the one
    // reported, the amounts before the month.
    void recordOfFields()
    {
        TestApp app(TestDb::Backend::Sqlite);
        Program p(app);
        TFormSalaryDialog d(p.db());
        d.nameBox->setEditText(QStringLiteral("张三"));
        d.baseEdit->setText(QStringLiteral("3000"));
        d.serviceEdit->setText(QStringLiteral("200"));
        d.daysEdit->setText(QStringLiteral("22"));
        d.commissionEdit->setText(QStringLiteral("500.5"));
        d.otherEdit->setText(QStringLiteral("1.00025"));
        d.totalEdit->setText(QStringLiteral("3700.5"));
        d.monthBox->setEditText(QStringLiteral("03"));
        d.otherEdit->clear();
        Salary s = d.record();
        QCOMPARE(s.baseSalary, Money::fromUnits(30000000));
        QCOMPARE(s.attendanceDays, Money::fromUnits(220000));
        QCOMPARE(s.otherAmount, Money());
        QCOMPARE(s.total, Money::fromUnits(37005000));
        QCOMPARE(s.year, QStringLiteral("2024"));
        QCOMPARE(s.month, std::optional<int>(3));
        d.otherEdit->setText(QStringLiteral("1.00025"));
        QCOMPARE(d.record().otherAmount, Money::fromUnits(10002));

        d.daysEdit->setText(QStringLiteral("2x"));
        d.monthBox->setEditText(QStringLiteral("三月"));
        const auto refusal = [&] {
            try {
                d.record();
            } catch (const ConversionError& e) {
                return e.message();
            }
            return QString();
        };
        QCOMPARE(refusal(), QStringLiteral("出勤天数 '2x' 不是有效的数值"));
        d.daysEdit->setText(QStringLiteral("22"));
        QCOMPARE(refusal(), QStringLiteral("月份 '三月' 不是有效的整数"));
        d.monthBox->setEditText(QStringLiteral("3"));
        d.commissionEdit->setText(QStringLiteral("1e11"));
        QCOMPARE(refusal(), QStringLiteral("提成金额 '1e11' 超出范围（绝对值必须小于 1000 亿）"));
    }

    // The modify dialog opens on the row with the computed total, refuses
    // what the add dialog refuses, and its "确定" writes the row in place.
    void modifyDialog_data() { addBackendRows(); }
    void modifyDialog()
    {
        OPEN_TEST_APP(app);
        Program p(app);
        execSql(p.db(), QStringLiteral("insert into h_yggzb(xm,jbgz,fwje,cqts,tcje,qtje,zje,bzsm,nf,yf) "
                                       "values('张三',3000,200,22,500,0,9999,'旧','2024',3)"));
        execSql(p.db(), QStringLiteral("insert into h_yggzb(xm,jbgz,zje,nf,yf) values('李四',4000,4000,'2024',3)"));
        TFormSalaryList list;
        list.show();
        list.grid()->setCurrent(1); // 张三, after 李四 in pinyin order
        const qint64 iid = list.grid()->currentIid();
        list.grid()->setCurrent(0);
        list.grid()->setCurrent(1);

        QStringList trace;
        p.fake.onModal = [&](QDialog* dialog) {
            auto* d = qobject_cast<TFormSalaryDialog*>(dialog);
            trace << d->objectName() << d->windowTitle() << d->okButton->text() << d->nameBox->currentText()
                  << d->baseEdit->text() << d->daysEdit->text() << d->totalEdit->text() << d->yearEdit->text()
                  << d->monthBox->currentText() << d->remarkEdit->text();
            d->totalEdit->setText(QStringLiteral("1")); // shows the computed total at once
            trace << d->totalEdit->text();
            // Each required field emptied in turn: refused, the dialog stays open.
            d->nameBox->setEditText(QString());
            d->okButton->click();
            trace << QString::number(d->result());
            d->nameBox->setEditText(QStringLiteral("张三"));
            d->yearEdit->clear();
            d->okButton->click();
            trace << QString::number(d->result());
            d->yearEdit->setText(QStringLiteral("2024"));
            d->monthBox->setEditText(QString());
            d->okButton->click();
            trace << QString::number(d->result());
            d->monthBox->setEditText(QStringLiteral("3"));
            d->serviceEdit->setText(QStringLiteral("abc"));
            d->okButton->click();
            trace << QString::number(d->result());
            d->baseEdit->setText(QStringLiteral("3000")); // the name typed again proposed the catalogue's
            d->serviceEdit->setText(QStringLiteral("300"));
            d->monthBox->setEditText(QStringLiteral("04"));
            d->okButton->click();
            return d->result();
        };
        list.modifyButton->click();
        QCOMPARE(trace, (QStringList{"TFormxgyggz", "修改员工工资", "确定", "张三", "3000", "22", "3700", "2024", "3", "旧",
                                     "3700", "0", "0", "0", "0"}));
        QCOMPARE(p.fake.texts(), (QStringList{"姓名不能为空！", "年份不能为空！", "月份不能为空！", "服务费 'abc' 不是有效的数值."}));
        QCOMPARE(book(p.db()), (QStringList{"张三/3000/22/3800/2024/4", "李四/4000/0/4000/2024/3"}));
        QCOMPARE(list.grid()->currentIid(), iid);
        QCOMPARE(list.grid()->currentValue(QStringLiteral("zje")).toDouble(), 3800.0);

        // "返回" stores nothing.
        p.fake.onModal = [](QDialog* dialog) {
            auto* d = qobject_cast<TFormSalaryDialog*>(dialog);
            d->baseEdit->setText(QStringLiteral("1"));
            d->backButton->click();
            return d->result();
        };
        list.modifyButton->click();
        QCOMPARE(book(p.db()).first(), QStringLiteral("张三/3000/22/3800/2024/4"));
    }

    // The month filter compares numbers; a month that is no number stops
    // the query and leaves the list empty; delete asks first.
    void listFiltersAndDelete_data() { addBackendRows(); }
    void listFiltersAndDelete()
    {
        OPEN_TEST_APP(app);
        Program p(app);
        for (const char* month : {"3", "12"})
            execSql(p.db(), QStringLiteral("insert into h_yggzb(xm,nf,yf) values('张三','2024',:m)"), {{":m", QString::fromLatin1(month).toInt()}});
        execSql(p.db(), QStringLiteral("insert into h_yggzb(xm,nf,yf) values('张三','2023',3)"));
        TFormSalaryList list;
        list.show();
        QCOMPARE(list.grid()->rowCount(), 2); // this year, every month
        list.monthFilter->setEditText(QStringLiteral("03"));
        list.queryButton->click();
        QCOMPARE(list.grid()->rowCount(), 1);
        list.yearEdit->clear();
        list.queryButton->click();
        QCOMPARE(list.grid()->rowCount(), 2);
        list.monthFilter->setEditText(QStringLiteral("三"));
        list.queryButton->click();
        QCOMPARE(p.fake.texts(), QStringList{"月份 '三' 不是有效的整数."});
        QVERIFY(list.grid()->isEmpty());

        list.monthFilter->setCurrentIndex(0);
        list.queryButton->click();
        QCOMPARE(list.grid()->rowCount(), 3);
        p.fake.answers = {true};
        list.deleteButton->click();
        QCOMPARE(p.fake.asked, QStringList{"询问|您确定要删除你选择的这条记录吗？"});
        QCOMPARE(list.grid()->rowCount(), 2);
        QCOMPARE(book(p.db()).size(), 2);
    }
};

QTEST_MAIN(TestSalaryWindows)
#include "tst_salarywindows.moc"
