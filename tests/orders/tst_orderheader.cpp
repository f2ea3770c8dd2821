/*
 * Tests how an order header is stored, read, converted to and from editor texts, and merged with
 * changes another workstation made, plus line writes that depend on the header, discarding an
 * unstored order and reading grid rows as lines. Each database test takes its data rows from
 * addBackendRows. It opens a fresh database with OPEN_TEST_DB and ensures the business schema
 * before touching any table. The helpers stored() and show() give a fixed header and one joined
 * text of every kept field, so a single QCOMPARE of two show() strings checks all fields at once
 * and prints both sides when they differ.
 */
#include "storedlines.h"
#include "data/amount.h"
#include "data/db.h"
#include "orders/data/orderdb.h"
#include "orderfixture.h"
#include "orders/data/orderheadertexts.h"
#include "data/schema.h"
#include "data/initialise.h"
#include "data/recordgone.h"
#include "testdb.h"
#include <QTest>

// Declared so LineKind and LineWrite can be QTest data columns in
// lineHeaderConvertsWhatTheWriteCopies_data.
Q_DECLARE_METATYPE(LineKind)
Q_DECLARE_METATYPE(LineWrite)

namespace {

// A sample header with a service date carrying a time of day and non-integral amounts, so round
// trips prove that minutes and fractions survive; textsRoundTrip expects dgje 0.1 to show as
// "0.1".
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
    // Amounts pass through amountText and dates through Qt::ISODate, so the comparison is of
    // formatted text rather than raw doubles, and an invalid date joins as an empty field.
    return QStringList{h.djh, h.sgdh, h.drq.toString(Qt::ISODate), h.lb, h.khmc1, h.khdh1, h.khdz1, h.khmc2, h.khdh2,
                       h.khdz2, h.fwdrq.toString(Qt::ISODate), h.ywy, h.qbaddr, amountText(h.srzje),
                       amountText(h.dgje), amountText(h.zkje), amountText(h.ddzje), amountText(h.yskje),
                       amountText(h.qkje), h.bzsm, h.ddzt, amountText(h.zcje)}
        .join(QLatin1Char('|'));
}

// The sql must use the :djh placeholder, which is the only value bound; the single scalar result
// is read as an int.
int count(const QSqlDatabase& db, const QString& sql, const QString& djh)
{
    return scalar(db, sql, {{":djh", djh}}).toInt();
}

} // namespace

class TestOrderHeader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The data rows come from addBackendRows, so this test runs once per row it adds; the same
    // holds for every other _data slot that calls it.
    void storedHeaderReadsBack_data() { addBackendRows(); }
    void storedHeaderReadsBack()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        // Before the insert, the read gives an empty result, which is dereferenced with *
        // elsewhere, and the stored check is false.
        QVERIFY(!readOrderHeader(t.db(), stored().djh));
        QVERIFY(!orderHeaderStored(t.db(), stored().djh));

        insertOrderHeader(t.db(), stored());
        OrderHeader expected = stored();
        // The insert does not keep the ddzt it is given: the row reads back in orderOpenState(),
        // so the expectation is adjusted before comparing.
        expected.ddzt = orderOpenState();
        QCOMPARE(show(*readOrderHeader(t.db(), stored().djh)), show(expected));
        QVERIFY(orderHeaderStored(t.db(), stored().djh));

        // The modify editor's update keeps state and expense total; the one
        // with expenses writes them.
        execSql(t.db(), QStringLiteral("update h_ddhzb set ddzt='完结', zcje=500 where djh=:djh"), {{":djh", expected.djh}});
        // The SQL just above set ddzt to done and zcje to 500 in the row; changed asks for the
        // open state and 0 so the test can see whether each update overwrites them.
        OrderHeader changed = expected;
        changed.qbaddr = QStringLiteral("小礼堂");
        changed.dgje = 50;
        changed.ddzt = orderOpenState();
        changed.zcje = 0;
        updateOrderHeader(t.db(), changed);
        // updateOrderHeader wrote qbaddr and dgje but left the row's state and expense total, so
        // the expectation carries done and 500.
        OrderHeader afterModify = changed;
        afterModify.ddzt = orderDoneState();
        afterModify.zcje = 500;
        QCOMPARE(show(*readOrderHeader(t.db(), expected.djh)), show(afterModify));
        // An empty state and 12.25: reading back equal to changed shows the with-expenses update
        // writes the state as given, empty included, along with zcje.
        changed.ddzt = QString();
        changed.zcje = 12.25;
        updateOrderHeaderWithExpenses(t.db(), changed);
        QCOMPARE(show(*readOrderHeader(t.db(), expected.djh)), show(changed));

        // A row with nothing but its key: NULL amounts read as 0, NULL dates as none.
        execSql(t.db(), QStringLiteral("insert into h_ddhzb(djh) values('H0')"));
        // The update forces NULL on columns the bare insert may have filled with defaults, so the
        // read path's NULL handling is what gets tested.
        execSql(t.db(), QStringLiteral("update h_ddhzb set srzje=null, zcje=null, drq=null where djh='H0'"));
        const OrderHeader bare = *readOrderHeader(t.db(), QStringLiteral("H0"));
        QCOMPARE(bare.srzje, 0.0);
        QCOMPARE(bare.zcje, 0.0);
        QVERIFY(!bare.drq.isValid());
        // With an invalid drq the text is empty; with true the optional expense text exists and
        // reads "0".
        QCOMPARE(orderHeaderToTexts(bare, true).drq, QString());
        QCOMPARE(*orderHeaderToTexts(bare, true).totals.expense, QStringLiteral("0"));
    }

    // Converts a header to texts and back; drq 2024-05-07 comes from sampleOrderHeader, and fwdrq
    // shows as date, space, time with seconds.
    void textsRoundTrip()
    {
        OrderHeader h = stored();
        h.zcje = 80.5;
        h.ddzt = orderDoneState();
        const OrderHeaderTexts t = orderHeaderToTexts(h, true);
        QCOMPARE(t.drq, QStringLiteral("2024-05-07"));
        QCOMPARE(t.fwdrq, QStringLiteral("2024-10-01 18:30:00"));
        QCOMPARE(t.totals.songFee, QStringLiteral("0.1"));
        QCOMPARE(*t.totals.expense, QStringLiteral("80.5"));
        QCOMPARE(show(orderHeaderFromTexts(t)), show(h));
        // With false no expense text exists, which is why the save test below always passes true.
        QVERIFY(!orderHeaderToTexts(h, false).totals.expense);
    }

    // A save converts every field and names the first that is no date or number.
    void saveRefusesWhatDoesNotConvert_data()
    {
        // Each row spoils one text; empty dates and empty amounts are refused as well as malformed
        // ones.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("registration date empty") << "drq" << "";
        QTest::newRow("service date not a date") << "fwdrq" << "2024-13-01";
        QTest::newRow("song fee 5o") << "dgje" << "5o";
        QTest::newRow("received empty") << "yskje" << "";
        QTest::newRow("expense total letters") << "zcje" << "abc";
    }
    // The selector points at the one text to spoil; the last branch dereferences the expense
    // optional, which exists because the texts were made with true.
    void saveRefusesWhatDoesNotConvert()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        OrderHeaderTexts t = orderHeaderToTexts(stored(), true);
        QString* target = field == "drq" ? &t.drq
            : field == "fwdrq"           ? &t.fwdrq
            : field == "dgje"            ? &t.totals.songFee
            : field == "yskje"           ? &t.totals.received
                                         : &*t.totals.expense;
        *target = text;
        try {
            orderHeaderFromTexts(t);
            QFAIL("converted");
        } catch (const ConversionError& e) {
            // ConversionError carries the offending text itself, the empty string included.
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
    // Only drq, khmc1 and ywy are checked on success; the song fee is never converted here, since
    // rows that need no service date succeed although it reads "not read".
    void lineHeaderConvertsWhatTheWriteCopies()
    {
        QFETCH(LineKind, kind);
        QFETCH(LineWrite, write);
        QFETCH(bool, needsServiceDate);
        // The service date is emptied so a row throws exactly when its write copies that date, and
        // the result is compared with needsServiceDate.
        OrderHeaderTexts t = orderHeaderToTexts(stored(), false);
        t.totals.songFee = QStringLiteral("not read");
        t.fwdrq.clear();
        bool failed = false;
        try {
            const OrderHeader h = orderHeaderForLine(t, kind, write);
            QCOMPARE(h.drq, stored().drq);
            QCOMPARE(h.khmc1, stored().khmc1);
            QCOMPARE(h.ywy, stored().ywy);
        } catch (const ConversionError&) {
            failed = true;
        }
        QCOMPARE(failed, needsServiceDate);
        // An impossible day makes every kind and write throw, so the registration date is
        // converted for every line write.
        t.drq = QStringLiteral("2024-5-32");
        QVERIFY_THROWS_EXCEPTION(ConversionError, orderHeaderForLine(t, kind, write));
    }

    // Lines added elsewhere while an editor was open: the header it stores
    // on close takes the income total from the lines as they are then.
    void editedHeaderFollowsStoredLines_data() { addBackendRows(); }
    // The second income line is written after the editor took its opened texts, so those texts
    // know only the first.
    void editedHeaderFollowsStoredLines()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const OrderHeader h = sampleOrderHeader();
        insertOrderHeader(t.db(), h);
        writeIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("司仪"), 1, 1200.5, 1200.5, {}});
        const OrderHeaderTexts opened = orderHeaderToTexts(h, true);
        OrderHeaderTexts shown = opened;
        writeIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("灯光"), 1, 1000, 1000, {}});
        shown.bzsm = QStringLiteral("改过");
        // Both the plain and the with-expenses store take srzje from the stored lines, 1200.5 +
        // 1000 = 2200.5, even though both total sources are Typed.
        for (const bool withExpenses : {false, true}) {
            storeEditedOrderHeader(t.db(), {opened, shown, TotalSource::Typed, TotalSource::Typed, withExpenses});
            const OrderHeader s = *readOrderHeader(t.db(), h.djh);
            QCOMPARE(s.bzsm, QStringLiteral("改过"));
            QCOMPARE(s.srzje, 2200.5);
            QCOMPARE(s.ddzje, 2200.0);
            QCOMPARE(s.yskje, 300.0);
            // Each checked qkje in these tests equals ddzje minus yskje: 2200 - 300 = 1900.
            QCOMPARE(s.qkje, 1900.0);
        }
        // A text that does not convert stores nothing.
        shown.totals.songFee = QStringLiteral("5o");
        shown.bzsm = QStringLiteral("不存");
        // The conversion error is raised before any write, so the remark stored by the loop is
        // still there.
        QVERIFY_THROWS_EXCEPTION(ConversionError, storeEditedOrderHeader(t.db(), {opened, shown, TotalSource::Typed, TotalSource::Typed, false}));
        QCOMPARE(readOrderHeader(t.db(), h.djh)->bzsm, QStringLiteral("改过"));
    }

    // Two workstations on one order: B adds a receipt, deletes the only
    // expense line, completes the order and edits the remark while A's
    // editor with expenses is open; A changes the song fee and saves.
    void headerSaveKeepsWhatAnotherWorkstationChanged_data() { addBackendRows(); }
    void headerSaveKeepsWhatAnotherWorkstationChanged()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        // a and b are separate connections to the same database, standing for two workstations.
        const QSqlDatabase a = t.db();
        const OtherWorkstation other(t, QStringLiteral("workstation_b"));
        const QSqlDatabase& b = other.db;
        OrderHeader h = sampleOrderHeader();
        h.zcje = 500;
        insertOrderHeader(a, h);
        // The row's zcje is set by SQL after the insert, so the test does not depend on
        // insertOrderHeader storing it.
        execSql(a, QStringLiteral("update h_ddhzb set zcje=500 where djh=:djh"), {{":djh", h.djh}});
        writeIncomeLine(a, LineWrite::New, h, {0, QStringLiteral("司仪"), 1, 1200.5, 1200.5, {}});
        writeReceiptLine(a, LineWrite::New, h, {0, h.drq, QStringLiteral("定金"), 300, {}, {}});
        writeExpenseLine(a, LineWrite::New, h, {0, {}, {}, QStringLiteral("鲜花"), 1, 500, 500, {}, {}});

        // Opened with expenses while receipt and expense lines exist, both totals report Lines as
        // their source.
        const OpenedOrder openedA = *openOrderForEditor(a, h.djh, true);
        QCOMPARE(openedA.received, TotalSource::Lines);
        QCOMPARE(openedA.expense, TotalSource::Lines);

        // B, in its own editor: lines, state and remark, stored on close.
        const OpenedOrder openedB = *openOrderForEditor(b, h.djh, true);
        // After B the receipts sum to 300 + 200 = 500 and no expense line is left, which is what
        // A's later save must pick up.
        writeReceiptLine(b, LineWrite::New, h, {0, h.drq, QStringLiteral("尾款"), 200, {}, {}});
        deleteOrderLines(b, LineKind::Expense, h.djh, true);
        OrderHeaderTexts byB = openedB.texts;
        byB.ddzt = orderDoneState();
        byB.bzsm = QStringLiteral("B的备注");
        QVERIFY(storeEditedOrderHeader(b, {openedB.texts, byB, TotalSource::Lines, TotalSource::Lines, true}).stored);

        OrderHeaderTexts byA = openedA.texts;
        byA.totals.songFee = QStringLiteral("50");
        // A saves from its older snapshot with only the song fee changed: B's state and remark
        // stay, and the totals come from the lines as stored now, giving yskje 500 and zcje 0.
        QVERIFY(storeEditedOrderHeader(a, {openedA.texts, byA, TotalSource::Lines, TotalSource::Lines, true}).stored);
        OrderHeader s = *readOrderHeader(a, h.djh);
        QCOMPARE(s.srzje, 1200.5);
        QCOMPARE(s.yskje, 500.0);
        QCOMPARE(s.zcje, 0.0);
        QCOMPARE(s.dgje, 50.0);
        QCOMPARE(s.ddzje, 1250.0);
        QCOMPARE(s.qkje, 750.0);
        QCOMPARE(s.ddzt, orderDoneState());
        QCOMPARE(s.bzsm, QStringLiteral("B的备注"));

        // A received total typed over stands, when stored and when reopened,
        // until a receipt line operation gives the lines' sum again.
        OpenedOrder o = *openOrderForEditor(a, h.djh, false);
        OrderHeaderTexts typed = o.texts;
        typed.totals.received = QStringLiteral("1000");
        QVERIFY(storeEditedOrderHeader(a, {o.texts, typed, TotalSource::Typed, TotalSource::Lines, false}).stored);
        QCOMPARE(readOrderHeader(a, h.djh)->yskje, 1000.0);
        // Reopening reports the received source as Typed, and saving with it keeps 1000, so qkje
        // is 1250 - 1000 = 250.
        o = *openOrderForEditor(a, h.djh, false);
        QCOMPARE(o.received, TotalSource::Typed);
        QVERIFY(storeEditedOrderHeader(a, {o.texts, o.texts, o.received, TotalSource::Lines, false}).stored);
        QCOMPARE(readOrderHeader(a, h.djh)->yskje, 1000.0);
        QCOMPARE(readOrderHeader(a, h.djh)->qkje, 250.0);
        // Passing Lines for received, as after a receipt line operation, restores the lines' sum
        // of 500.
        QVERIFY(storeEditedOrderHeader(a, {o.texts, o.texts, TotalSource::Lines, TotalSource::Lines, false}).stored);
        QCOMPARE(readOrderHeader(a, h.djh)->yskje, 500.0);
        QCOMPARE(readOrderHeader(a, h.djh)->ddzt, orderDoneState()); // the modify editor leaves the state
    }

    // Both changed the remark since A opened: nothing is stored until A
    // answers, and the answer decides.
    void bothChangedTheSameFieldIsAsked_data() { addBackendRows(); }
    void bothChangedTheSameFieldIsAsked()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase a = t.db();
        const OtherWorkstation other(t, QStringLiteral("workstation_b"));
        const QSqlDatabase& b = other.db;
        const OrderHeader h = sampleOrderHeader();
        insertOrderHeader(a, h);
        const OpenedOrder opened = *openOrderForEditor(a, h.djh, false);
        OrderHeaderTexts byB = opened.texts;
        byB.bzsm = QStringLiteral("B的备注");
        byB.qbaddr = QStringLiteral("小礼堂");
        // B stores first from the same opened texts, changing the remark and the address.
        QVERIFY(storeEditedOrderHeader(b, {opened.texts, byB, opened.received, TotalSource::Lines, false}).stored);

        OrderHeaderTexts byA = opened.texts;
        byA.bzsm = QStringLiteral("A的备注");
        // A's three changes cover each case: the remark differs from B's, the address equals B's,
        // and lb was changed by A alone.
        byA.qbaddr = QStringLiteral("小礼堂"); // the same change: no question
        byA.lb = QStringLiteral("满月");
        const EditedOrder edited{opened.texts, byA, opened.received, TotalSource::Lines, false};
        EditedOrderSave r = storeEditedOrderHeader(a, edited);
        // A conflict blocks the whole save; only bzsm is reported, with the column, its caption,
        // the stored value and A's value.
        QVERIFY(!r.stored);
        QCOMPARE(r.conflicts.size(), size_t(1));
        const HeaderConflict& c = r.conflicts.front();
        QCOMPARE(QStringList({c.column, c.caption, c.stored, c.shown}).join(QLatin1Char('|')),
                 QStringLiteral("bzsm|备注说明|B的备注|A的备注"));
        QCOMPARE(readOrderHeader(a, h.djh)->lb, h.lb); // nothing written

        for (const ConflictChoice choice : {ConflictChoice::KeepStored, ConflictChoice::Overwrite}) {
            // An answer maps a column to a choice and the stored value it was given for; either
            // choice stores A's other changes.
            r = storeEditedOrderHeader(a, edited, {{QStringLiteral("bzsm"), {choice, QStringLiteral("B的备注")}}});
            QVERIFY(r.stored);
            const OrderHeader s = *readOrderHeader(a, h.djh);
            QCOMPARE(s.bzsm, choice == ConflictChoice::KeepStored ? QStringLiteral("B的备注") : QStringLiteral("A的备注"));
            QCOMPARE(s.lb, QStringLiteral("满月"));
            QCOMPARE(s.qbaddr, QStringLiteral("小礼堂"));
            // Resets the remark so the next choice meets the same stored value its answer names.
            execSql(a, QStringLiteral("update h_ddhzb set bzsm='B的备注' where djh=:djh"), {{":djh", h.djh}});
        }
        // An answer given for another stored value is asked again.
        execSql(b, QStringLiteral("update h_ddhzb set bzsm='又改了' where djh=:djh"), {{":djh", h.djh}});
        // The answer still names the old stored value, so it no longer matches and the save is
        // refused again.
        QVERIFY(!storeEditedOrderHeader(a, edited, {{QStringLiteral("bzsm"), {ConflictChoice::Overwrite, QStringLiteral("B的备注")}}}).stored);
    }

    // B empties the books while A's modify editor is open: A's header save
    // and every line write under the order fail, nothing stored.
    void writesUnderAGoneOrderStoreNothing_data() { addBackendRows(); }
    void writesUnderAGoneOrderStoreNothing()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase a = t.db();
        const OtherWorkstation other(t, QStringLiteral("workstation_b"));
        const QSqlDatabase& b = other.db;
        OrderHeader h = sampleOrderHeader();
        insertOrderHeader(a, h);
        writeIncomeLine(a, LineWrite::New, h, {0, QStringLiteral("司仪"), 1, 100, 100, {}});
        // The id of the only income line, kept for the modify write and the single delete after
        // the wipe.
        const qint64 line = scalar(a, QStringLiteral("select iid from h_ddsrmxb")).toLongLong();
        const OpenedOrder opened = *openOrderForEditor(a, h.djh, true);
        // Initialise::run on B's connection wipes the data while A's editor still holds its opened
        // texts.
        Initialise::run(b);

        OrderHeaderTexts shown = opened.texts;
        // headerRequired makes the save demand an existing header row, so it throws
        // RecordGoneError instead of writing.
        shown.headerRequired = true;
        try {
            storeEditedOrderHeader(a, {opened.texts, shown, TotalSource::Lines, TotalSource::Lines, false});
            QFAIL("stored");
        } catch (const RecordGoneError& e) {
            QCOMPARE(e.text(), QStringLiteral("这条记录已不存在，可能已被其他工作站删除"));
        }
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, storeEditedOrderHeader(a, {opened.texts, shown, TotalSource::Lines, TotalSource::Lines, true}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, updateOrderHeader(a, h));
        // With headerRequired set on the header, each new line write, the modify write and both
        // deletes throw, and no line or header is left.
        h.headerRequired = true;
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, writeIncomeLine(a, LineWrite::New, h, {0, QStringLiteral("灯光"), 1, 77, 77, {}}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, writeReceiptLine(a, LineWrite::New, h, {0, h.drq, QStringLiteral("定金"), 77, {}, {}}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, writeExpenseLine(a, LineWrite::New, h, {0, {}, {}, QStringLiteral("鲜花"), 1, 77, 77, {}, {}}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, writeIncomeLine(a, LineWrite::ModifyOrderEditor, h, {line, QStringLiteral("灯光"), 1, 77, 77, {}}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, deleteOrderLine(a, LineKind::Income, line));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, deleteOrderLines(a, LineKind::Income, h.djh, true));
        QVERIFY(!orderHasLines(a, h.djh));
        QVERIFY(!orderHeaderStored(a, h.djh));
        // The new-order editor stores lines before its header, as ever.
        h.headerRequired = false;
        writeIncomeLine(a, LineWrite::New, h, {0, QStringLiteral("灯光"), 1, 77, 77, {}});
        QVERIFY(orderHasLines(a, h.djh));
    }

    void unstoredOrderIsDiscarded_data() { addBackendRows(); }
    void unstoredOrderIsDiscarded()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        // Two reservations with the same time and prefix return different numbers; lines are
        // written under both without any header.
        const QString mine = reserveOrderNo(db, QDateTime(QDate(2024, 5, 7), QTime(9, 0)), QStringLiteral("01"));
        const QString other = reserveOrderNo(db, QDateTime(QDate(2024, 5, 7), QTime(9, 0)), QStringLiteral("01"));
        for (const QString& djh : {mine, other}) {
            OrderHeader h = stored();
            h.djh = djh;
            writeIncomeLine(db, LineWrite::New, h, {0, QStringLiteral("司仪"), 1, 500, 500, {}});
            writeReceiptLine(db, LineWrite::New, h, {0, h.drq, QStringLiteral("定金"), 300, {}, {}});
            writeExpenseLine(db, LineWrite::New, h, {0, {}, {}, QStringLiteral("鲜花"), 1, 80, 80, {}, {}});
        }
        QVERIFY(orderHasLines(db, mine));

        // Only mine loses its lines; its row in h_ddbhyl gets sfrq set while the other's stays
        // NULL.
        discardUnstoredOrder(db, mine, QDateTime(QDate(2024, 5, 7), QTime(9, 30)));
        QVERIFY(!orderHasLines(db, mine));
        QVERIFY(orderHasLines(db, other));
        QCOMPARE(count(db, QStringLiteral("select count(*) from h_ddbhyl where djh=:djh and sfrq is not null"), mine), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from h_ddbhyl where djh=:djh and sfrq is null"), other), 1);
        // Freed, not handed out again.
        QVERIFY(reserveOrderNo(db, QDateTime(QDate(2024, 5, 7), QTime(9, 0)), QStringLiteral("01")) > other);

        // A stored order keeps its lines.
        OrderHeader h = stored();
        h.djh = other;
        insertOrderHeader(db, h);
        // Once a header is stored for it, a discard leaves the order's lines, so the sums stay 500
        // and 80.
        discardUnstoredOrder(db, other, QDateTime(QDate(2024, 5, 7), QTime(9, 30)));
        QCOMPARE(orderLineSum(db, LineKind::Income, other), 500.0);
        QCOMPARE(orderLineSum(db, LineKind::Expense, other), 80.0);
    }

    void gridRowsReadAsLines_data() { addBackendRows(); }
    void gridRowsReadAsLines()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const OrderHeader h = stored();
        // The amount 500.5 is 2 × 250.25 and is written as given.
        writeIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("司仪"), 2, 250.25, 500.5, QStringLiteral("r")});
        writeReceiptLine(t.db(), LineWrite::New, h,
                         {0, QDateTime(QDate(2024, 6, 1), QTime(9, 5)), QStringLiteral("定金"), 300, QStringLiteral("现金"), QStringLiteral("r2")});
        writeExpenseLine(t.db(), LineWrite::New, h,
                         {0, QStringLiteral("G01"), QStringLiteral("花艺"), QStringLiteral("鲜花"), 3, 12.5, 40, QStringLiteral("r3"), {}});
        // Reads the first row of each kind into a map keyed by lower-cased field names, so the
        // FromRow readers get the same keys whatever case the backend reports.
        const auto rowOf = [&](LineKind kind) {
            SqlQuery q = storedOrderLines(t.db(), kind, h.djh);
            q.next();
            QVariantMap row;
            const QSqlRecord r = q.raw().record();
            for (int i = 0; i < r.count(); ++i)
                row.insert(r.fieldName(i).toLower(), r.value(i));
            return row;
        };
        const IncomeLine i = incomeLineFromRow(rowOf(LineKind::Income));
        // Written with id 0, the line reads back with the id storage gave it.
        QVERIFY(i.id > 0);
        QCOMPARE(i.item, QStringLiteral("司仪"));
        QCOMPARE(i.price, 250.25);
        QCOMPARE(i.amount, 500.5);
        const ReceiptLine r = receiptLineFromRow(rowOf(LineKind::Receipt));
        QCOMPARE(r.date, QDateTime(QDate(2024, 6, 1), QTime(9, 5)));
        QCOMPARE(r.settlement, QStringLiteral("现金"));
        const ExpenseLine e = expenseLineFromRow(rowOf(LineKind::Expense));
        QCOMPARE(e.partnerName, QStringLiteral("花艺"));
        QCOMPARE(e.quantity, 3.0);
        QCOMPARE(e.amount, 40.0);
        QCOMPARE(e.remark, QStringLiteral("r3"));
    }
};

QTEST_MAIN(TestOrderHeader)
#include "tst_orderheader.moc"
