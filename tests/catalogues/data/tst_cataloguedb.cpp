/*
 * Checks the catalogue store functions against a real database for each backend row: searching and
 * deleting every catalogue, what each add and modify refuses, the keys adds return, how records
 * come back from stored rows, and what happens when a second workstation connection deletes a row,
 * takes a number or holds a name lock at the same moment. Each test builds the business schema
 * first, then drives the functions directly, reading results back with plain SQL so the checks do
 * not depend on the code under test.
 */
#include "catalogues/data/cataloguedb.h"
#include "data/db.h"
#include "data/schema.h"
#include "testdb.h"
#include <QSqlRecord>
#include <QTest>
#include <functional>
#include <future>
#include <thread>
#include <QThread>
#include "data/writelock.h"

namespace {
// Dereferences the parsed amount without a check, so only texts that parse may be passed.
Money typed(QStringView text) { return *Money::fromText(text); }

// Names in the order each list shows them; partners are ordered by number.
struct Fixture {
    // The catalogue whose search and delete are exercised.
    Catalogue c;
    // Raw inserts, run in this order, that fill the catalogue's table.
    QStringList insertSql;
    // The column whose text the search results are compared on.
    QString shownColumn;
    // The expected search result; it differs from the insert order, so a search that returned rows
    // as stored would fail.
    QStringList shownOrder;
};

// Partners are inserted G2 first and still expected G1 first; the settlement methods hold "现金"
// twice and expect both rows, so the list keeps duplicates.
std::vector<Fixture> fixtures()
{
    return {
        {Catalogue::IncomeItems,
         {"insert into h_srmcb(xmmc,pyzjh,dj) values('婚车','hc',800)", "insert into h_srmcb(xmmc,pyzjh,dj) values('鲜花','xh',300)",
          "insert into h_srmcb(xmmc,pyzjh,dj) values('摄像','sx',1200)"},
         "xmmc", {"婚车", "摄像", "鲜花"}},
        {Catalogue::ExpenseItems,
         {"insert into h_zcmcb(zcmc,pyzjh,dj) values('灯光','dg',500)", "insert into h_zcmcb(zcmc,pyzjh,dj) values('场地','cd',900)"},
         "zcmc", {"场地", "灯光"}},
        {Catalogue::Employees,
         {"insert into h_ygb(xm,pyzjh) values('王芳','wf')", "insert into h_ygb(xm,pyzjh) values('李娜','ln')"},
         "xm", {"李娜", "王芳"}},
        {Catalogue::Partners,
         {"insert into h_hzgsmcb(gsbh,hzgsmc,pyzjh) values('G2','阳光花艺','yghy')",
          "insert into h_hzgsmcb(gsbh,hzgsmc,pyzjh) values('G1','星光摄影','xgsy')"},
         "hzgsmc", {"星光摄影", "阳光花艺"}},
        {Catalogue::OrderCategories,
         {"insert into h_ddlbb(ddlb) values('中式婚礼')", "insert into h_ddlbb(ddlb) values('草坪婚礼')"},
         "ddlb", {"草坪婚礼", "中式婚礼"}},
        {Catalogue::SettlementMethods,
         {"insert into h_jsfsb(jsfs) values('现金')", "insert into h_jsfsb(jsfs) values('转账')", "insert into h_jsfsb(jsfs) values('现金')"},
         "jsfs", {"现金", "现金", "转账"}},
        {Catalogue::ReceiptItems,
         {"insert into h_skxmmcb(skxmmc) values('定金')", "insert into h_skxmmcb(skxmmc) values('尾款')"},
         "skxmmc", {"定金", "尾款"}},
    };
}

// Runs the catalogue's own search statement with its bound parameters and returns one column's
// texts in the statement's order; when iids is given it also collects each row's iid in the same
// order, so index i of both lists is the same row.
QStringList search(const QSqlDatabase& db, Catalogue c, const QString& text, const QString& column, QList<qint64>* iids = nullptr)
{
    const BoundSql b = catalogueSearch(c, text);
    SqlQuery q(db, b.sql);
    for (const auto& [k, v] : b.params)
        q.bind(k, v);
    q.exec();
    QStringList out;
    while (q.next()) {
        out << q.text(column);
        if (iids)
            *iids << q.value(QStringLiteral("iid")).toLongLong();
    }
    return out;
}

// A stored row as the list grid holds it: every field of the list's query by name.
GridRowValues rowOf(const QSqlDatabase& db, const QString& table, qint64 iid)
{
    SqlQuery q(db, QStringLiteral("select * from %1 where iid= :iid").arg(table));
    q.bind(QStringLiteral("iid"), iid).exec();
    GridRowValues row;
    // An iid with no row leaves the map empty.
    if (q.next())
        for (int i = 0; i < q.raw().record().count(); ++i)
            row.insert(q.raw().record().fieldName(i).toLower(), q.raw().value(i));
    return row;
}
}

class TestCatalogueDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs the test once for each backend row addBackendRows adds.
    void searchAndDeleteEveryMember_data() { addBackendRows(); }
    void searchAndDeleteEveryMember()
    {
        OPEN_TEST_DB(t);
        // The schema must exist before any insert.
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        for (const Fixture& f : fixtures()) {
            for (const QString& sql : f.insertSql)
                execSql(t.db(), sql);
            QList<qint64> iids;
            // An empty search text lists every row of the catalogue.
            QCOMPARE(search(t.db(), f.c, QString(), f.shownColumn, &iids), f.shownOrder);

            // Delete: only that iid goes.
            const qint64 victim = iids.at(1);
            deleteCatalogueRow(t.db(), f.c, victim);
            QStringList rest = f.shownOrder;
            rest.removeAt(1);
            QList<qint64> after;
            // The remaining rows keep their order, showing the delete removed one row and nothing
            // else.
            QCOMPARE(search(t.db(), f.c, QString(), f.shownColumn, &after), rest);
            // Checked by key too, since duplicate names such as the two "现金" rows cannot be told
            // apart by text.
            QVERIFY(!after.contains(victim));
        }
    }

    void searchMatchesNameInitialsOrNumber_data() { addBackendRows(); }
    void searchMatchesNameInitialsOrNumber()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        QCOMPARE(addItem(db, ItemKind::Income, {QStringLiteral("婚庆主持A1"), typed(u"1500"), {}}), SaveResult::Saved);
        QCOMPARE(addItem(db, ItemKind::Income, {QStringLiteral("鲜花布置"), {}, {}}), SaveResult::Saved);
        const QString col = QStringLiteral("xmmc");
        // A part of the name in the middle finds the row.
        QCOMPARE(search(db, Catalogue::IncomeItems, QStringLiteral("主持"), col), QStringList{QStringLiteral("婚庆主持A1")});
        QCOMPARE(search(db, Catalogue::IncomeItems, QStringLiteral("hqzc"), col), QStringList{QStringLiteral("婚庆主持A1")});
        // The upper-case "HQZCa" still finds the row, so the match ignores case.
        QCOMPARE(search(db, Catalogue::IncomeItems, QStringLiteral("HQZCa"), col), QStringList{QStringLiteral("婚庆主持A1")});
        // The second item is found by its own initials and not mixed with the first.
        QCOMPARE(search(db, Catalogue::IncomeItems, QStringLiteral("XHBZ"), col), QStringList{QStringLiteral("鲜花布置")});

        QCOMPARE(addEmployee(db, {QStringLiteral("张晓明"), {}, {}, QStringLiteral("13800000000"), {}, {}}), SaveResult::Saved);
        QCOMPARE(search(db, Catalogue::Employees, QStringLiteral("zxm"), QStringLiteral("xm")), QStringList{QStringLiteral("张晓明")});
        // The employee search does not look at the telephone.
        QVERIFY(search(db, Catalogue::Employees, QStringLiteral("138"), QStringLiteral("xm")).isEmpty());

        QCOMPARE(addPartner(db, {QStringLiteral("G240507010001"), {}, QStringLiteral("阳光花艺"), {}, {}, {}}), SaveResult::Saved);
        // A lower-case leading part of the partner number finds the partner.
        QCOMPARE(search(db, Catalogue::Partners, QStringLiteral("g2405"), QStringLiteral("hzgsmc")), QStringList{QStringLiteral("阳光花艺")});
        QCOMPARE(search(db, Catalogue::Partners, QStringLiteral("阳光"), QStringLiteral("hzgsmc")), QStringList{QStringLiteral("阳光花艺")});
    }

    void itemRules_data() { addBackendRows(); }
    void itemRules()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        // An empty name is refused before anything is stored.
        QCOMPARE(addItem(db, ItemKind::Expense, {QString(), typed(u"1"), {}}), SaveResult::EmptyName);
        QCOMPARE(addItem(db, ItemKind::Expense, {QStringLiteral("灯光"), {}, QStringLiteral("备注")}), SaveResult::Saved);
        // Same name as a stored row is refused on add.
        QCOMPARE(addItem(db, ItemKind::Expense, {QStringLiteral("灯光"), typed(u"9"), {}}), SaveResult::Duplicate);
        // The trailing space makes the name differ from the stored one, so it is stored as a
        // second row.
        QCOMPARE(addItem(db, ItemKind::Expense, {QStringLiteral("灯光 "), typed(u"9"), {}}), SaveResult::Saved);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from h_zcmcb")).toInt(), 2);
        // The first add gave no price, and the stored price reads back as 0.
        QCOMPARE(Db::toNumber(scalar(db, QStringLiteral("select dj from h_zcmcb where zcmc='灯光'"))), 0.0);

        const qint64 iid = scalar(db, QStringLiteral("select iid from h_zcmcb where zcmc='灯光'")).toLongLong();
        // Modify keeps the empty-name rule of add.
        QCOMPARE(updateItem(db, ItemKind::Expense, {QString(), typed(u"5"), {}, iid}), SaveResult::EmptyName);
        QCOMPARE(updateItem(db, ItemKind::Expense, {QStringLiteral("音响设备"), typed(u"650.5"), QStringLiteral("r"), iid}), SaveResult::Saved);
        SqlQuery q(db, QStringLiteral("select * from h_zcmcb where iid=:i"));
        q.bind(QStringLiteral("i"), iid).exec();
        QVERIFY(q.next());
        QCOMPARE(q.text(QStringLiteral("zcmc")), QStringLiteral("音响设备"));
        // The pyzjh column is rewritten from the new name on modify.
        QCOMPARE(q.text(QStringLiteral("pyzjh")), QStringLiteral("yxsb"));
        QCOMPARE(q.number(QStringLiteral("dj")), 650.5);
        // Modify may give a name another row has.
        QCOMPARE(updateItem(db, ItemKind::Expense, {QStringLiteral("灯光 "), typed(u"1"), {}, iid}), SaveResult::Saved);
    }

    void employeesAndPartners_data() { addBackendRows(); }
    void employeesAndPartners()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        QCOMPARE(addEmployee(db, {QStringLiteral("王芳"), {}, QStringLiteral("策划部"), {}, {}, {}}), SaveResult::Saved);
        QCOMPARE(addEmployee(db, {QStringLiteral("王芳"), QStringLiteral("女"), QStringLiteral("摄影部"), {}, typed(u"3500"), {}}), SaveResult::Saved);
        // Two employees of the same name both store, and each department appears once in the
        // result.
        QCOMPARE(departments(db), (QStringList{QStringLiteral("策划部"), QStringLiteral("摄影部")}));
        const qint64 iid = scalar(db, QStringLiteral("select min(iid) from h_ygb")).toLongLong();
        QCOMPARE(updateEmployee(db, {QStringLiteral("赵敏"), {}, QStringLiteral("策划部"), {}, {}, {}, iid}), SaveResult::Saved);
        // The modify recomputes pyzjh from the new name.
        QCOMPARE(scalar(db, QStringLiteral("select pyzjh from h_ygb where iid=:i"), {{":i", iid}}).toString(), QStringLiteral("zm"));
        // An empty gender field on modify stores empty text, replacing nothing with an empty
        // string rather than keeping an old value.
        QCOMPARE(scalar(db, QStringLiteral("select xb from h_ygb where iid=:i"), {{":i", iid}}).toString(), QString(""));

        const PartnerRecord a{QStringLiteral("G240507010001"), QStringLiteral("G240507010001"), QStringLiteral("阳光花艺"), {}, {}, {}};
        // With both number and name empty-checked, the number is refused first.
        QCOMPARE(addPartner(db, {QString(), {}, QStringLiteral("x"), {}, {}, {}}), SaveResult::EmptyNumber);
        QCOMPARE(addPartner(db, {QStringLiteral("G9"), {}, QString(), {}, {}, {}}), SaveResult::EmptyName);
        QCOMPARE(addPartner(db, a), SaveResult::Saved);
        // A partner number already stored is refused even with a different name.
        QCOMPARE(addPartner(db, {QStringLiteral("G240507010001"), {}, QStringLiteral("另一家"), {}, {}, {}}), SaveResult::Duplicate);
        QCOMPARE(addPartner(db, {QStringLiteral("P-7"), {}, QStringLiteral("星光摄影"), {}, {}, {}}), SaveResult::Saved);
        const qint64 second = scalar(db, QStringLiteral("select iid from h_hzgsmcb where gsbh='P-7'")).toLongLong();
        // Unlike item names, a partner's modify is refused when the number belongs to another row.
        QCOMPARE(updatePartner(db, {QStringLiteral("G240507010001"), {}, QStringLiteral("星光摄影"), {}, {}, {}, second}), SaveResult::Duplicate);
        QCOMPARE(updatePartner(db, {QStringLiteral("P-7"), {}, QString(), {}, {}, {}, second}), SaveResult::EmptyName);
        QCOMPARE(updatePartner(db, {QStringLiteral("P-7"), {}, QStringLiteral("星光影像"), {}, {}, {}, second}), SaveResult::Saved);
        QCOMPARE(scalar(db, QStringLiteral("select pyzjh from h_hzgsmcb where iid=:i"), {{":i", second}}).toString(), QStringLiteral("xgyx"));
        // The second field of record a is stored in zdbh as given.
        QCOMPARE(scalar(db, QStringLiteral("select zdbh from h_hzgsmcb where gsbh='G240507010001'")).toString(), QStringLiteral("G240507010001"));
    }

    // Another workstation deleted the row a modify dialog or a delete aims at.
    void changingARowDeletedElsewhereIsRefused_data() { addBackendRows(); }
    void changingARowDeletedElsewhereIsRefused()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase a = t.db();
        // A second connection to the same database, standing for another workstation.
        const OtherWorkstation other(t, QStringLiteral("workstation_b"));
        const qint64 income = addItem(a, ItemKind::Income, {QStringLiteral("婚车"), {}, {}}).iid;
        const qint64 expense = addItem(a, ItemKind::Expense, {QStringLiteral("灯光"), {}, {}}).iid;
        const qint64 employee = addEmployee(a, {QStringLiteral("王芳"), {}, {}, {}, {}, {}}).iid;
        const qint64 partner = addPartner(a, {QStringLiteral("G1"), {}, QStringLiteral("阳光花艺"), {}, {}, {}}).iid;
        const std::vector<std::pair<Catalogue, qint64>> rows{{Catalogue::IncomeItems, income}, {Catalogue::ExpenseItems, expense},
                                                             {Catalogue::Employees, employee}, {Catalogue::Partners, partner}};
        // The other workstation deletes all four rows before this one writes.
        for (const auto& [c, iid] : rows)
            deleteCatalogueRow(other.db, c, iid);
        const std::vector<std::function<void()>> writes{
            [&] { updateItem(a, ItemKind::Income, {QStringLiteral("婚车"), typed(u"1"), {}, income}); },
            [&] { updateItem(a, ItemKind::Expense, {QStringLiteral("灯光"), typed(u"1"), {}, expense}); },
            [&] { updateEmployee(a, {QStringLiteral("王芳"), {}, {}, QStringLiteral("139"), {}, {}, employee}); },
            [&] { updatePartner(a, {QStringLiteral("G1"), {}, QStringLiteral("阳光花艺"), {}, QStringLiteral("139"), {}, partner}); },
            [&] { deleteCatalogueRow(a, Catalogue::Partners, partner); },
        };
        // Every update and the delete must throw rather than report success; a write that returned
        // normally reaches QFAIL.
        for (const auto& write : writes) {
            try {
                write();
                QFAIL("reported as done");
            } catch (const DbError& e) {
                QCOMPARE(e.text(), QStringLiteral("这条记录已不存在，可能已被其他工作站删除"));
            }
        }
        // The refused updates did not put any row back.
        for (const char* table : {"h_srmcb", "h_zcmcb", "h_ygb", "h_hzgsmcb"})
            QCOMPARE(scalar(a, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0);
    }

    // Two workstations give two companies the same number at once: both
    // checks pass, and the store that comes second is refused by the
    // database with the program's own duplicate message.
    void numberTakenBetweenCheckAndStore_data() { addBackendRows(); }
    void numberTakenBetweenCheckAndStore()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase a = t.db();
        const OtherWorkstation other(t, QStringLiteral("workstation_b"));
        const qint64 mine = addPartner(a, {QStringLiteral("G1"), {}, QStringLiteral("阳光花艺"), {}, {}, {}}).iid;
        const qint64 theirs = addPartner(a, {QStringLiteral("G2"), {}, QStringLiteral("星光摄影"), {}, {}, {}}).iid;
        // Runs after the check, just before the store.
        Db::setWriteCheck(a.connectionName(), [&](const QSqlDatabase&) {
            // The other workstation takes G9 after this one's check found it free.
            execSql(other.db, QStringLiteral("update h_hzgsmcb set gsbh='G9' where iid= :iid"), {{":iid", theirs}});
        });
        QString error;
        try {
            updatePartner(a, {QStringLiteral("G9"), {}, QStringLiteral("阳光花艺"), {}, {}, {}, mine});
        } catch (const DbError& e) {
            // The store is refused by the database's unique constraint, yet the text shown is the
            // program's own message with no extra detail.
            QVERIFY(e.isUniqueViolation());
            QVERIFY(e.detail().isEmpty());
            error = e.text();
        }
        // Cleared right after the call so later writes on this connection run no hook.
        Db::setWriteCheck(a.connectionName(), {});
        QCOMPARE(error, QStringLiteral("合作公司编号重复，存在相同记录！"));
        // The refused modify left the partner's number unchanged.
        QCOMPARE(scalar(a, QStringLiteral("select gsbh from h_hzgsmcb where iid= :iid"), {{":iid", mine}}).toString(),
                 QStringLiteral("G1"));
    }

    // Workstation B has checked the name and stored it, not yet committed,
    // when A adds the same name: A waits for B and is told it is taken.
    void addingANameTakenAtTheSameMomentIsRefused_data() { addBackendRows(); }
    void addingANameTakenAtTheSameMomentIsRefused()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        for (const ItemKind kind : {ItemKind::Income, ItemKind::Expense}) {
            // Signals from thread b that its insert is done but not yet committed.
            std::promise<void> stored;
            std::thread b([&] {
                {
                    const OtherWorkstation other(t, QStringLiteral("workstation_b"));
                    // B holds the name lock an add of this kind takes, so A's add must wait for
                    // it.
                    WriteTransaction tx(other.db, itemNameLock(kind));
                    execSql(other.db, QStringLiteral("insert into %1(%2,pyzjh,dj) values('婚车','hc',0)")
                                          .arg(kind == ItemKind::Income ? "h_srmcb" : "h_zcmcb", itemNameColumn(kind)));
                    // Set after the insert and before the commit, so A starts while the row is
                    // still uncommitted.
                    stored.set_value();
                    // Keeps B's transaction open long enough that A's add is certainly waiting on
                    // the lock.
                    QThread::msleep(300);
                    tx.commit();
                }
            });
            stored.get_future().wait();
            SaveResult r = SaveResult::Saved;
            QString error;
            try {
                // Blocks until B commits, then sees the committed name and returns Duplicate
                // instead of throwing.
                r = addItem(t.db(), kind, {QStringLiteral("婚车"), {}, {}}).result;
            } catch (const DbError& e) {
                error = e.text();
            }
            // Joined before the checks so the thread has finished, whichever way the add went.
            b.join();
            QCOMPARE(error, QString());
            QCOMPARE(r, SaveResult::Duplicate);
            // Only B's row exists; A stored nothing.
            QCOMPARE(scalar(t.db(), QStringLiteral("select count(*) from %1").arg(kind == ItemKind::Income ? "h_srmcb" : "h_zcmcb")).toInt(), 1);
        }
    }

    // Each add gives the key the database chose; a refused add gives none.
    void addsReturnTheStoredKey_data() { addBackendRows(); }
    void addsReturnTheStoredKey()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        // Reads one key with a plain query, independent of the code under test.
        const auto keyOf = [&](const char* sql) { return scalar(db, QString::fromUtf8(sql)).toLongLong(); };

        const Stored first = addItem(db, ItemKind::Income, {QStringLiteral("婚车"), typed(u"800"), {}});
        const Stored second = addItem(db, ItemKind::Income, {QStringLiteral("鲜花"), {}, {}});
        QVERIFY(first.saved() && second.saved());
        QCOMPARE(first.iid, keyOf("select iid from h_srmcb where xmmc='婚车'"));
        QCOMPARE(second.iid, keyOf("select iid from h_srmcb where xmmc='鲜花'"));
        // The second add gets a larger key than the first.
        QVERIFY(second.iid > first.iid);
        const Stored refused = addItem(db, ItemKind::Income, {QStringLiteral("婚车"), {}, {}});
        QCOMPARE(refused.result, SaveResult::Duplicate);
        // A refused add reports key 0.
        QCOMPARE(refused.iid, qint64(0));

        // Every catalogue's add gives its own table's key.
        const qint64 expense = addItem(db, ItemKind::Expense, {QStringLiteral("灯光"), {}, {}}).iid;
        QCOMPARE(expense, keyOf("select iid from h_zcmcb where zcmc='灯光'"));
        const qint64 employee = addEmployee(db, {QStringLiteral("王芳"), {}, {}, {}, {}, {}}).iid;
        QCOMPARE(employee, keyOf("select iid from h_ygb where xm='王芳'"));
        const qint64 partner = addPartner(db, {QStringLiteral("G1"), {}, QStringLiteral("阳光花艺"), {}, {}, {}}).iid;
        QCOMPARE(partner, keyOf("select iid from h_hzgsmcb where gsbh='G1'"));
        // A partner refused for a duplicate number also reports key 0.
        QCOMPARE(addPartner(db, {QStringLiteral("G1"), {}, QStringLiteral("另一家"), {}, {}, {}}).iid, qint64(0));
        addName(db, Catalogue::SettlementMethods, QStringLiteral("现金"));
        // Name catalogues accept the same name twice; the second add returns the newer of the two
        // keys.
        const qint64 method = addName(db, Catalogue::SettlementMethods, QStringLiteral("现金"));
        QCOMPARE(method, keyOf("select max(iid) from h_jsfsb where jsfs='现金'"));
        const qint64 receipt = addName(db, Catalogue::ReceiptItems, QStringLiteral("定金"));
        // Only one receipt row exists, so the single iid is the one returned.
        QCOMPARE(receipt, keyOf("select iid from h_skxmmcb"));
        const qint64 category = addName(db, Catalogue::OrderCategories, QStringLiteral("中式"));
        QCOMPARE(category, keyOf("select iid from h_ddlbb"));
    }

    // What a modify dialog opens with: the row's texts, amounts as they are
    // edited (general decimals, an empty amount as 0), and the row's key.
    void gridRowToRecord_data() { addBackendRows(); }
    void gridRowToRecord()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        // Stored with "650.50" and read back as 650.5, so trailing zeros are not kept.
        const qint64 item = addItem(db, ItemKind::Expense, {QStringLiteral("音响"), typed(u"650.50"), QStringLiteral("r")}).iid;
        QCOMPARE(itemFromRow(ItemKind::Expense, rowOf(db, QStringLiteral("h_zcmcb"), item)),
                 (ItemRecord{QStringLiteral("音响"), typed(u"650.5"), QStringLiteral("r"), item}));
        // A raw insert leaves the price column unset, which the record reads as 0 and the notes as
        // empty.
        execSql(db, QStringLiteral("insert into h_srmcb(xmmc) values('婚车')"));
        const qint64 noPrice = scalar(db, QStringLiteral("select iid from h_srmcb")).toLongLong();
        QCOMPARE(itemFromRow(ItemKind::Income, rowOf(db, QStringLiteral("h_srmcb"), noPrice)),
                 (ItemRecord{QStringLiteral("婚车"), typed(u"0"), QString(), noPrice}));

        // Prices to the last decimal and at the range's edges come back as stored.
        for (const char16_t* price : {u"0.0001", u"-0.0001", u"1.0002", u"99999999999.9999", u"-99999999999.9999"}) {
            // Each price gets its own name so no add is refused as a duplicate.
            const ItemRecord in{QStringLiteral("价") + QString::fromUtf16(price), typed(price), {}};
            const qint64 iid = addItem(db, ItemKind::Income, in).iid;
            // The price text read back equals the text typed, so no digit of the four decimals is
            // lost at either end of the range.
            QCOMPARE(itemFromRow(ItemKind::Income, rowOf(db, QStringLiteral("h_srmcb"), iid)).price.text(), QString::fromUtf16(price));
        }

        const EmployeeRecord employee{QStringLiteral("王芳"), QStringLiteral("女"), QStringLiteral("策划部"),
                                      QStringLiteral("138"), typed(u"3500.25"), QStringLiteral("组长")};
        const qint64 e = addEmployee(db, employee).iid;
        EmployeeRecord expected = employee;
        expected.iid = e;
        // Every employee field, including a salary with two decimals, comes back equal to what was
        // added.
        QCOMPARE(employeeFromRow(rowOf(db, QStringLiteral("h_ygb"), e)), expected);

        const PartnerRecord partner{QStringLiteral("G7"), QStringLiteral("G240507010001"), QStringLiteral("阳光花艺"),
                                    QStringLiteral("李"), QStringLiteral("139"), QStringLiteral("花")};
        const qint64 p = addPartner(db, partner).iid;
        PartnerRecord expectedPartner = partner;
        expectedPartner.iid = p;
        // Both the number and the second field come back as given.
        QCOMPARE(partnerFromRow(rowOf(db, QStringLiteral("h_hzgsmcb"), p)), expectedPartner);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueDb)
#include "tst_cataloguedb.moc"
