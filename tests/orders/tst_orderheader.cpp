#include "data/amount.h"
#include "data/db.h"
#include "orders/data/orderdb.h"
#include "orderfixture.h"
#include "orders/data/orderheadertexts.h"
#include "data/schema.h"
#include "testdb.h"
#include <QTest>

Q_DECLARE_METATYPE(LineKind)
Q_DECLARE_METATYPE(LineWrite)

namespace {

OrderHeader stored()
{
    OrderHeader h = sampleOrderHeader();
    h.fwdrq = QDateTime(QDate(2024, 10, 1), QTime(18, 30));
    h.dgje = 0.1;
    h.ddzje = 1200.1;
    h.qkje = 900.1;
    return h;
}

// The fields a header round trip must keep.
QString show(const OrderHeader& h)
{
    return QStringList{h.djh, h.sgdh, h.drq.toString(Qt::ISODate), h.lb, h.khmc1, h.khdh1, h.khdz1, h.khmc2, h.khdh2,
                       h.khdz2, h.fwdrq.toString(Qt::ISODate), h.ywy, h.qbaddr, amountText(h.srzje),
                       amountText(h.dgje), amountText(h.zkje), amountText(h.ddzje), amountText(h.yskje),
                       amountText(h.qkje), h.bzsm, h.ddzt, amountText(h.zcje)}
        .join(QLatin1Char('|'));
}

int count(const QSqlDatabase& db, const QString& sql, const QString& djh)
{
    return scalar(db, sql, {{":djh", djh}}).toInt();
}

} // namespace

class TestOrderHeader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedHeaderReadsBack_data() { addBackendRows(); }
    void storedHeaderReadsBack()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        QVERIFY(!ReadOrderHeader(t.db(), stored().djh));
        QVERIFY(!OrderHeaderStored(t.db(), stored().djh));

        InsertOrderHeader(t.db(), stored());
        OrderHeader expected = stored();
        expected.ddzt = OrderOpenState();
        QCOMPARE(show(*ReadOrderHeader(t.db(), stored().djh)), show(expected));
        QVERIFY(OrderHeaderStored(t.db(), stored().djh));

        // The modify editor's update keeps state and expense total; the one
        // with expenses writes them.
        execSql(t.db(), QStringLiteral("update h_ddhzb set ddzt='完结', zcje=500 where djh=:djh"), {{":djh", expected.djh}});
        OrderHeader changed = expected;
        changed.qbaddr = QStringLiteral("小礼堂");
        changed.dgje = 50;
        changed.ddzt = OrderOpenState();
        changed.zcje = 0;
        UpdateOrderHeader(t.db(), changed);
        OrderHeader afterModify = changed;
        afterModify.ddzt = OrderDoneState();
        afterModify.zcje = 500;
        QCOMPARE(show(*ReadOrderHeader(t.db(), expected.djh)), show(afterModify));
        changed.ddzt = QString();
        changed.zcje = 12.25;
        UpdateOrderHeaderWithExpenses(t.db(), changed);
        QCOMPARE(show(*ReadOrderHeader(t.db(), expected.djh)), show(changed));

        // A row with nothing but its key: NULL amounts read as 0, NULL dates as none.
        execSql(t.db(), QStringLiteral("insert into h_ddhzb(djh) values('H0')"));
        execSql(t.db(), QStringLiteral("update h_ddhzb set srzje=null, zcje=null, drq=null where djh='H0'"));
        const OrderHeader bare = *ReadOrderHeader(t.db(), QStringLiteral("H0"));
        QCOMPARE(bare.srzje, 0.0);
        QCOMPARE(bare.zcje, 0.0);
        QVERIFY(!bare.drq.isValid());
        QCOMPARE(OrderHeaderToTexts(bare, true).drq, QString());
        QCOMPARE(*OrderHeaderToTexts(bare, true).totals.expense, QStringLiteral("0"));
    }

    void textsRoundTrip()
    {
        OrderHeader h = stored();
        h.zcje = 80.5;
        h.ddzt = OrderDoneState();
        const OrderHeaderTexts t = OrderHeaderToTexts(h, true);
        QCOMPARE(t.drq, QStringLiteral("2024-05-07"));
        QCOMPARE(t.fwdrq, QStringLiteral("2024-10-01 18:30:00"));
        QCOMPARE(t.totals.songFee, QStringLiteral("0.1"));
        QCOMPARE(*t.totals.expense, QStringLiteral("80.5"));
        QCOMPARE(show(OrderHeaderFromTexts(t)), show(h));
        QVERIFY(!OrderHeaderToTexts(h, false).totals.expense);
    }

    // A save converts every field and names the first that is no date or number.
    void saveRefusesWhatDoesNotConvert_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("registration date empty") << "drq" << "";
        QTest::newRow("service date not a date") << "fwdrq" << "2024-13-01";
        QTest::newRow("song fee 5o") << "dgje" << "5o";
        QTest::newRow("received empty") << "yskje" << "";
        QTest::newRow("expense total letters") << "zcje" << "abc";
    }
    void saveRefusesWhatDoesNotConvert()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        OrderHeaderTexts t = OrderHeaderToTexts(stored(), true);
        QString* target = field == "drq" ? &t.drq
            : field == "fwdrq"           ? &t.fwdrq
            : field == "dgje"            ? &t.totals.songFee
            : field == "yskje"           ? &t.totals.received
                                         : &*t.totals.expense;
        *target = text;
        try {
            OrderHeaderFromTexts(t);
            QFAIL("converted");
        } catch (const ConversionError& e) {
            QCOMPARE(e.text(), text);
        }
    }

    // A line write converts only the dates it copies: the modify-order
    // editor's line changes work with an empty service date.
    void lineHeaderConvertsWhatTheWriteCopies_data()
    {
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<LineWrite>("write");
        QTest::addColumn<bool>("needsServiceDate");
        QTest::newRow("new income line") << LineKind::Income << LineWrite::New << true;
        QTest::newRow("new receipt line") << LineKind::Receipt << LineWrite::New << true;
        QTest::newRow("new expense line") << LineKind::Expense << LineWrite::New << false;
        QTest::newRow("income modified, new-order editor") << LineKind::Income << LineWrite::NewOrderEditor << true;
        QTest::newRow("income modified, modify editor") << LineKind::Income << LineWrite::ModifyOrderEditor << false;
        QTest::newRow("receipt modified, editor with expenses") << LineKind::Receipt << LineWrite::ExpensesEditor << false;
    }
    void lineHeaderConvertsWhatTheWriteCopies()
    {
        QFETCH(LineKind, kind);
        QFETCH(LineWrite, write);
        QFETCH(bool, needsServiceDate);
        OrderHeaderTexts t = OrderHeaderToTexts(stored(), false);
        t.totals.songFee = QStringLiteral("not read");
        t.fwdrq.clear();
        bool failed = false;
        try {
            const OrderHeader h = OrderHeaderForLine(t, kind, write);
            QCOMPARE(h.drq, stored().drq);
            QCOMPARE(h.khmc1, stored().khmc1);
            QCOMPARE(h.ywy, stored().ywy);
        } catch (const ConversionError&) {
            failed = true;
        }
        QCOMPARE(failed, needsServiceDate);
        t.drq = QStringLiteral("2024-5-32");
        QVERIFY_THROWS_EXCEPTION(ConversionError, OrderHeaderForLine(t, kind, write));
    }

    // Lines added elsewhere while an editor was open: the header it stores
    // on close takes the income total from the lines as they are then.
    void editedHeaderFollowsStoredLines_data() { addBackendRows(); }
    void editedHeaderFollowsStoredLines()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const OrderHeader h = sampleOrderHeader();
        InsertOrderHeader(t.db(), h);
        WriteIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("司仪"), 1, 1200.5, 1200.5, {}});
        OrderHeaderTexts shown = OrderHeaderToTexts(h, true);
        WriteIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("灯光"), 1, 1000, 1000, {}});
        shown.bzsm = QStringLiteral("改过");
        for (const bool withExpenses : {false, true}) {
            StoreEditedOrderHeader(t.db(), shown, withExpenses);
            const OrderHeader s = *ReadOrderHeader(t.db(), h.djh);
            QCOMPARE(s.bzsm, QStringLiteral("改过"));
            QCOMPARE(s.srzje, 2200.5);
            QCOMPARE(s.ddzje, 2200.0);
            QCOMPARE(s.yskje, 300.0);
            QCOMPARE(s.qkje, 1900.0);
        }
        // A text that does not convert stores nothing.
        shown.totals.songFee = QStringLiteral("5o");
        shown.bzsm = QStringLiteral("不存");
        QVERIFY_THROWS_EXCEPTION(ConversionError, StoreEditedOrderHeader(t.db(), shown, false));
        QCOMPARE(ReadOrderHeader(t.db(), h.djh)->bzsm, QStringLiteral("改过"));
    }

    void unstoredOrderIsDiscarded_data() { addBackendRows(); }
    void unstoredOrderIsDiscarded()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        const QString mine = ReserveOrderNo(db, QDate(2024, 5, 7), QStringLiteral("01"));
        const QString other = ReserveOrderNo(db, QDate(2024, 5, 7), QStringLiteral("01"));
        for (const QString& djh : {mine, other}) {
            OrderHeader h = stored();
            h.djh = djh;
            WriteIncomeLine(db, LineWrite::New, h, {0, QStringLiteral("司仪"), 1, 500, 500, {}});
            WriteReceiptLine(db, LineWrite::New, h, {0, h.drq, QStringLiteral("定金"), 300, {}, {}});
            WriteExpenseLine(db, LineWrite::New, h, {0, {}, {}, QStringLiteral("鲜花"), 1, 80, 80, {}, {}});
        }
        QVERIFY(OrderHasLines(db, mine));

        DiscardUnstoredOrder(db, mine);
        QVERIFY(!OrderHasLines(db, mine));
        QVERIFY(OrderHasLines(db, other));
        QCOMPARE(count(db, QStringLiteral("select count(*) from h_ddbhyl where djh=:djh and sfrq is not null"), mine), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from h_ddbhyl where djh=:djh and sfrq is null"), other), 1);
        // Freed, not handed out again.
        QVERIFY(ReserveOrderNo(db, QDate(2024, 5, 7), QStringLiteral("01")) > other);

        // A stored order keeps its lines.
        OrderHeader h = stored();
        h.djh = other;
        InsertOrderHeader(db, h);
        DiscardUnstoredOrder(db, other);
        QCOMPARE(OrderLineSum(db, LineKind::Income, other), 500.0);
        QCOMPARE(OrderLineSum(db, LineKind::Expense, other), 80.0);
    }

    void gridRowsReadAsLines_data() { addBackendRows(); }
    void gridRowsReadAsLines()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const OrderHeader h = stored();
        WriteIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("司仪"), 2, 250.25, 500.5, QStringLiteral("r")});
        WriteReceiptLine(t.db(), LineWrite::New, h,
                         {0, QDateTime(QDate(2024, 6, 1), QTime(9, 5)), QStringLiteral("定金"), 300, QStringLiteral("现金"), QStringLiteral("r2")});
        WriteExpenseLine(t.db(), LineWrite::New, h,
                         {0, QStringLiteral("G01"), QStringLiteral("花艺"), QStringLiteral("鲜花"), 3, 12.5, 40, QStringLiteral("r3"), {}});
        const auto rowOf = [&](LineKind kind) {
            SqlQuery q = OrderLines(t.db(), kind, h.djh);
            q.next();
            QVariantMap row;
            const QSqlRecord r = q.raw().record();
            for (int i = 0; i < r.count(); ++i)
                row.insert(r.fieldName(i).toLower(), r.value(i));
            return row;
        };
        const IncomeLine i = IncomeLineFromRow(rowOf(LineKind::Income));
        QVERIFY(i.iid > 0);
        QCOMPARE(i.srmc, QStringLiteral("司仪"));
        QCOMPARE(i.dj, 250.25);
        QCOMPARE(i.je, 500.5);
        const ReceiptLine r = ReceiptLineFromRow(rowOf(LineKind::Receipt));
        QCOMPARE(r.skrq, QDateTime(QDate(2024, 6, 1), QTime(9, 5)));
        QCOMPARE(r.jsfs, QStringLiteral("现金"));
        const ExpenseLine e = ExpenseLineFromRow(rowOf(LineKind::Expense));
        QCOMPARE(e.zcgsmc, QStringLiteral("花艺"));
        QCOMPARE(e.sl, 3.0);
        QCOMPARE(e.je, 40.0);
        QCOMPARE(e.bzsm, QStringLiteral("r3"));
    }
};

QTEST_MAIN(TestOrderHeader)
#include "tst_orderheader.moc"
