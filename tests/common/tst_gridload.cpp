#include "db.h"
#include "gridload.h"
#include "schema.h"
#include "testdb.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

ListGridSpec paymentsGrid()
{
    ListGridSpec s;
    s.name = QStringLiteral("DBGridEh1");
    s.rowSelect = true;
    s.columns = {GridColumn(QStringLiteral("zddh"), QStringLiteral("自动编号"), 147).footerLabel(QStringLiteral("合计：")),
                 GridColumn(QStringLiteral("khmc"), QStringLiteral("合作公司名称"), 197),
                 GridColumn(QStringLiteral("hkje"), QStringLiteral("付款金额"), 138).sum(),
                 GridColumn(QStringLiteral("djrq"), QStringLiteral("日期"), 102).date()};
    return s;
}

void addPayment(const QSqlDatabase& db, const QString& no, const QVariant& amount, const QDateTime& when)
{
    execSql(db, QStringLiteral("insert into dd_hkb(zddh,khmc,hkje,djrq,bz) values(:no,:k,:je,:rq,'应付款')"),
            {{":no", no}, {":k", QStringLiteral("花店")}, {":je", amount}, {":rq", when}});
}

} // namespace

class TestGridLoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row arrives before the footer is summed; decimals and dates show
    // alike on both backends.
    void loadsEveryRow_data() { addBackendRows(); }
    void loadsEveryRow()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        {
            Transaction tx(t.db());
            addPayment(t.db(), QStringLiteral("FK0000"), 12.5, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
            addPayment(t.db(), QStringLiteral("FK0001"), QVariant(QMetaType(QMetaType::Double)),
                       QDateTime(QDate(2024, 5, 2), QTime(9, 30)));
            for (int i = 2; i < 302; ++i)
                addPayment(t.db(), QStringLiteral("FK%1").arg(i, 4, 10, QLatin1Char('0')), 0.1,
                           QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
            tx.commit();
        }
        ListGrid g(paymentsGrid());
        loadGrid(g, t.db(), QStringLiteral("select * from dd_hkb where djrq>= :d1 order by zddh"),
                 {{QStringLiteral("d1"), QDate(2024, 1, 1)}});
        QCOMPARE(g.rowCount(), 302);
        const ListGridModel& m = g.model();
        QCOMPARE(m.text(0, 2), QStringLiteral("12.5"));
        QCOMPARE(m.text(0, 3), QStringLiteral("2024-05-01"));
        QCOMPARE(m.text(1, 2), QString());
        QCOMPARE(m.text(1, 3), QStringLiteral("2024-05-02 9:30:00"));
        QCOMPARE(m.text(301, 2), QStringLiteral("0.1"));
        QCOMPARE(m.footerText(2), QStringLiteral("42.5"));
        QVERIFY(m.value(301, QStringLiteral("iid")).toLongLong() > 0);
        QCOMPARE(g.currentRow(), 0);

        // The date range is bound as a date on both backends.
        loadGrid(g, t.db(), QStringLiteral("select * from dd_hkb where djrq>= :d1 and djrq<= :d2 order by zddh"),
                 {{QStringLiteral("d1"), QDate(2024, 5, 1)}, {QStringLiteral("d2"), QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59))}});
        QCOMPARE(g.rowCount(), 2);
        QCOMPARE(m.footerText(2), QStringLiteral("12.5"));

        // A failing query leaves the grid as it was.
        QVERIFY_THROWS_EXCEPTION(DbError, loadGrid(g, t.db(), QStringLiteral("select * from no_such_table")));
        QCOMPARE(g.rowCount(), 2);
    }

    // Pages overwritten in the middle of the file: the list load throws
    // that the database is damaged instead of showing the rows before them.
    void damagedFileIsNoShorterList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.db"));
        {
            QSqlDatabase db = Db::openSqlite(QStringLiteral("damage"), path);
            execSql(db, QStringLiteral("create table items(iid integer primary key, name text)"));
            execSql(db, QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < 30000) "
                                       "insert into items(name) select '项目名称 ' || i from c"));
        }
        Db::close(QStringLiteral("damage"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 page = 4096, middle = f.size() / page / 2;
        QVERIFY(f.seek(middle * page));
        QCOMPARE(f.write(QByteArray(int(4 * page), char(0x5a))), 4 * page);
        f.close();

        ListGridSpec s;
        s.columns = {GridColumn(QStringLiteral("name"), QStringLiteral("项目名称"))};
        ListGrid g(s);
        try {
            loadGrid(g, Db::openSqlite(QStringLiteral("damage"), path), QStringLiteral("select * from items order by iid"));
            QFAIL(qPrintable(QStringLiteral("loaded %1 rows").arg(g.rowCount())));
        } catch (const DbError& e) {
            QVERIFY(e.isDamaged());
            QCOMPARE(e.text(), QStringLiteral("数据库文件已损坏，请从备份恢复数据库"));
        }
        QCOMPARE(g.rowCount(), 0);
        Db::close(QStringLiteral("damage"));
    }
};

QTEST_MAIN(TestGridLoad)
#include "tst_gridload.moc"
