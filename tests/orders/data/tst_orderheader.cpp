/*
 * Tests the order header's storage and its conversion to and from editor texts against a test
 * database. Several tests run once for each row their addBackendRows data function adds. Each
 * database test opens a database and ensures the business schema. It then drives
 * insertOrderHeader, the update functions, line writes or storeEditedOrderHeader, and reads the
 * row back with readOrderHeader. Headers are compared through show, which joins every kept field
 * into one string. The two-workstation tests add a second connection named workstation_b. They
 * check that an edit save merges what was stored since the editor opened, asks about fields both
 * sides changed, and fails once the order is gone.
 */
#include "storedlines.h"
#include "moneyliteral.h"
#include "data/amount.h"
#include "data/db.h"
#include "orders/data/orderdb.h"
#include "orderfixture.h"
#include "orders/data/orderheadertexts.h"
#include "data/schema.h"
#include "data/initialise.h"
#include "data/recordgone.h"
#include "testdb.h"
#include <QSet>
#include <QTest>
#include <algorithm>

// Registers the line enums as metatypes so QTest data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(LineKind)
Q_DECLARE_METATYPE(LineWrite)

namespace {

// A sample header with a service date and amounts that have a fractional part. A round trip that
// dropped decimals, for example 1200.1 read back as 1200, would then show as a difference.
OrderHeader stored()
{
    OrderHeader h = sampleOrderHeader();
    h.serviceDate = QDateTime(QDate(2024, 10, 1), QTime(18, 30));
    h.songFee = "0.1"_money;
    h.orderTotal = "1200.1"_money;
    h.outstanding = "900.1"_money;
    return h;
}

// The fields a header round trip must keep.
QString show(const OrderHeader& h)
{
    // Joining the fields with '|' into one QString lets a single QCOMPARE cover every field and
    // print both sides when they differ. Dates use ISO text, so an invalid date becomes an empty
    // segment.
    return QStringList{h.documentNo, h.orderNo, h.registrationDate.toString(Qt::ISODate), h.category, h.customer1, h.phone1, h.address1, h.customer2, h.phone2,
                       h.address2, h.serviceDate.toString(Qt::ISODate), h.employee, h.venue, h.incomeTotal.text(),
                       h.songFee.text(), h.discount.text(), h.orderTotal.text(), h.received.text(),
                       h.outstanding.text(), h.remark, h.state, h.expenseTotal.text()}
        .join(QLatin1Char('|'));
}

int count(const QSqlDatabase& db, const QString& sql, const QString& documentNo)
{
    // Runs a scalar query with the document number bound to :djh and returns the first value as an
    // int.
    return scalar(db, sql, {{":djh", documentNo}}).toInt();
}

} // namespace

// Each test with a _data function calling addBackendRows runs once per row it adds. Tests without
// one work on values only and need no database.
class TestOrderHeader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One data row per backend, from addBackendRows.
    void storedHeaderReadsBack_data() { addBackendRows(); }
    // Covers the absent case, insert, both update variants and a row holding only its key.
    void storedHeaderReadsBack()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        // Before any insert, both readOrderHeader and orderHeaderStored report the document number
        // as absent.
        QVERIFY(!readOrderHeader(t.db(), stored().documentNo));
        QVERIFY(!orderHeaderStored(t.db(), stored().documentNo));

        // The insert stores the open state whatever state the header carries, so the expected
        // header is given orderOpenState before comparing.
        insertOrderHeader(t.db(), stored());
        OrderHeader expected = stored();
        expected.state = orderOpenState();
        QCOMPARE(show(*readOrderHeader(t.db(), stored().documentNo)), show(expected));
        QVERIFY(orderHeaderStored(t.db(), stored().documentNo));

        // The modify editor's update keeps state and expense total; the one
        // with expenses writes them.
        execSql(t.db(), QStringLiteral("update h_ddhzb set ddzt='完结', zcje=500 where djh=:djh"), {{":djh", expected.documentNo}});
        // The changed header carries the open state and no expense total. The comparison after
        // updateOrderHeader proves the update ignores both fields and keeps the done state and the
        // 500 set directly in SQL.
        OrderHeader changed = expected;
        changed.venue = QStringLiteral("小礼堂");
        changed.songFee = "50"_money;
        changed.state = orderOpenState();
        changed.expenseTotal = Money();
        updateOrderHeader(t.db(), changed);
        OrderHeader afterModify = changed;
        afterModify.state = orderDoneState();
        afterModify.expenseTotal = "500"_money;
        QCOMPARE(show(*readOrderHeader(t.db(), expected.documentNo)), show(afterModify));
        // updateOrderHeaderWithExpenses writes the state and expense total as given, even an empty
        // state, so the row then matches changed field for field.
        changed.state = QString();
        changed.expenseTotal = "12.25"_money;
        updateOrderHeaderWithExpenses(t.db(), changed);
        QCOMPARE(show(*readOrderHeader(t.db(), expected.documentNo)), show(changed));

        // A row with nothing but its key: NULL amounts read as 0, NULL dates as none.
        execSql(t.db(), QStringLiteral("insert into h_ddhzb(djh) values('H0')"));
        // The columns are nulled explicitly after the insert, so the reads below meet NULLs
        // whatever defaults the schema gives them.
        execSql(t.db(), QStringLiteral("update h_ddhzb set srzje=null, zcje=null, drq=null where djh='H0'"));
        const OrderHeader bare = *readOrderHeader(t.db(), QStringLiteral("H0"));
        // NULL money reads as a zero Money whose text is "0".
        QCOMPARE(bare.incomeTotal.text(), QStringLiteral("0"));
        QCOMPARE(bare.expenseTotal.text(), QStringLiteral("0"));
        QVERIFY(!bare.registrationDate.isValid());
        // An invalid registration date becomes an empty text, not a conversion error, when turned
        // into texts.
        QCOMPARE(orderHeaderToTexts(bare).registrationDate, QString());
        // headerFieldText looks a field up by column name: zcje is the expense total, shown as "0"
        // here.
        QCOMPARE(headerFieldText(bare, orderHeaderField("zcje")), QStringLiteral("0"));
    }

    // Checks that texts hold the dates and strings while amounts come only from the header.
    void textsRoundTrip()
    {
        OrderHeader h = stored();
        h.expenseTotal = "80.5"_money;
        h.state = orderDoneState();
        const OrderHeaderTexts t = orderHeaderToTexts(h);
        // The registration date is formatted as yyyy-MM-dd and the service date as yyyy-MM-dd
        // HH:mm:ss. 2024-05-07 comes from sampleOrderHeader and 2024-10-01 18:30 from stored.
        QCOMPARE(t.registrationDate, QStringLiteral("2024-05-07"));
        QCOMPARE(t.serviceDate, QStringLiteral("2024-10-01 18:30:00"));
        // dgje maps to the song fee, so the 0.1 set in stored shows as "0.1".
        QCOMPARE(headerFieldText(h, orderHeaderField("dgje")), QStringLiteral("0.1"));
        QCOMPARE(headerFieldText(h, orderHeaderField("zcje")), QStringLiteral("80.5"));
        // The amounts are the editor's to read at its fields: the texts have none.
        QVERIFY(!orderHeaderField("dgje").text(const_cast<OrderHeaderTexts&>(t), true));
        // Converting back from texts leaves every Money field default, as the songFee check shows.
        OrderHeader converted = orderHeaderFromTexts(t);
        QCOMPARE(converted.songFee, Money());
        // orderHeaderShown takes the texts' fields and the amounts of the header passed with them,
        // giving back h exactly.
        QCOMPARE(show(orderHeaderShown(t, h)), show(h));
        // Copying each Money field through its pointer-to-member from h fills what the texts lack.
        // After that the converted header must equal h, proving every non-amount field survives
        // the round trip.
        for (const OrderHeaderField& f : orderHeaderFields())
            if (const auto* m = std::get_if<Money OrderHeader::*>(&f.value))
                converted.*(*m) = h.*(*m);
        QCOMPARE(show(converted), show(h));
    }

    // Every field of the header table is a column of h_ddhzb of its type,
    // and each shown field has a place and a name of its own in the editors.
    void headerFieldsAreTheTablesColumns()
    {
        // Finds h_ddhzb among the schema's business tables by comparing its C-string name.
        const auto table = std::find_if(schema::businessTables().begin(), schema::businessTables().end(),
                                        [](const schema::Table& t) { return qstrcmp(t.name, "h_ddhzb") == 0; });
        QVERIFY(table != schema::businessTables().end());
        // columns starts with every table column and loses one per matching field, so a leftover
        // column at the end has no field. places and names catch duplicates.
        QSet<QString> columns, places, names;
        for (const schema::Column& c : table->columns)
            columns << QString::fromLatin1(c.name);
        // Every field must match a column and its type, and have a unique objectName. Only non-key
        // fields must also have a unique place.
        for (const OrderHeaderField& f : orderHeaderFields()) {
            const QString column = QString::fromLatin1(f.column);
            const auto c = std::find_if(table->columns.begin(), table->columns.end(),
                                        [&](const schema::Column& c) { return column == QLatin1String(c.name); });
            QVERIFY2(c != table->columns.end(), qPrintable(column));
            // The variant's member type decides the expected column type: Money gives Money,
            // QDateTime gives DateTime, and anything else gives Text.
            const schema::Type type = std::holds_alternative<Money OrderHeader::*>(f.value) ? schema::Type::Money
                : std::holds_alternative<QDateTime OrderHeader::*>(f.value)                 ? schema::Type::DateTime
                                                                                             : schema::Type::Text;
            QVERIFY2(c->type == type, qPrintable(column));
            columns.remove(column);
            QVERIFY2(!names.contains(QString::fromLatin1(f.objectName)), f.objectName);
            names << QString::fromLatin1(f.objectName);
            // Key fields skip the place check, so they may share a place with another field.
            if (f.kind == HeaderFieldKind::Key)
                continue;
            QVERIFY2(!places.contains(QString::number(f.place)), qPrintable(column));
            places << QString::number(f.place);
        }
        // An empty set means every h_ddhzb column is covered by some field.
        QCOMPARE(columns, QSet<QString>{});
    }

    // Each field keeps its own value through the statements and the texts.
    void everyHeaderFieldTravels_data() { addBackendRows(); }
    // Gives each field a value no other field has, so two fields mapped to one column or swapped
    // would show as a mismatch.
    void everyHeaderFieldTravels()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        OrderHeader h;
        // n counts fields from 1 and makes every value unique. The third field, for example, gets
        // the text "<column>-3", the date 2024-01-03 10:03 or fromUnits(3 * kScale + 2500).
        int n = 0;
        for (const OrderHeaderField& f : orderHeaderFields()) {
            ++n;
            if (const auto* m = std::get_if<QString OrderHeader::*>(&f.value))
                h.*(*m) = QStringLiteral("%1-%2").arg(QLatin1String(f.column)).arg(n);
            else if (const auto* m = std::get_if<QDateTime OrderHeader::*>(&f.value))
                h.*(*m) = QDateTime(QDate(2024, 1, n), QTime(10, n));
            else
                h.*std::get<Money OrderHeader::*>(f.value) = Money::fromUnits(n * Money::kScale + 2500);
        }
        // Insert alone forces the open state and is followed by the update that writes state and
        // expense total, so every field's value reaches the row.
        insertOrderHeader(t.db(), h);
        updateOrderHeaderWithExpenses(t.db(), h);
        const OrderHeader read = *readOrderHeader(t.db(), h.documentNo);
        // Texts carry no amounts, so for the converted header only non-Amount fields are compared.
        const OrderHeader converted = orderHeaderFromTexts(orderHeaderToTexts(h));
        for (const OrderHeaderField& f : orderHeaderFields()) {
            QCOMPARE(headerFieldText(read, f), headerFieldText(h, f));
            if (f.kind != HeaderFieldKind::Amount)
                QCOMPARE(headerFieldText(converted, f), headerFieldText(h, f));
        }
    }

    // A save converts every date and names the first that is none.
    void saveRefusesWhatDoesNotConvert_data()
    {
        // Each row names a date column and the text put there. drq is the registration date and
        // fwdrq the service date.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("registration date empty") << "drq" << "";
        // Month 13 makes the text fail to parse as a date.
        QTest::newRow("service date not a date") << "fwdrq" << "2024-13-01";
    }
    void saveRefusesWhatDoesNotConvert()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        OrderHeaderTexts t = orderHeaderToTexts(stored());
        *(field == "drq" ? &t.registrationDate : &t.serviceDate) = text;
        try {
            // Conversion must throw ConversionError whose text is the offending input, the empty
            // string in the first row.
            orderHeaderFromTexts(t);
            QFAIL("converted");
        } catch (const ConversionError& e) {
            QCOMPARE(e.text(), text);
        }
    }

    // A line write converts only the dates it copies: the modify-order
    // editor's line changes work with an empty service date.
    void lineHeaderConvertsWhatTheWriteCopies_data()
    {
        // needsServiceDate tells whether orderHeaderForLine must convert the service date for that
        // kind and write.
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<LineWrite>("write");
        QTest::addColumn<bool>("needsServiceDate");
        // New income and receipt lines, and an income line modified in the new-order editor, need
        // the service date. A new expense line and the modify and expenses editors' changes do
        // not.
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
        OrderHeaderTexts t = orderHeaderToTexts(stored());
        // With the service date empty, conversion fails exactly in the rows that need it.
        t.serviceDate.clear();
        bool failed = false;
        try {
            const OrderHeader h = orderHeaderForLine(t, kind, write);
            // When conversion succeeds, the registration date, first customer and employee still
            // come through from the texts.
            QCOMPARE(h.registrationDate, stored().registrationDate);
            QCOMPARE(h.customer1, stored().customer1);
            QCOMPARE(h.employee, stored().employee);
        } catch (const ConversionError&) {
            failed = true;
        }
        QCOMPARE(failed, needsServiceDate);
        // Day 32 is no date, and the throw for every row shows the registration date is converted
        // for every kind and write.
        t.registrationDate = QStringLiteral("2024-5-32");
        QVERIFY_THROWS_EXCEPTION(ConversionError, orderHeaderForLine(t, kind, write));
    }

    // Lines added elsewhere while an editor was open: the header it stores
    // on close takes the income total from the lines as they are then.
    void editedHeaderFollowsStoredLines_data() { addBackendRows(); }
    // The opened header predates the second income line, and storeEditedOrderHeader must still
    // take the income total from the lines at save time.
    void editedHeaderFollowsStoredLines()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const OrderHeader h = sampleOrderHeader();
        insertOrderHeader(t.db(), h);
        // Income lines of 1200.5 and 1000 sum to the 2200.5 expected as income total after the
        // save.
        writeIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("司仪"), 1_money, 1200.5_money, 1200.5_money, {}});
        const OrderHeader opened = h;
        OrderHeader shown = opened;
        writeIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("灯光"), 1_money, 1000_money, 1000_money, {}});
        shown.remark = QStringLiteral("改过");
        // Both the modify editor's save and the expenses editor's save follow the lines.
        for (const bool withExpenses : {false, true}) {
            storeEditedOrderHeader(t.db(), {opened, shown, TotalSource::Typed, TotalSource::Typed, withExpenses});
            const OrderHeader s = *readOrderHeader(t.db(), h.documentNo);
            QCOMPARE(s.remark, QStringLiteral("改过"));
            // The order total 2200 is the income total 2200.5 plus the sample's song fee less its
            // discount, which net to -0.5. Outstanding is then 2200 - 300 received = 1900.
            QCOMPARE(s.incomeTotal.text(), QStringLiteral("2200.5"));
            // The typed received total 300 stays, since the received source is Typed.
            QCOMPARE(s.orderTotal.text(), QStringLiteral("2200"));
            QCOMPARE(s.received.text(), QStringLiteral("300"));
            QCOMPARE(s.outstanding.text(), QStringLiteral("1900"));
        }
    }

    // The rule's figures at the edge of what the books hold: the largest is
    // stored, one past it is refused naming its field, with nothing stored.
    void editedTotalsAtTheRange_data()
    {
        QTest::addColumn<QString>("songFee");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("received");
        // Each row's last value but one is either the refusal message or "orderTotal|outstanding"
        // as stored.
        QTest::addColumn<QString>("refused"); // the message, or the order total and outstanding stored
        QTest::addColumn<QString>("backend");
        for (const char* backend : {"sqlite", "postgres"}) {
            // Income 2200.5 + song fee 99999997799.9999 - discount 0.5 = 99999999999.9999, the
            // largest order total accepted. Outstanding is 99999999999.9999 - 300 =
            // 99999999699.9999.
            QTest::addRow("order total the largest, %s", backend)
                << "99999997799.9999" << "0.5" << "300" << "99999999999.9999|99999999699.9999" << backend;
            // Income 2200.5 + 99999997800 - 0.5 = 100000000000, one unit past the limit, so the
            // order total is refused.
            QTest::addRow("order total past it, %s", backend)
                << "99999997800" << "0.5" << "0" << "订单总金额 '100000000000' 超出范围（绝对值必须小于 1000 亿）" << backend;
            // The order total is 2200.5 - 99999999999.9999 = -99999997799.4999. Less 2200.5001
            // received this gives -100000000000, so the outstanding amount is refused below zero.
            QTest::addRow("outstanding past it, below 0, %s", backend)
                << "0" << "99999999999.9999" << "2200.5001"
                << "欠款金额 '-100000000000' 超出范围（绝对值必须小于 1000 亿）" << backend;
        }
    }
    void editedTotalsAtTheRange()
    {
        QFETCH(QString, songFee);
        QFETCH(QString, discount);
        QFETCH(QString, received);
        QFETCH(QString, refused);
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const OrderHeader h = sampleOrderHeader();
        insertOrderHeader(t.db(), h);
        writeIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("司仪"), 1_money, 2200.5_money, 2200.5_money, {}});
        OrderHeader shown = h;
        shown.songFee = *Money::fromText(songFee);
        shown.discount = *Money::fromText(discount);
        shown.received = *Money::fromText(received);
        shown.remark = QStringLiteral("改过");
        QString outcome;
        try {
            // The received total is typed from the row and the expense total follows the lines.
            // The remark change shows whether anything was stored.
            storeEditedOrderHeader(t.db(), {h, shown, TotalSource::Typed, TotalSource::Lines, false});
            const OrderHeader s = *readOrderHeader(t.db(), h.documentNo);
            outcome = s.orderTotal.text() + QLatin1Char('|') + s.outstanding.text();
        } catch (const ConversionError& e) {
            outcome = e.message();
            // On refusal the stored remark is still the original, so the store wrote nothing.
            QCOMPARE(readOrderHeader(t.db(), h.documentNo)->remark, h.remark);
        }
        QCOMPARE(outcome, refused);
    }

    // Lines whose sum the backend holds a hair off the stored total (SQLite
    // sums 0.1 + 0.2 to 0.30000000000000004): the total still follows them.
    void totalsOfFractionalLinesFollowTheLines_data() { addBackendRows(); }
    // Two receipt lines and two expense lines of 0.1 and 0.2 each sum to the stored 0.3. The
    // editor must see the lines as the source even if the backend's sum is a hair off.
    void totalsOfFractionalLinesFollowTheLines()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        OrderHeader h = sampleOrderHeader();
        h.received = "0.3"_money;
        h.expenseTotal = "0.3"_money;
        insertOrderHeader(t.db(), h);
        // Sets zcje to 0.3 directly so the stored expense total matches what the expense lines sum
        // to.
        execSql(t.db(), QStringLiteral("update h_ddhzb set zcje=0.3 where djh=:djh"), {{":djh", h.documentNo}});
        for (const Money je : {0.1_money, 0.2_money}) {
            writeReceiptLine(t.db(), LineWrite::New, h, {0, h.registrationDate, QStringLiteral("定金"), je, {}, {}});
            writeExpenseLine(t.db(), LineWrite::New, h, {0, {}, {}, QStringLiteral("鲜花"), 1_money, je, je, {}, {}});
        }
        const OpenedOrder o = *openOrderForEditor(t.db(), h.documentNo, true);
        QCOMPARE(o.received, TotalSource::Lines);
        QCOMPARE(o.expense, TotalSource::Lines);
    }

    // Two workstations on one order: B adds a receipt, deletes the only
    // expense line, completes the order and edits the remark while A's
    // editor with expenses is open; A changes the song fee and saves.
    void headerSaveKeepsWhatAnotherWorkstationChanged_data() { addBackendRows(); }
    // Checks that a save merges field by field against what was stored at open, so B's lines,
    // state and remark survive A's song fee change.
    void headerSaveKeepsWhatAnotherWorkstationChanged()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase a = t.db();
        const OtherWorkstation other(t, QStringLiteral("workstation_b"));
        const QSqlDatabase& b = other.db;
        OrderHeader h = sampleOrderHeader();
        h.expenseTotal = "500"_money;
        insertOrderHeader(a, h);
        // Sets the stored expense total to 500 to match the one expense line, so both totals open
        // as following the lines.
        execSql(a, QStringLiteral("update h_ddhzb set zcje=500 where djh=:djh"), {{":djh", h.documentNo}});
        writeIncomeLine(a, LineWrite::New, h, {0, QStringLiteral("司仪"), 1_money, 1200.5_money, 1200.5_money, {}});
        writeReceiptLine(a, LineWrite::New, h, {0, h.registrationDate, QStringLiteral("定金"), 300_money, {}, {}});
        writeExpenseLine(a, LineWrite::New, h, {0, {}, {}, QStringLiteral("鲜花"), 1_money, 500_money, 500_money, {}, {}});

        const OpenedOrder openedA = *openOrderForEditor(a, h.documentNo, true);
        QCOMPARE(openedA.received, TotalSource::Lines);
        QCOMPARE(openedA.expense, TotalSource::Lines);

        // B, in its own editor: lines, state and remark, stored on close.
        const OpenedOrder openedB = *openOrderForEditor(b, h.documentNo, true);
        writeReceiptLine(b, LineWrite::New, h, {0, h.registrationDate, QStringLiteral("尾款"), 200_money, {}, {}});
        // Removes the only expense line, which drops the expense lines' sum to zero.
        deleteOrderLines(b, LineKind::Expense, h.documentNo, true);
        OrderHeader byB = openedB.header;
        byB.state = orderDoneState();
        byB.remark = QStringLiteral("B的备注");
        // B stores its edit first with totals following the lines, so received becomes 300 + 200 =
        // 500 and expense becomes 0.
        QVERIFY(storeEditedOrderHeader(b, {openedB.header, byB, TotalSource::Lines, TotalSource::Lines, true}).stored);

        OrderHeader byA = openedA.header;
        byA.songFee = "50"_money;
        // A's opened header predates B's changes. Only the song fee differs from it, so the save
        // stores only that and recomputes the totals.
        QVERIFY(storeEditedOrderHeader(a, {openedA.header, byA, TotalSource::Lines, TotalSource::Lines, true}).stored);
        OrderHeader s = *readOrderHeader(a, h.documentNo);
        QCOMPARE(s.incomeTotal.text(), QStringLiteral("1200.5"));
        QCOMPARE(s.received.text(), QStringLiteral("500"));
        QCOMPARE(s.expenseTotal.text(), QStringLiteral("0"));
        QCOMPARE(s.songFee.text(), QStringLiteral("50"));
        // 1200.5 income + 50 song fee - 0.5 discount = 1250. Outstanding is 1250 - 500 received =
        // 750.
        QCOMPARE(s.orderTotal.text(), QStringLiteral("1250"));
        QCOMPARE(s.outstanding.text(), QStringLiteral("750"));
        QCOMPARE(s.state, orderDoneState());
        QCOMPARE(s.remark, QStringLiteral("B的备注"));

        // A received total typed over stands, when stored and when reopened,
        // until a receipt line operation gives the lines' sum again.
        OpenedOrder o = *openOrderForEditor(a, h.documentNo, false);
        // Opened with false, the modify editor, which leaves the state alone.
        OrderHeader typed = o.header;
        typed.received = "1000"_money;
        // A typed received of 1000 is stored in place of the lines' 500.
        QVERIFY(storeEditedOrderHeader(a, {o.header, typed, TotalSource::Typed, TotalSource::Lines, false}).stored);
        QCOMPARE(readOrderHeader(a, h.documentNo)->received.text(), QStringLiteral("1000"));
        o = *openOrderForEditor(a, h.documentNo, false);
        QCOMPARE(o.received, TotalSource::Typed);
        // Saving again with the source as reopened, Typed, keeps 1000, and outstanding is 1250 -
        // 1000 = 250.
        QVERIFY(storeEditedOrderHeader(a, {o.header, o.header, o.received, TotalSource::Lines, false}).stored);
        QCOMPARE(readOrderHeader(a, h.documentNo)->received.text(), QStringLiteral("1000"));
        QCOMPARE(readOrderHeader(a, h.documentNo)->outstanding.text(), QStringLiteral("250"));
        // Switching the received source to Lines brings the stored total back to the receipt
        // lines' 500.
        QVERIFY(storeEditedOrderHeader(a, {o.header, o.header, TotalSource::Lines, TotalSource::Lines, false}).stored);
        QCOMPARE(readOrderHeader(a, h.documentNo)->received.text(), QStringLiteral("500"));
        QCOMPARE(readOrderHeader(a, h.documentNo)->state, orderDoneState()); // the modify editor leaves the state
    }

    // Both changed the remark since A opened: nothing is stored until A
    // answers, and the answer decides.
    void bothChangedTheSameFieldIsAsked_data() { addBackendRows(); }
    // Compares the value at open, the stored value and A's shown value. A differing change by both
    // sides to one field is a conflict, while an equal change or a change by one side is merged.
    void bothChangedTheSameFieldIsAsked()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase a = t.db();
        const OtherWorkstation other(t, QStringLiteral("workstation_b"));
        const QSqlDatabase& b = other.db;
        const OrderHeader h = sampleOrderHeader();
        insertOrderHeader(a, h);
        const OpenedOrder opened = *openOrderForEditor(a, h.documentNo, false);
        OrderHeader byB = opened.header;
        byB.remark = QStringLiteral("B的备注");
        byB.venue = QStringLiteral("小礼堂");
        // B stores a remark and a venue change first, from the same opened header.
        QVERIFY(storeEditedOrderHeader(b, {opened.header, byB, opened.received, TotalSource::Lines, false}).stored);

        OrderHeader byA = opened.header;
        byA.remark = QStringLiteral("A的备注");
        byA.venue = QStringLiteral("小礼堂"); // the same change: no question
        byA.category = QStringLiteral("满月");
        const EditedOrder edited{opened.header, byA, opened.received, TotalSource::Lines, false};
        // A's save stops, not stored, and reports one conflict for bzsm with caption, B's stored
        // value and A's shown value.
        EditedOrderSave r = storeEditedOrderHeader(a, edited);
        QVERIFY(!r.stored);
        QCOMPARE(r.conflicts.size(), size_t(1));
        const HeaderConflict& c = r.conflicts.front();
        QCOMPARE(QStringList({c.column, c.caption, c.stored, c.shown}).join(QLatin1Char('|')),
                 QStringLiteral("bzsm|备注说明|B的备注|A的备注"));
        // Nothing is written while a conflict is open: A's category change is not stored either.
        QCOMPARE(readOrderHeader(a, h.documentNo)->category, h.category); // nothing written

        // An answer is keyed by column and carries the stored value it answered. KeepStored keeps
        // B's remark and Overwrite writes A's, and the rest of A's edit is stored with either.
        for (const ConflictChoice choice : {ConflictChoice::KeepStored, ConflictChoice::Overwrite}) {
            r = storeEditedOrderHeader(a, edited, {{QStringLiteral("bzsm"), {choice, QStringLiteral("B的备注")}}});
            QVERIFY(r.stored);
            const OrderHeader s = *readOrderHeader(a, h.documentNo);
            QCOMPARE(s.remark, choice == ConflictChoice::KeepStored ? QStringLiteral("B的备注") : QStringLiteral("A的备注"));
            QCOMPARE(s.category, QStringLiteral("满月"));
            QCOMPARE(s.venue, QStringLiteral("小礼堂"));
            // Restores B's remark so the next choice faces the same stored value its answer names.
            execSql(a, QStringLiteral("update h_ddhzb set bzsm='B的备注' where djh=:djh"), {{":djh", h.documentNo}});
        }
        // An answer given for another stored value is asked again.
        execSql(b, QStringLiteral("update h_ddhzb set bzsm='又改了' where djh=:djh"), {{":djh", h.documentNo}});
        // The answer names "B的备注" but the stored remark is now different, so the save stops again
        // without storing.
        QVERIFY(!storeEditedOrderHeader(a, edited, {{QStringLiteral("bzsm"), {ConflictChoice::Overwrite, QStringLiteral("B的备注")}}}).stored);
    }

    // B empties the books while A's modify editor is open: A's header save
    // and every line write under the order fail, nothing stored.
    void writesUnderAGoneOrderStoreNothing_data() { addBackendRows(); }
    // Covers the header save and each line write on an order that workstation B has removed by
    // running Initialise on its connection.
    void writesUnderAGoneOrderStoreNothing()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase a = t.db();
        const OtherWorkstation other(t, QStringLiteral("workstation_b"));
        const QSqlDatabase& b = other.db;
        OrderHeader h = sampleOrderHeader();
        insertOrderHeader(a, h);
        writeIncomeLine(a, LineWrite::New, h, {0, QStringLiteral("司仪"), 1_money, 100_money, 100_money, {}});
        // Keeps the one income line's id for the modify and delete attempts below.
        const qint64 line = scalar(a, QStringLiteral("select iid from h_ddsrmxb")).toLongLong();
        const OpenedOrder opened = *openOrderForEditor(a, h.documentNo, true);
        Initialise::run(b);

        OrderHeader shown = opened.header;
        // With headerRequired set, the save must find the header row and throws RecordGoneError
        // when it is gone.
        shown.headerRequired = true;
        try {
            storeEditedOrderHeader(a, {opened.header, shown, TotalSource::Lines, TotalSource::Lines, false});
            QFAIL("stored");
        } catch (const RecordGoneError& e) {
            // The error text is the fixed message for a record deleted elsewhere.
            QCOMPARE(e.text(), QStringLiteral("这条记录已不存在，可能已被其他工作站删除"));
        }
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, storeEditedOrderHeader(a, {opened.header, shown, TotalSource::Lines, TotalSource::Lines, true}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, updateOrderHeader(a, h));
        // headerRequired on the header makes every line write and delete check the header first
        // and throw rather than store a line under a gone order.
        h.headerRequired = true;
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, writeIncomeLine(a, LineWrite::New, h, {0, QStringLiteral("灯光"), 1_money, 77_money, 77_money, {}}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, writeReceiptLine(a, LineWrite::New, h, {0, h.registrationDate, QStringLiteral("定金"), 77_money, {}, {}}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, writeExpenseLine(a, LineWrite::New, h, {0, {}, {}, QStringLiteral("鲜花"), 1_money, 77_money, 77_money, {}, {}}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, writeIncomeLine(a, LineWrite::ModifyOrderEditor, h, {line, QStringLiteral("灯光"), 1_money, 77_money, 77_money, {}}));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, deleteOrderLine(a, LineKind::Income, line));
        QVERIFY_THROWS_EXCEPTION(RecordGoneError, deleteOrderLines(a, LineKind::Income, h.documentNo, true));
        // After all the refused writes, the order has no lines and no header.
        QVERIFY(!orderHasLines(a, h.documentNo));
        QVERIFY(!orderHeaderStored(a, h.documentNo));
        // The new-order editor stores lines before its header, as ever.
        h.headerRequired = false;
        // With headerRequired false the write does not check for a header, so lines can be stored
        // before their header exists.
        writeIncomeLine(a, LineWrite::New, h, {0, QStringLiteral("灯光"), 1_money, 77_money, 77_money, {}});
        QVERIFY(orderHasLines(a, h.documentNo));
    }

    void unstoredOrderIsDiscarded_data() { addBackendRows(); }
    // Checks that discarding a never-stored order removes its lines and frees its number, while a
    // stored order is left as it is.
    void unstoredOrderIsDiscarded()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const QSqlDatabase db = t.db();
        // Reserves two numbers for the same time and prefix, giving two distinct document numbers.
        const QString mine = reserveOrderNo(db, QDateTime(QDate(2024, 5, 7), QTime(9, 0)), QStringLiteral("01"));
        const QString other = reserveOrderNo(db, QDateTime(QDate(2024, 5, 7), QTime(9, 0)), QStringLiteral("01"));
        // Both orders get income, receipt and expense lines without any header row.
        for (const QString& documentNo : {mine, other}) {
            OrderHeader h = stored();
            h.documentNo = documentNo;
            writeIncomeLine(db, LineWrite::New, h, {0, QStringLiteral("司仪"), 1_money, 500_money, 500_money, {}});
            writeReceiptLine(db, LineWrite::New, h, {0, h.registrationDate, QStringLiteral("定金"), 300_money, {}, {}});
            writeExpenseLine(db, LineWrite::New, h, {0, {}, {}, QStringLiteral("鲜花"), 1_money, 80_money, 80_money, {}, {}});
        }
        QVERIFY(orderHasLines(db, mine));

        // Only mine's lines go, and its reservation row in h_ddbhyl gets a non-null sfrq. Other's
        // reservation keeps sfrq null.
        discardUnstoredOrder(db, mine, QDateTime(QDate(2024, 5, 7), QTime(9, 30)));
        QVERIFY(!orderHasLines(db, mine));
        QVERIFY(orderHasLines(db, other));
        QCOMPARE(count(db, QStringLiteral("select count(*) from h_ddbhyl where djh=:djh and sfrq is not null"), mine), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from h_ddbhyl where djh=:djh and sfrq is null"), other), 1);
        // Freed, not handed out again.
        QVERIFY(reserveOrderNo(db, QDateTime(QDate(2024, 5, 7), QTime(9, 0)), QStringLiteral("01")) > other);

        // A stored order keeps its lines.
        OrderHeader h = stored();
        h.documentNo = other;
        insertOrderHeader(db, h);
        // Other now has a header, so the discard leaves its lines. The income sum stays 500 and
        // the expense sum 80.
        discardUnstoredOrder(db, other, QDateTime(QDate(2024, 5, 7), QTime(9, 30)));
        QCOMPARE(orderLineSum(db, LineKind::Income, other).money(), std::optional<Money>(500_money));
        QCOMPARE(orderLineSum(db, LineKind::Expense, other).money(), std::optional<Money>(80_money));
    }

    void gridRowsReadAsLines_data() { addBackendRows(); }
    // Reads the stored lines as grid rows and converts each with its FromRow function.
    void gridRowsReadAsLines()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        const OrderHeader h = stored();
        writeIncomeLine(t.db(), LineWrite::New, h, {0, QStringLiteral("司仪"), 2_money, 250.25_money, 500.5_money, QStringLiteral("r")});
        writeReceiptLine(t.db(), LineWrite::New, h,
                         {0, QDateTime(QDate(2024, 6, 1), QTime(9, 5)), QStringLiteral("定金"), 300_money, QStringLiteral("现金"), QStringLiteral("r2")});
        writeExpenseLine(t.db(), LineWrite::New, h,
                         {0, QStringLiteral("G01"), QStringLiteral("花艺"), QStringLiteral("鲜花"), 3_money, 12.5_money, 40_money, QStringLiteral("r3"), {}});
        // Builds a row map from the first stored line of a kind. Field names are lower-cased so
        // the keys do not depend on the case the driver reports.
        const auto rowOf = [&](LineKind kind) {
            SqlQuery q = storedOrderLines(t.db(), kind, h.documentNo);
            q.next();
            QVariantMap row;
            const QSqlRecord r = q.raw().record();
            for (int i = 0; i < r.count(); ++i)
                row.insert(r.fieldName(i).toLower(), r.value(i));
            return row;
        };
        const IncomeLine i = incomeLineFromRow(rowOf(LineKind::Income));
        // A positive id shows the id assigned on insert is read back, though the line was written
        // with id 0.
        QVERIFY(i.id > 0);
        QCOMPARE(i.item, QStringLiteral("司仪"));
        // Price and amount are compared as given: 250.25 and 500.5 are not checked against the
        // quantity 2.
        QCOMPARE(i.price, 250.25_money);
        QCOMPARE(i.amount, 500.5_money);
        const ReceiptLine r = receiptLineFromRow(rowOf(LineKind::Receipt));
        // The receipt date comes back with its time, 09:05, intact.
        QCOMPARE(r.date, QDateTime(QDate(2024, 6, 1), QTime(9, 5)));
        QCOMPARE(r.settlement, QStringLiteral("现金"));
        const ExpenseLine e = expenseLineFromRow(rowOf(LineKind::Expense));
        QCOMPARE(e.partnerName, QStringLiteral("花艺"));
        QCOMPARE(e.quantity, 3_money);
        QCOMPARE(e.amount, 40_money);
        QCOMPARE(e.remark, QStringLiteral("r3"));
    }
};

QTEST_MAIN(TestOrderHeader)
#include "tst_orderheader.moc"
