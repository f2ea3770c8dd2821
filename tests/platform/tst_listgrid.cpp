/*
 * Drives ListGridModel and ListGrid through cell texts, footer sums, sorting, current-row
 * tracking, column fitting, find, and loading from row sources. Rows go in either whole, as
 * GridRows through setRows or load, or through a GridRowSource that hands out one row per next().
 * FakeSource can throw at a chosen row and marks its own destruction in a shared Log.
 * DriverTextSource parses string cells the way the PostgreSQL source does. A failure hook
 * installed once in initTestCase counts every failure the models report, and init resets
 * programValues so an iid recorded by a click does not carry into the next test.
 */
#include "data/datamodule.h"
#include "data/pgtext.h"
#include "fakeui.h"
#include "platform/gridfind.h"
#include "platform/gridfit.h"
#include "platform/listgrid.h"
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// Every model a test drives is checked against Qt's rules for item models
// (resets, layout changes, persistent indexes) as it goes.
struct ModelCheck {
    // The tester watches the model only while this object lives, so each test keeps its ModelCheck
    // as a local beside the grid or model it checks.
    explicit ModelCheck(QAbstractItemModel* m) : tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest) {}
    QAbstractItemModelTester tester;
};

// Missing types are padded with QString, so a caller may give fewer types than fields, or none at
// all.
GridRows makeRows(const QStringList& fields, std::vector<QVariantList> data, QList<QMetaType> types = {})
{
    GridRows r;
    r.fields = fields;
    r.types = types;
    while (r.types.size() < fields.size())
        r.types << QMetaType(QMetaType::QString);
    r.rows = std::move(data);
    return r;
}

// A typed NULL: a double with no value, as a driver gives for a NULL amount; sums skip it and
// sorts place it at one end.
const QVariant null = QVariant(QMetaType(QMetaType::Double));

// A payments-like list: name, category, amount (summed), date.
ListGridSpec paymentSpec(qint64* clicks = nullptr)
{
    ListGridSpec s;
    s.name = QStringLiteral("DBGridEh1");
    s.rowSelect = true;
    // When set, a mouse click on a row writes that row's iid here; left null, clicks are not
    // recorded.
    s.clickedIid = clicks;
    // Column 0 has a fixed footer text, column 2 a footer sum and column 3 date formatting; the
    // iid field has no column and is read by name.
    s.columns = {GridColumn(QStringLiteral("khmc"), QStringLiteral("合作公司名称"), 150).footerLabel(QStringLiteral("合计：")),
                 GridColumn(QStringLiteral("lb"), QStringLiteral("类别"), 80),
                 GridColumn(QStringLiteral("hkje"), QStringLiteral("付款金额"), 100).sum(),
                 GridColumn(QStringLiteral("djrq"), QStringLiteral("日期"), 100).date()};
    return s;
}

// Each row gets the same midnight date text; iid is a field without a column, so each row holds
// five values for the spec's four columns.
GridRows paymentRows(const std::vector<std::tuple<qint64, QString, QString, QVariant>>& rows)
{
    std::vector<QVariantList> data;
    for (const auto& [iid, name, lb, amount] : rows)
        data.push_back({iid, name, lb, amount, QStringLiteral("2024-05-01 00:00:00")});
    return makeRows({QStringLiteral("iid"), QStringLiteral("khmc"), QStringLiteral("lb"), QStringLiteral("hkje"), QStringLiteral("djrq")},
                    std::move(data),
                    {QMetaType(QMetaType::LongLong), QMetaType(QMetaType::QString), QMetaType(QMetaType::QString),
                     QMetaType(QMetaType::Double), QMetaType(QMetaType::QString)});
}

// Reads iids in display order, so after a sort the list shows the records in their new order.
QList<qint64> iidsShown(const ListGrid& g)
{
    QList<qint64> out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.model().value(r, QStringLiteral("iid")).toLongLong();
    return out;
}

// Clicks the centre of the cell's visual rectangle, which only lies on screen once the grid is
// shown and laid out.
void clickCell(ListGrid& g, int row, int column)
{
    QTableView* v = g.view();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(g.model().index(row, column)).center());
}

// Hands out rows one at a time, as a query does; may fail at one of them.
class FakeSource : public GridRowSource {
public:
    // Failures the grids reported, through the one report every grid uses.
    static inline int reported = 0;
    // Reached through a shared_ptr, so it outlives the source and a test can still read it after
    // the model has dropped the source.
    struct Log {
        // Taken when the Log is made, so reports() counts only the failures reported after that
        // point.
        int reportedBefore = reported;
        bool destroyed = false;
        int reports() const { return reported - reportedBefore; }
    };
    FakeSource(GridRows rows, std::shared_ptr<Log> log, int failAt = -1)
        : m_rows(std::move(rows)), m_log(std::move(log)), m_failAt(failAt) {}
    ~FakeSource() override { m_log->destroyed = true; }
    const GridFields& fields() const override { return m_rows; }
    bool next() override
    {
        // Increments before comparing: with failAt 600, rows 0 to 599 are handed out and the call
        // that would reach row 600 throws, so 600 rows arrive.
        if (++m_at == m_failAt)
            throw std::runtime_error("row lost");
        return m_at < int(m_rows.rows.size());
    }
    QVariant value(int field) const override { return m_rows.rows[size_t(m_at)].value(field); }

private:
    GridRows m_rows;
    std::shared_ptr<Log> m_log;
    int m_failAt;
    int m_at = -1;
};

// n payments of 0.1, 0.2, 0.7 in turn, iid 1..n, names p0001...
GridRows manyPayments(int n)
{
    std::vector<std::tuple<qint64, QString, QString, QVariant>> data;
    const double amounts[] = {0.1, 0.2, 0.7};
    for (int i = 0; i < n; ++i)
        data.emplace_back(i + 1, QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0')), QString(), amounts[i % 3]);
    return paymentRows(data);
}

std::unique_ptr<FakeSource> source(GridRows rows, std::shared_ptr<FakeSource::Log>& log, int failAt = -1)
{
    // Each call replaces the caller's log with a new one, so the destroyed flag and the report
    // count belong to this source alone.
    log = std::make_shared<FakeSource::Log>();
    return std::make_unique<FakeSource>(std::move(rows), log, failAt);
}

// Hands its rows over as the PostgreSQL row source does: every cell given
// as a string is the driver's UTF-8 text, decoded as that source decodes
// it (a decimal declared as a double, a timestamp, an integer, text).
class DriverTextSource : public GridRowSource {
public:
    explicit DriverTextSource(GridRows rows) : m_rows(std::move(rows)) {}
    const GridFields& fields() const override { return m_rows; }
    bool next() override { return ++m_at < int(m_rows.rows.size()); }
    QVariant value(int field) const override { return m_rows.rows[size_t(m_at)].value(field); }
    // NULLs keep the variant's type. A string cell whose declared type maps to a text kind is read
    // as UTF-8 bytes by the reader. Any other cell, or text the reader turns down, goes through
    // the base class's conversion.
    SourceCell cell(int field) override
    {
        const QVariant v = value(field);
        if (v.isNull())
            return SourceCell::null(v.metaType());
        const QMetaType declared = m_rows.types.value(field);
        // One of two fixed type codes goes in, chosen by whether the declared type is Double;
        // together with the declared type, it picks the reader's kind.
        const PgText::Field kind = PgText::fieldOf(declared, declared.id() == QMetaType::Double ? 1700 : 1114, true);
        SourceCell c;
        if (v.metaType().id() == QMetaType::QString && kind != PgText::Field::Driver) {
            m_text = v.toString().toUtf8();
            if (m_reader.read(kind, m_text, declared, m_rows.scale(field), &c))
                return c;
        }
        return GridRowSource::cell(field);
    }

private:
    GridRows m_rows;
    int m_at = -1;
    QByteArray m_text;
    PgText::CellReader m_reader;
};

std::unique_ptr<DriverTextSource> driverTextSource(GridRows rows)
{
    return std::make_unique<DriverTextSource>(std::move(rows));
}

// All rows in at once, as the PostgreSQL row source hands them over.
void loadDriverTexts(ListGridModel& m, GridRows rows)
{
    // No slice size is given, and loadAll then reads every row in one call; if loadAll fails, the
    // check fails.
    m.setSource(driverTextSource(std::move(rows)));
    QVERIFY(m.loadAll());
}

void clickTitle(ListGrid& g, int column, Qt::KeyboardModifiers mods = {})
{
    QHeaderView* h = g.view()->horizontalHeader();
    // Takes the middle of the section in header viewport coordinates, so the click lands on that
    // title even after columns are resized or scrolled.
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, at);
}

} // namespace

class TestListGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Every failure any model reports bumps the static counter that Log::reports() reads.
        ListGridModel::setFailureReport([](std::exception_ptr) { ++FakeSource::reported; });
    }

    // Tests that record clicks write programValues().CurrentIid; resetting before each test keeps
    // one test's iid out of the next.
    void init() { resetProgramValues(); }

    void cellTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("fieldType");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("shown");
        const int dbl = QMetaType::Double, str = QMetaType::QString, ll = QMetaType::LongLong;
        const int autoF = int(GridFormat::Auto), num = int(GridFormat::Number), date = int(GridFormat::Date);
        // As a double, 0.1 + 0.2 is 0.30000000000000004; the shown text drops the remainder.
        QTest::newRow("sum hides remainder") << QVariant(0.1 + 0.2) << dbl << autoF << "0.3";
        // Decimal text from the driver loses its trailing zeros, both in a Number column and in an
        // Auto column whose field is declared double.
        QTest::newRow("pg decimal text, number") << QVariant("12.5000") << str << num << "12.5";
        QTest::newRow("pg decimal text, declared double") << QVariant("12.5000") << dbl << autoF << "12.5";
        QTest::newRow("pg decimal zero") << QVariant("0.0000") << dbl << autoF << "0";
        QTest::newRow("15 digits") << QVariant(1234567.891) << dbl << autoF << "1234567.891";
        QTest::newRow("negative") << QVariant(-3200.5) << dbl << num << "-3200.5";
        // A NULL shows as empty text, not as 0.
        QTest::newRow("null amount") << null << dbl << num << "";
        QTest::newRow("integer") << QVariant(qint64(42)) << ll << autoF << "42";
        QTest::newRow("fixed two") << QVariant(3.14159) << dbl << int(GridFormat::Fixed2) << "3.14";
        // A Date column drops a midnight time and shows any other time whole, both for SQLite's
        // text and for QDateTime fields.
        QTest::newRow("sqlite midnight") << QVariant("2024-05-01 00:00:00") << str << date << "2024-05-01";
        QTest::newRow("sqlite with time") << QVariant("2024-05-01 09:05:07") << str << date << "2024-05-01 09:05:07";
        QTest::newRow("pg timestamp midnight") << QVariant(QDateTime(QDate(2024, 5, 1), QTime(0, 0))) << int(QMetaType::QDateTime) << autoF << "2024-05-01";
        QTest::newRow("pg timestamp with time") << QVariant(QDateTime(QDate(2024, 5, 1), QTime(18, 30))) << int(QMetaType::QDateTime) << date << "2024-05-01 18:30:00";
        // An Auto column over a string field leaves date text as it is; only a Date format or a
        // QDateTime field trims it.
        QTest::newRow("date text as text") << QVariant("2024-05-01 00:00:00") << str << autoF << "2024-05-01 00:00:00";
        // Text that reads as neither a date nor a number is shown unchanged.
        QTest::newRow("not a date") << QVariant("明天") << str << date << "明天";
        QTest::newRow("not a number") << QVariant("abc") << str << num << "abc";
    }
    void cellTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(int, fieldType);
        QFETCH(int, format);
        QFETCH(QString, shown);
        GridColumn col(QStringLiteral("v"), QStringLiteral("V"));
        col.format = GridFormat(format);
        ListGridModel m({col});
        const ModelCheck checkM(&m);
        m.setRows(makeRows({QStringLiteral("v")}, {{value}}, {QMetaType(fieldType)}));
        QCOMPARE(m.text(0, 0), shown);
        // data() with its default display role must agree with text().
        QCOMPARE(m.data(m.index(0, 0)).toString(), shown);
    }

    // Sums cover every loaded row (more than a fetch chunk), skip NULLs and
    // stay the same through a sort, which renumbers the rows from the top.
    void sortKeepsSums()
    {
        std::vector<std::tuple<qint64, QString, QString, QVariant>> data;
        long double expected = 0;
        for (int i = 1; i <= 333; ++i) {
            // Every tenth amount is NULL; the rest are four-decimal text in a field declared
            // double.
            const QVariant amount = i % 10 == 0 ? null : QVariant(QString::number(i * 0.1, 'f', 4));
            if (!amount.isNull())
                expected += QString::number(i * 0.1, 'f', 4).toDouble();
            data.emplace_back(i, QStringLiteral("公司%1").arg(i), QString(), amount);
        }
        ListGridModel m(paymentSpec().columns);
        const ModelCheck checkM(&m);
        m.setRows(paymentRows(data));
        QCOMPARE(m.rowCount(), 333);
        QCOMPARE(m.footerText(0), QStringLiteral("合计："));
        QCOMPARE(m.footerText(1), QString());
        const QString sum = m.footerText(2);
        // 0.1 × 55611 (the sum of 1 to 333) is 5561.1, and the 33 tenth rows take away 561.0,
        // leaving 5000.1.
        QCOMPARE(sum, GridText::general(expected));
        QCOMPARE(sum, QStringLiteral("5000.1"));   // 0.1 * (1 + ... + 333) less every tenth row

        m.sort(2, Qt::DescendingOrder);
        QCOMPARE(m.footerText(2), sum);
        QCOMPARE(m.text(0, 2), QStringLiteral("33.3"));
        QCOMPARE(m.value(0, QStringLiteral("iid")).toLongLong(), 333);
        // NULLs sort last when descending, first when ascending.
        QVERIFY(m.raw(332, 2).isNull());
        m.sort(2, Qt::AscendingOrder);
        QVERIFY(m.raw(0, 2).isNull());
        QCOMPARE(m.text(332, 2), QStringLiteral("33.3"));
        QCOMPARE(m.footerText(2), sum);

        // An empty result keeps the fixed text; its sum is 0.
        m.clear();
        QCOMPARE(m.footerText(0), QStringLiteral("合计："));
        QCOMPARE(m.footerText(2), QStringLiteral("0"));
    }

    void multiColumnSort()
    {
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        // Category B holds iids 1, 3 and 5 (5 with a NULL amount); category A holds iids 2 and 4.
        g.load(paymentRows({{1, QStringLiteral("张三"), QStringLiteral("B"), 10.0},
                            {2, QStringLiteral("李四"), QStringLiteral("A"), 5.0},
                            {3, QStringLiteral("阿五"), QStringLiteral("B"), 30.0},
                            {4, QStringLiteral("王六"), QStringLiteral("A"), 20.0},
                            {5, QStringLiteral("赵七"), QStringLiteral("B"), null}}));
        using K = ListGridModel::SortKey;
        g.titleClicked(0, false);   // names in pinyin order: a, li, wang, zhang, zhao
        QCOMPARE(iidsShown(g), (QList<qint64>{3, 2, 4, 1, 5}));
        g.titleClicked(0, false);   // again: reversed
        QCOMPARE(iidsShown(g), (QList<qint64>{5, 1, 4, 2, 3}));
        g.titleClicked(1, false);   // another title alone: category only, ties in query order
        QCOMPARE(g.model().sortKeys(), (QList<K>{{1, Qt::AscendingOrder}}));
        QCOMPARE(iidsShown(g), (QList<qint64>{2, 4, 1, 3, 5}));
        g.titleClicked(2, true);    // Ctrl: amount joins the sort
        // Within A the amounts run 5 then 20; within B the NULL comes first, then 10 and 30.
        QCOMPARE(iidsShown(g), (QList<qint64>{2, 4, 5, 1, 3}));
        g.titleClicked(2, true);    // Ctrl again on it: that column reverses
        QCOMPARE(g.model().sortKeys(), (QList<K>{{1, Qt::AscendingOrder}, {2, Qt::DescendingOrder}}));
        // The amounts now fall within each category, so B's NULL goes last: A is 20, 5 and B is
        // 30, 10, NULL.
        QCOMPARE(iidsShown(g), (QList<qint64>{4, 2, 3, 1, 5}));
        // 10 + 5 + 30 + 20, with the NULL skipped; the sort leaves the sum alone.
        QCOMPARE(g.model().footerText(2), QStringLiteral("65"));

        // A reload shows the query's order again.
        g.load(paymentRows({{7, QStringLiteral("b"), QString(), 1.0}, {6, QStringLiteral("a"), QString(), 2.0}}));
        QVERIFY(g.model().sortKeys().isEmpty());
        QCOMPARE(iidsShown(g), (QList<qint64>{7, 6}));
    }

    // Modify and delete take the highlighted row as shown, also after a sort;
    // the indicator's marker and the row signal follow it.
    void currentRowAfterSort()
    {
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        QSignalSpy moved(&g, &ListGrid::currentRowChanged);
        g.load(paymentRows({{11, QStringLiteral("c"), QString(), 3.0},
                            {12, QStringLiteral("a"), QString(), 1.0},
                            {13, QStringLiteral("b"), QString(), 2.0}}));
        // A load makes row 0 current and puts the marker on it.
        QCOMPARE(g.currentRow(), 0);
        QCOMPARE(g.markedRow(), 0);
        QCOMPARE(g.currentIid(), 11);
        g.setCurrent(2);
        QCOMPARE(g.currentIid(), 13);
        QCOMPARE(g.markedRow(), 2);
        // Drops the emissions from the load and from setCurrent, so only what the sorts cause is
        // counted.
        moved.clear();
        g.titleClicked(0, false);       // a, b, c: the highlighted record moves with the sort
        QCOMPARE(g.currentRow(), 1);
        QCOMPARE(g.currentIid(), 13);
        QCOMPARE(g.markedRow(), 1);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.takeFirst().at(0).toInt(), 1);
        g.model().sort(2, Qt::DescendingOrder);   // a sort not from a title: c, b, a
        QCOMPARE(g.markedRow(), 1);
        QCOMPARE(moved.size(), 0);                // the record stayed on its row
        g.model().sort(0, Qt::DescendingOrder);   // c, b, a again, then back to query order
        // The descending sort keeps iid 13 on row 1; clearing the keys brings back query order c,
        // a, b and moves it to row 2, which is the one emission.
        g.model().sortBy({});
        QCOMPARE(g.currentIid(), 13);
        QCOMPARE(g.markedRow(), 2);
        QCOMPARE(moved.size(), 1);
        g.setCurrent(0);                // the top row on screen is loaded row 0 again
        QCOMPARE(g.currentIid(), 11);
        // With no keys left, the title click sorts ascending a, b, c and carries iid 11 to row 2.
        g.titleClicked(0, false);
        QCOMPARE(g.currentIid(), 11);
        QCOMPARE(g.markedRow(), 2);
        g.setCurrent(0);                // the top row on screen is loaded row 1
        QCOMPARE(g.currentIid(), 12);
        QCOMPARE(g.markedRow(), 0);
        QCOMPARE(g.currentValue(QStringLiteral("khmc")).toString(), QStringLiteral("a"));

        // After clear no row is current: -1 for the rows, 0 for the iid and an invalid value for
        // any field.
        g.clear();
        QCOMPARE(g.currentRow(), -1);
        QCOMPARE(g.markedRow(), -1);
        QCOMPARE(g.currentIid(), 0);
        QVERIFY(!g.currentValue(QStringLiteral("iid")).isValid());
    }

    void relocateAfterReload()
    {
        // clickedIid points at the program-wide value, so a click on a row writes its iid there.
        ListGrid g(paymentSpec(&programValues().CurrentIid));
        const ModelCheck checkG(&g.model());
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.load(paymentRows({{1, QStringLiteral("a"), QString(), 1.0},
                            {2, QStringLiteral("b"), QString(), 2.0},
                            {3, QStringLiteral("c"), QString(), 3.0}}));
        // A real mouse click is used, since moving by keyboard records nothing.
        clickCell(g, 1, 0);
        QCOMPARE(programValues().CurrentIid, 2);
        // The modified row now sorts elsewhere in the query.
        g.load(paymentRows({{1, QStringLiteral("a"), QString(), 1.0},
                            {3, QStringLiteral("c"), QString(), 3.0},
                            {2, QStringLiteral("z"), QString(), 2.0}}));
        // A reload puts the grid on its first row; locateIid moves it back to the record, now on
        // row 2.
        QVERIFY(g.locateIid(programValues().CurrentIid));
        QCOMPARE(g.currentRow(), 2);
        QCOMPARE(g.currentIid(), 2);
        // A row that is gone: the grid stays on its first row.
        g.load(paymentRows({{1, QStringLiteral("a"), QString(), 1.0}, {3, QStringLiteral("c"), QString(), 3.0}}));
        // locateIid returns false and leaves the current row where the load put it.
        QVERIFY(!g.locateIid(2));
        QCOMPARE(g.currentRow(), 0);
    }

    void fitWidths_data()
    {
        QTest::addColumn<QList<int>>("given");
        QTest::addColumn<QList<int>>("wanted");
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("widths");
        // The room exceeds what the texts want, so each column gets exactly what its text wants
        // and no more.
        QTest::newRow("room for every text") << QList<int>{50, 50, 50} << QList<int>{80, 60, 120} << 400
                                             << QList<int>{80, 60, 120};
        // A room of 90 is less than the given 100, so every column keeps its given width.
        QTest::newRow("no room") << QList<int>{50, 50} << QList<int>{80, 90} << 90 << QList<int>{50, 50};
        // 50 spare: column 2 takes its 10, column 1 its 20, and the remaining 20 goes to column 0,
        // which still wants more.
        QTest::newRow("smallest need first, the rest to the next")
            << QList<int>{50, 50, 50} << QList<int>{200, 70, 60} << 200 << QList<int>{70, 70, 60};
        // A column whose text needs less than its given width keeps the given width.
        QTest::newRow("never below the given width") << QList<int>{100, 30} << QList<int>{40, 30} << 500
                                                     << QList<int>{100, 30};
        // 460 given in 400 of room: column 0 has 80 of slack over its text, column 1 has 10 and
        // column 2 none, so column 0 alone gives up the 60.
        QTest::newRow("too wide: the widest slack gives first, no more than needed")
            << QList<int>{160, 100, 200} << QList<int>{80, 90, 300} << 400 << QList<int>{100, 100, 200};
        // 160 must go but the slack is only 80 + 10, so columns 0 and 1 shrink to their texts and
        // the total of 370 stays above the room.
        QTest::newRow("too wide: never below the texts") << QList<int>{160, 100, 200} << QList<int>{80, 90, 300} << 300
                                                         << QList<int>{80, 90, 200};
    }
    void fitWidths()
    {
        QFETCH(QList<int>, given);
        QFETCH(QList<int>, wanted);
        QFETCH(int, room);
        QFETCH(QList<int>, widths);
        QCOMPARE(GridFit::widths(given, wanted, room), widths);
    }

    // A grid with room shows its long texts whole, footer sums too; without
    // room its columns keep the window's widths; a column the user resized
    // keeps the user's width.
    void columnsFitTheirTextsWhereThereIsRoom()
    {
        ListGrid g(paymentSpec());
        g.resize(300, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // A name too long for column 0 in a 300-wide window.
        const QString name = QStringLiteral("上海金鹏婚庆礼仪服务有限公司第二分公司");
        GridRows rows = paymentRows({{1, name, QStringLiteral("花"), 1260.5}, {2, QStringLiteral("乙"), {}, 99999999.25}});
        // Row 1's date gets a time, so the date column needs more than its 100 to show it whole.
        rows.rows[1][4] = QStringLiteral("2024-05-01 09:05:07");
        g.load(std::move(rows));
        QCOMPARE(g.columnWidth(0), 150);   // no room
        // Dates and amounts show whole, room or not.
        QVERIFY(g.columnWidth(3) > 100);
        QVERIFY(g.columnWidth(3) >= GridFit::contentWidth(g.view(), 3));
        QVERIFY(g.columnWidth(2) >= GridFit::contentWidth(g.view(), 2));

        g.resize(1000, 300);
        // The refit follows the resize through the event loop, so QTRY waits for it.
        QTRY_VERIFY(g.columnWidth(0) >= GridFit::contentWidth(g.view(), 0));
        QVERIFY(g.columnWidth(3) >= GridFit::contentWidth(g.view(), 3));
        const QFontMetrics fm(g.font());
        // The sum column widens to fit the footer text as well as its cells.
        QVERIFY(g.columnWidth(2) >= fm.horizontalAdvance(g.model().footerText(2)) + 7);
        QCOMPARE(g.columnWidth(1), 80);    // its texts fit as it is

        g.resize(300, 300);
        // Narrowing the window again gives column 0 back its width from the spec.
        QTRY_COMPARE(g.columnWidth(0), 150);

        // Column 1, resized by hand, keeps its 200 through the widening and the reload that
        // follow.
        g.view()->horizontalHeader()->resizeSection(1, 200);
        g.resize(1000, 300);
        g.load(paymentRows({{3, name, QStringLiteral("花"), 1.0}}));
        // Gives any pending refit time to run before the widths are read.
        QTest::qWait(50);
        QCOMPARE(g.columnWidth(1), 200);
        QCOMPARE(g.columnWidth(0), 150);
    }

    // Only the texts of the rows on screen widen a column: a long text further
    // down does not, until a taller grid shows its row.
    void columnsFitTheRowsOnScreen()
    {
        ListGrid g(paymentSpec());
        g.resize(1000, 150);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        std::vector<std::tuple<qint64, QString, QString, QVariant>> rows;
        for (int i = 0; i < 40; ++i)
            rows.emplace_back(i, QStringLiteral("甲"), i == 35 ? QStringLiteral("婚庆礼仪服务类别第二分类") : QStringLiteral("花"), 1.0);
        g.load(paymentRows(rows));
        QCOMPARE(g.columnWidth(1), 80);
        g.resize(1000, 1000);
        QTRY_VERIFY(g.columnWidth(1) > 80);
        // Once the row is on screen, column 1 takes exactly the width of its content.
        QCOMPARE(g.columnWidth(1), GridFit::contentWidth(g.view(), 1));
    }

    void indicatorWidensWithCount()
    {
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const QFontMetrics fm(g.view()->font());
        // An empty grid sizes the indicator for the text "0".
        QCOMPARE(g.indicatorWidth(), fm.horizontalAdvance(QStringLiteral("0")) + 6 + 11);
        std::vector<std::tuple<qint64, QString, QString, QVariant>> rows;
        for (int i = 1; i <= 9; ++i)
            rows.emplace_back(i, QString::number(i), QString(), 1.0);
        g.load(paymentRows(rows));
        // With nine rows, the widest row number is "9".
        const int nine = g.indicatorWidth();
        QCOMPARE(nine, fm.horizontalAdvance(QStringLiteral("9")) + 6 + 11);
        rows.emplace_back(10, QStringLiteral("10"), QString(), 1.0);
        g.load(paymentRows(rows));
        // A tenth row makes the row number two digits wide.
        QCOMPARE(g.indicatorWidth(), fm.horizontalAdvance(QStringLiteral("10")) + 6 + 11);
        QVERIFY(g.indicatorWidth() > nine);
        // The vertical header takes on the computed width only after layout, hence QTRY.
        QTRY_COMPARE(g.view()->verticalHeader()->width(), g.indicatorWidth());
    }

    void enterMovesLikeTab()
    {
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.load(paymentRows({{1, QStringLiteral("a"), QString(), 1.0}, {2, QStringLiteral("b"), QString(), 2.0}}));
        QCOMPARE(g.currentColumn(), 0);
        QTest::keyClick(g.view(), Qt::Key_Return);
        QCOMPARE(g.currentColumn(), 1);
        QCOMPARE(g.currentRow(), 0);
        // Keypad Enter acts like Return.
        QTest::keyClick(g.view(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(g.currentColumn(), 2);
        // Column 3 is the last of the four, so the next Return wraps to the next row.
        g.setCurrent(0, 3);
        QTest::keyClick(g.view(), Qt::Key_Return);   // past the last cell: next row
        QCOMPARE(g.currentRow(), 1);
        QCOMPARE(g.currentColumn(), 0);
    }

    void ctrlFFinds()
    {
        // Keeps each message box the grid shows in fake.shown, so the not-found hint can be
        // checked.
        FakeUi fake;
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.load(paymentRows({{1, QStringLiteral("北京花店"), QStringLiteral("花"), 1.0},
                            {2, QStringLiteral("上海婚车"), QStringLiteral("车"), 2.0},
                            {3, QStringLiteral("北京婚车"), QStringLiteral("车"), 3.0}}));
        // The find dialog is made on the first Ctrl+F, not together with the grid.
        QVERIFY(!g.findDialog());
        QTest::keyClick(g.view(), Qt::Key_F, Qt::ControlModifier);
        GridFindDialog* find = g.findChild<GridFindDialog*>(QStringLiteral("TDBGridEhFindDlg"));
        QVERIFY(find);
        QVERIFY(find->isVisible());
        find->textEdit()->setText(QStringLiteral("婚车"));
        // The search starts after the current row 0, so row 1 is found first.
        QVERIFY(find->findNext());
        QCOMPARE(g.currentRow(), 1);
        QVERIFY(find->findNext());
        QCOMPARE(g.currentRow(), 2);
        QVERIFY(find->findNext());   // wraps round to the top
        QCOMPARE(g.currentRow(), 1);
        // Direction index 1 searches upwards.
        find->directionBox()->setCurrentIndex(1);
        QVERIFY(find->findNext());   // upwards from row 1 wraps to the bottom
        QCOMPARE(g.currentRow(), 2);
        find->textEdit()->setText(QStringLiteral("花店"));
        find->matchBox()->setCurrentIndex(1);   // whole cell
        // No cell is exactly 花店, so a hint box appears and the current row does not move.
        QVERIFY(!find->findNext());
        QCOMPARE(fake.shown.back().kind, UiServices::Box::Hint);
        QCOMPARE(g.currentRow(), 2);
        find->matchBox()->setCurrentIndex(2);   // beginning: 北京 matches rows 0 and 2, upwards from 2 finds 0
        find->textEdit()->setText(QStringLiteral("北京"));
        QVERIFY(find->findNext());
        QCOMPARE(g.currentRow(), 0);
        // Amounts are found as shown.
        GridFindOptions o;
        o.text = QStringLiteral("3");
        o.columns = {2};
        o.match = GridFindOptions::Match::Whole;
        // findInGrid searches the model without the dialog, starting from the given cell. The
        // whole-cell text "3" matches the amount 3.0 because cells are compared as text() shows
        // them.
        const GridCell c = findInGrid(g.model(), {0, 0}, o);
        QCOMPARE(c.row, 2);
        QCOMPARE(c.column, 2);
    }

    void clickRecordsIidKeyboardDoesNot()
    {
        ListGrid g(paymentSpec(&programValues().CurrentIid));
        const ModelCheck checkG(&g.model());
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.load(paymentRows({{21, QStringLiteral("a"), QString(), 1.0},
                            {22, QStringLiteral("b"), QString(), 2.0},
                            {23, QStringLiteral("c"), QString(), 3.0}}));
        clickCell(g, 2, 1);
        QCOMPARE(programValues().CurrentIid, 23);
        // Moving by keyboard changes the current row but not the recorded iid.
        QTest::keyClick(g.view(), Qt::Key_Up);
        QCOMPARE(g.currentRow(), 1);
        QCOMPARE(g.currentIid(), 22);                  // what a delete would take
        QCOMPARE(programValues().CurrentIid, 23);      // what a modify returns to
        // Below the last row: nothing is recorded.
        QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, {}, QPoint(20, g.view()->viewport()->height() - 3));
        QCOMPARE(programValues().CurrentIid, 23);

        // A grid that does not record clicks leaves the value alone.
        ListGrid other(paymentSpec());
        const ModelCheck checkOther(&other.model());
        other.resize(600, 300);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.load(paymentRows({{31, QStringLiteral("a"), QString(), 1.0}}));
        clickCell(other, 0, 0);
        QCOMPARE(programValues().CurrentIid, 23);
    }

    void titleClicksSort()
    {
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.load(paymentRows({{1, QStringLiteral("b"), QStringLiteral("y"), 2.0},
                            {2, QStringLiteral("a"), QStringLiteral("x"), 3.0},
                            {3, QStringLiteral("c"), QStringLiteral("x"), 1.0}}));
        // The first click on the amount title sorts ascending (1.0, 2.0, 3.0); a second click on
        // it reverses.
        clickTitle(g, 2);
        QCOMPARE(iidsShown(g), (QList<qint64>{3, 1, 2}));
        clickTitle(g, 2);
        QCOMPARE(iidsShown(g), (QList<qint64>{2, 1, 3}));
        // Category alone puts x (iids 2 and 3) before y; Ctrl on the name title then orders a
        // before c within x.
        clickTitle(g, 1);
        clickTitle(g, 0, Qt::ControlModifier);
        QCOMPARE(g.model().sortKeys().size(), 2);
        QCOMPARE(iidsShown(g), (QList<qint64>{2, 3, 1}));

        // The statement grids: a title click does not sort.
        ListGridSpec s = paymentSpec();
        s.titleSort = false;
        ListGrid fixed(s);
        const ModelCheck checkFixed(&fixed.model());
        fixed.resize(600, 300);
        fixed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixed));
        fixed.load(paymentRows({{1, QStringLiteral("b"), QString(), 2.0}, {2, QStringLiteral("a"), QString(), 3.0}}));
        clickTitle(fixed, 0);
        QCOMPARE(iidsShown(fixed), (QList<qint64>{1, 2}));
    }

    // The rows are kept compactly by kind; each cell gives back the very
    // value (type, NULL or not) the driver gave.
    void cellsKeepTheirValues()
    {
        const QVariant nullLL(QMetaType(QMetaType::LongLong)), nullD(QMetaType(QMetaType::Double)),
            nullS(QMetaType(QMetaType::QString)), nullDT(QMetaType(QMetaType::QDateTime));
        const QString longText(300000, QChar(0x82b1));   // more than a block of text
        struct Field {
            const char* name;
            QMetaType type;
            int scale;
            QVariantList cells;
        };
        // Columns follow this order: column 1 is sqlitemoney, 2 is pgmoney, 7 is when and 8 is
        // int4 in the checks below.
        const QList<Field> fields = {
            {"iid", QMetaType(QMetaType::LongLong), -1, {qlonglong(1), qlonglong(2), nullLL, qlonglong(-4), qlonglong(1) << 60}},
            // SQLite's NUMERIC: whole amounts come as integers, the rest as doubles.
            {"sqlitemoney", QMetaType(QMetaType::Double), -1, {nullD, qlonglong(10), 12.5, qlonglong(3), 0.1}},
            {"pgmoney", QMetaType(QMetaType::Double), 4,
             {QStringLiteral("12.5000"), QStringLiteral("-0.5000"), nullD, QStringLiteral("0.0000"),
              QStringLiteral("12345678901234.5678")}},
            // Text that is no decimal of the declared scale keeps its own form.
            {"pgodd", QMetaType(QMetaType::Double), 4, {QStringLiteral("1.0000"), QStringLiteral("NaN"), QStringLiteral("1.5"),
                                                        QStringLiteral("-0.0000"), QStringLiteral("01.0000")}},
            {"name", QMetaType(QMetaType::QString), -1, {nullS, QStringLiteral(""), QStringLiteral("北京花店"), longText, QStringLiteral("后")}},
            {"mixed", QMetaType(QMetaType::QString), -1, {QStringLiteral("a"), qlonglong(5), nullS, 2.5, QStringLiteral("b")}},
            {"nulls", QMetaType(QMetaType::QString), -1, {nullS, nullD, QStringLiteral("x"), nullS, QStringLiteral("y")}},
            {"when", QMetaType(QMetaType::QDateTime), -1, {QDateTime(QDate(2024, 5, 1), QTime(9, 30)), nullDT, QDateTime(), nullDT, QDateTime(QDate(2024, 1, 1), QTime())}},
            {"int4", QMetaType(QMetaType::Int), -1, {7, -1, QVariant(QMetaType(QMetaType::Int)), 0, 2147483647}},
            // Dates kept as dates until a value of another type comes.
            {"whenmixed", QMetaType(QMetaType::QDateTime), -1,
             {nullDT, QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), QStringLiteral("2024-05-01"), nullS,
              QDateTime(QDate(2024, 3, 1), QTime(8, 0))}},
        };
        GridRows rows;
        QList<GridColumn> columns;
        for (const Field& f : fields) {
            rows.fields << QString::fromLatin1(f.name);
            rows.types << f.type;
            rows.scales << f.scale;
            // Every column sums, whatever its type, so each one has a footer.
            columns << GridColumn(QString::fromLatin1(f.name), QString::fromLatin1(f.name)).sum();
        }
        for (int r = 0; r < 5; ++r) {
            QVariantList row;
            for (const Field& f : fields)
                row << f.cells.at(r);
            rows.rows.push_back(row);
        }
        ListGridModel m(columns);
        const ModelCheck checkM(&m);
        // Goes through DriverTextSource, so the pgmoney and pgodd strings are parsed while every
        // other cell passes as it is.
        loadDriverTexts(m, rows);
        for (int r = 0; r < 5; ++r) {
            for (const Field& f : fields) {
                const QVariant want = f.cells.at(r);
                const QVariant got = m.value(r, QString::fromLatin1(f.name));
                const QByteArray where = QByteArray(f.name) + " row " + QByteArray::number(r);
                // Type, NULL-ness and value must all match the cell as given, so a parsed decimal
                // still gives back its original string.
                QVERIFY2(got.metaType() == want.metaType(), where.constData());
                QVERIFY2(got.isNull() == want.isNull(), where.constData());
                QVERIFY2(got == want, where.constData());
            }
        }
        QCOMPARE(m.text(0, 2), QStringLiteral("12.5"));
        QCOMPARE(m.text(1, 2), QStringLiteral("-0.5"));
        QCOMPARE(m.text(3, 2), QStringLiteral("0"));
        QCOMPARE(m.text(4, 2), QStringLiteral("12345678901234.5678"));   // an amount: every digit
        // 10 + 12.5 + 3 + 0.1, with the NULL skipped.
        QCOMPARE(m.footerText(1), QStringLiteral("25.6"));
        QCOMPARE(m.footerText(2), QStringLiteral("12345678901246.5678"));   // exact, every digit
        // 7 - 1 + 0 + 2147483647 is more than an int holds, so the sum does not stay in the
        // field's int type.
        QCOMPARE(m.footerText(8), QStringLiteral("2147483653"));
        // Sorting reads the kept cells: amounts by value, NULLs first.
        m.sort(1);
        // The row with the NULL amount, iid 1, comes first; then 0.1, 3, 10 and 12.5, compared by
        // value across integer and double cells.
        QCOMPARE(m.value(0, QStringLiteral("iid")).toLongLong(), 1);
        QCOMPARE(m.value(1, QStringLiteral("sqlitemoney")), QVariant(0.1));
        QCOMPARE(m.value(4, QStringLiteral("sqlitemoney")), QVariant(12.5));
        // Descending on pgmoney puts the NULL of row 2, whose iid is also NULL, last.
        m.sort(2, Qt::DescendingOrder);
        QCOMPARE(m.value(0, QStringLiteral("iid")).toLongLong(), qlonglong(1) << 60);
        QCOMPARE(m.value(4, QStringLiteral("iid")), nullLL);
        // Both lookups find the same row: the one with the largest amount.
        QCOMPARE(m.find(QStringLiteral("name"), QStringLiteral("后")), m.find(QStringLiteral("iid"), qlonglong(1) << 60));
        // Dates by value, NULLs first.
        m.sort(7);
        // The invalid QDateTime comes after both NULLs and before every valid date.
        QCOMPARE(m.value(2, QStringLiteral("when")), QVariant(QDateTime()));
        QCOMPARE(m.value(3, QStringLiteral("when")), QVariant(QDateTime(QDate(2024, 1, 1), QTime())));
        QCOMPARE(m.value(4, QStringLiteral("when")), QVariant(QDateTime(QDate(2024, 5, 1), QTime(9, 30))));
    }

    // The texts the exports read a cell at a time are text()'s, for every
    // kind of cell the store keeps, in every format, in sorted order too, and
    // where the local clock skips a stored time.
    void textViewsAreTexts_data()
    {
        QTest::addColumn<bool>("driverTexts");
        QTest::newRow("values") << false;
        QTest::newRow("driver texts") << true;
    }
    void textViewsAreTexts()
    {
        QFETCH(bool, driverTexts);
        const QVariant nullS(QMetaType(QMetaType::QString)), nullD(QMetaType(QMetaType::Double)),
            nullLL(QMetaType(QMetaType::LongLong)), nullDT(QMetaType(QMetaType::QDateTime));
        const double inf = std::numeric_limits<double>::infinity();
        struct Field {
            const char* name;
            QMetaType type;
            int scale;
            QVariantList cells;
        };
        const QList<Field> fields = {
            {"name", QMetaType(QMetaType::QString), -1,
             {QStringLiteral("北京花店"), QString(""), nullS, QStringLiteral("=1+1"), QStringLiteral("a,b"),
              QStringLiteral("-5"), QStringLiteral("12.5"), QStringLiteral("喜糖\U0001F36C")}},
            // Dates as SQLite keeps them: text of several forms, some no date at all.
            {"sqlitedate", QMetaType(QMetaType::QString), -1,
             {QStringLiteral("2024-05-01 00:00:00"), QStringLiteral("2024-03-31 02:30:00"), QStringLiteral("2024-05-01"),
              QStringLiteral("0999-01-01"), QStringLiteral("2024-02-30"), QStringLiteral("2024-05-01T10:00:00"),
              QStringLiteral(" 2024-05-01 "), QStringLiteral("2024-05-01 24:00:00")}},
            {"pgdate", QMetaType(QMetaType::QDateTime), -1,
             {QStringLiteral("2024-05-01 00:00:00"), QStringLiteral("2024-03-31 02:30:00"), nullDT,
              QStringLiteral("0999-01-01 00:00:00"), QStringLiteral("9999-12-31 23:59:59"),
              QStringLiteral("2024-05-01 09:05:07"), QStringLiteral("1000-01-01 00:00:01"), QStringLiteral("2024-05-01 10:00:00")}},
            {"when", QMetaType(QMetaType::QDateTime), -1,
             {QDateTime(QDate(2024, 5, 1), QTime(9, 30)), nullDT, QDateTime(), QDateTime(QDate(999, 1, 1), QTime()),
              QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 3, 31), QTime(2, 30)),
              QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 500)), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))}},
            {"iid", QMetaType(QMetaType::LongLong), -1,
             {qlonglong(1), qlonglong(-4), nullLL, qlonglong(1) << 60, std::numeric_limits<qlonglong>::min(),
              qlonglong(0), qlonglong(123456789012345678), qlonglong(-70000)}},
            {"int4", QMetaType(QMetaType::Int), -1,
             {7, -1, QVariant(QMetaType(QMetaType::Int)), 0, 2147483647, -2147483647 - 1, 65536, 12}},
            // SQLite's NUMERIC: whole amounts come as integers, the rest as doubles.
            {"sqlitemoney", QMetaType(QMetaType::Double), -1,
             {nullD, qlonglong(10), 12.5, qlonglong(3), 0.1 + 0.2, std::nan(""), inf, -0.005}},
            {"pgmoney", QMetaType(QMetaType::Double), 4,
             {QStringLiteral("12.5000"), QStringLiteral("-0.5000"), nullD, QStringLiteral("0.0000"),
              QStringLiteral("12345678901234.5678"), QStringLiteral("0.0050"), QStringLiteral("-0.0050"), QStringLiteral("3.1250")}},
            {"mixed", QMetaType(QMetaType::QString), -1,
             {QStringLiteral("a"), qlonglong(5), nullS, 2.5, QStringLiteral("2024-05-01 00:00:00"), QVariant(),
              QDateTime(QDate(2024, 5, 1), QTime()), QStringLiteral("b")}},
        };
        // Each field is shown in all five formats (45 columns), plus one column over a field the
        // rows lack.
        const GridFormat formats[] = {GridFormat::Auto, GridFormat::Text, GridFormat::Number, GridFormat::Fixed2,
                                      GridFormat::Date};
        GridRows rows;
        QList<GridColumn> columns;
        for (const Field& f : fields) {
            rows.fields << QString::fromLatin1(f.name);
            rows.types << f.type;
            rows.scales << f.scale;
            for (GridFormat format : formats) {
                GridColumn c(QString::fromLatin1(f.name), QString::fromLatin1(f.name));
                c.format = format;
                columns << c;
            }
        }
        columns << GridColumn(QStringLiteral("nosuch"), QStringLiteral("nosuch"));
        for (int r = 0; r < 8; ++r) {
            QVariantList row;
            for (const Field& f : fields)
                row << f.cells.at(r);
            rows.rows.push_back(row);
        }
        ListGridModel m(columns);
        // The data row picks how the same rows go in: as values, or as driver text to be parsed.
        if (driverTexts)
            m.setSource(driverTextSource(rows));
        else
            m.setRows(rows);
        QVERIFY(m.loadAll());
        const auto compareAll = [&m](const char* pass) {
            // One scratch buffer serves every cell in turn, as a cell-at-a-time export uses it.
            CellScratch scratch;
            for (int r = 0; r < m.rowCount(); ++r)
                for (int c = 0; c < m.columnCount(); ++c) {
                    const QByteArray where = QByteArray(pass) + ": row " + QByteArray::number(r) + ", column "
                                             + m.columns().at(c).field.toLatin1() + " format "
                                             + QByteArray::number(int(m.columns().at(c).format));
                    // The view is turned into a QString at once and must equal text() for the same
                    // cell.
                    QVERIFY2(m.textView(r, c, scratch).toString() == m.text(r, c), where.constData());
                }
        };
        compareAll("as loaded");
        // Sorting the name column reorders the rows, and the views must follow.
        m.sort(0, Qt::DescendingOrder);
        compareAll("sorted");
        // A zone whose clocks skip 02:00 to 03:00 on 31 March 2024.
        const QByteArray zone = qgetenv("TZ");
        // Only TZ changes; nothing is reloaded, so the stored 02:30 times are shown under the new
        // zone.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        compareAll("clocks skip");
        // Puts the previous TZ back for the tests that follow.
        qputenv("TZ", zone);
    }

    void generalDecimals_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("shown");
        // units count steps of 10^-scale: 125000 at scale 4 is 12.5000, shown as 12.5.
        QTest::newRow("trailing zeros") << qint64(125000) << 4 << "12.5";
        QTest::newRow("whole") << qint64(20000) << 4 << "2";
        QTest::newRow("zero") << qint64(0) << 4 << "0";
        // -5 at scale 2 is -0.05; the sign stays on an amount below one.
        QTest::newRow("negative below one") << qint64(-5) << 2 << "-0.05";
        QTest::newRow("smallest") << qint64(1) << 4 << "0.0001";
        QTest::newRow("no scale") << qint64(-42) << 0 << "-42";
        QTest::newRow("15 digits") << qint64(123456789012345) << 4 << "12345678901.2345";
        // An amount of the books' 4 decimals shows every digit, however many.
        QTest::newRow("16 digits, 4 decimals: every digit") << qint64(12345678901234567) << 4 << "1234567890123.4567";
        // 1234567890.123456 has 16 significant digits; at 6 decimals it is rounded to 15, giving
        // …12346.
        QTest::newRow("16 digits, 6 decimals: general format's rounding") << qint64(1234567890123456) << 6 << "1234567890.12346";
        // The two trailing zeros go first, leaving 1234567890123.4567 with 4 decimals, which is
        // shown whole.
        QTest::newRow("16 digits, 6 places, 2 of them zeros: every digit") << qint64(1234567890123456700) << 6 << "1234567890123.4567";
    }
    void generalDecimals()
    {
        QFETCH(qint64, units);
        QFETCH(int, scale);
        QFETCH(QString, shown);
        QCOMPARE(GridText::general(units, scale), shown);
    }

    // Many 0.1 / 0.2 / 0.7 sum exactly, whether they come as doubles
    // (SQLite) or as decimal text (PostgreSQL), in one piece or in slices.
    void exactSums_data()
    {
        QTest::addColumn<bool>("decimalText");
        QTest::addColumn<bool>("slices");
        QTest::newRow("doubles") << false << false;
        QTest::newRow("decimal text") << true << false;
        QTest::newRow("doubles in slices") << false << true;
        QTest::newRow("decimal text in slices") << true << true;
    }
    void exactSums()
    {
        QFETCH(bool, decimalText);
        QFETCH(bool, slices);
        GridRows rows;
        rows.fields = {QStringLiteral("hkje")};
        rows.types = {QMetaType(QMetaType::Double)};
        // Scale 4 tells the reader the text has four decimal places; -1 goes with the plain
        // doubles.
        rows.scales = {decimalText ? 4 : -1};
        const char* texts[] = {"0.1000", "0.2000", "0.7000"};
        const double values[] = {0.1, 0.2, 0.7};
        double plain = 0;
        // 30001 rows: 10000 rounds of 0.1 + 0.2 + 0.7 and one more 0.1, exactly 10000.1.
        for (int i = 0; i < 30001; ++i) {
            rows.rows.push_back({decimalText ? QVariant(QString::fromLatin1(texts[i % 3])) : QVariant(values[i % 3])});
            plain += values[i % 3];
        }
        QVERIFY(plain != 10000.1);   // what a sum of doubles gives
        ListGridModel m({GridColumn(QStringLiteral("hkje"), QStringLiteral("金额")).sum(),
                         GridColumn(QStringLiteral("hkje"), QStringLiteral("金额")).fixed2().sum()});
        const ModelCheck checkM(&m);
        if (slices) {
            auto log = std::make_shared<FakeSource::Log>();
            // Slices of 10 rows, so nearly all 30001 rows come through the event loop.
            if (decimalText)
                m.setSource(driverTextSource(rows), 10);
            else
                m.setSource(std::make_unique<FakeSource>(rows, log), 10);
            // The sum column shows the loading text until every row is in.
            QCOMPARE(m.footerText(0), QStringLiteral("加载中…"));
            // Capped at 1000 turns, so a load that never ends fails the test instead of hanging
            // it.
            for (int turns = 0; !m.isComplete() && turns < 1000; ++turns)
                QCoreApplication::processEvents();
            QVERIFY(m.isComplete());
        } else if (decimalText) {
            loadDriverTexts(m, rows);
        } else {
            m.setRows(rows);
        }
        QCOMPARE(m.rowCount(), 30001);
        QCOMPARE(m.footerText(0), QStringLiteral("10000.1"));
        // The Fixed2 column sums the same rows and shows the total to two places.
        QCOMPARE(m.footerText(1), QStringLiteral("10000.10"));
        // The exact total: 100001000 ten-thousandths.
        QCOMPARE(m.footerSum(0), 100001000 / 10000.0L);
        QCOMPARE(m.text(30000, 0), QStringLiteral("0.1"));
        QCOMPARE(m.text(2, 1), QStringLiteral("0.70"));
    }

    // Sums and amounts of 16 digits and more show every digit: the received
    // totals 99999999999.9999 and 200.5 of two orders sum to 100000000200.4999,
    // as SQLite's doubles, SQLite's whole numbers and PostgreSQL's decimal texts.
    void sumsOfSixteenDigits_data()
    {
        QTest::addColumn<QVariantList>("cells");
        QTest::addColumn<int>("scale");
        // The NULL in the third row adds nothing to the sum.
        QTest::newRow("doubles") << QVariantList{99999999999.9999, 200.5, QVariant(QMetaType(QMetaType::Double)), 100000000200.4999} << -1;
        // Integers mixed with doubles: 99999999999 + 200.4999 + 1 gives the same 100000000200.4999
        // for the two orders.
        QTest::newRow("whole numbers") << QVariantList{qlonglong(99999999999), 200.4999, qlonglong(1), 100000000200.4999} << -1;
        QTest::newRow("decimal text")
            << QVariantList{QStringLiteral("99999999999.9999"), QStringLiteral("200.5000"),
                            QVariant(QMetaType(QMetaType::Double)), QStringLiteral("100000000200.4999")}
            << 4;
    }
    void sumsOfSixteenDigits()
    {
        QFETCH(QVariantList, cells);
        QFETCH(int, scale);
        GridRows rows;
        rows.fields = {QStringLiteral("yskje")};
        rows.types = {QMetaType(QMetaType::Double)};
        rows.scales = {scale};
        for (const QVariant& v : cells)
            rows.rows.push_back({v});
        ListGridModel m({GridColumn(QStringLiteral("yskje"), QStringLiteral("已收款金额")).sum(),
                         GridColumn(QStringLiteral("yskje"), QStringLiteral("已收款金额")).fixed2().sum()});
        const ModelCheck checkM(&m);
        // Only the decimal-text data row has strings to parse; the other rows pass their doubles
        // and integers through unchanged.
        loadDriverTexts(m, rows);
        QCOMPARE(m.text(3, 0), QStringLiteral("100000000200.4999"));
        CellScratch scratch;
        QCOMPARE(m.textView(3, 0, scratch).toString(), QStringLiteral("100000000200.4999"));
        // Twice 100000000200.4999, with every digit kept.
        QCOMPARE(m.footerText(0), QStringLiteral("200000000400.9998"));
        // Rounded to two places, .9998 carries up to 401.00.
        QCOMPARE(m.footerText(1), QStringLiteral("200000000401.00"));
        // Without the last row: the two orders alone.
        rows.rows.pop_back();
        // Loading again replaces the earlier rows, so the footers now cover three rows.
        loadDriverTexts(m, rows);
        QCOMPARE(m.footerText(0), QStringLiteral("100000000200.4999"));
        QCOMPARE(m.footerText(1), QStringLiteral("100000000200.50"));
    }

    // Rows from a source: the first at once, the rest a slice at a time;
    // the footer says it is loading until all are in.
    void loadsInSlices()
    {
        ListGridModel m(paymentSpec().columns);
        const ModelCheck checkM(&m);
        QSignalSpy states(&m, &ListGridModel::loadStateChanged);
        std::shared_ptr<FakeSource::Log> log;
        // With a slice size of 50, the first 50 rows come in within setSource itself.
        m.setSource(source(manyPayments(1000), log), 50);
        QCOMPARE(m.rowCount(), 50);
        QCOMPARE(m.loadState(), ListGridModel::Load::Loading);
        // The fixed footer text stays while the sum column shows the loading text.
        QCOMPARE(m.footerText(0), QStringLiteral("合计："));
        QCOMPARE(m.footerText(2), QStringLiteral("加载中…"));
        // Held, the event loop reads nothing; let go, it brings a slice.
        m.holdSlices(true);
        QCoreApplication::processEvents();
        QCOMPARE(m.rowCount(), 50);
        m.holdSlices(false);
        // Turns the event loop until at least one more slice has come.
        for (int turns = 0; m.rowCount() == 50 && turns < 1000; ++turns)
            QCoreApplication::processEvents();
        const int last = m.rowCount() - 1;
        QVERIFY(last >= 50);
        // Rows arrive in source order, so row n has the name pn.
        QCOMPARE(m.text(last, 0), QStringLiteral("p%1").arg(last, 4, 10, QLatin1Char('0')));
        // The event loop brings the rest.
        int before = m.rowCount();
        for (int turns = 0; !m.isComplete() && turns < 1000; ++turns) {
            QCoreApplication::processEvents();
            // The row count only grows while rows arrive.
            QVERIFY(m.rowCount() >= before);
            before = m.rowCount();
        }
        QVERIFY(m.isComplete());
        QCOMPARE(m.rowCount(), 1000);
        QCOMPARE(m.footerText(2), QStringLiteral("333.1"));
        QVERIFY(log->destroyed);                 // the source goes when it is read out
        QVERIFY(m.loadAll());                    // nothing left to read
        QCOMPARE(states.size(), 2);              // loading, complete

        // A sort asked for while rows are arriving sorts them all.
        m.setSource(source(manyPayments(1000), log), 50);
        m.sort(0, Qt::DescendingOrder);
        QVERIFY(m.isComplete());
        QCOMPARE(m.rowCount(), 1000);
        // p0999, the source's last row, is now on top.
        QCOMPARE(m.text(0, 0), QStringLiteral("p0999"));

        // Fewer rows than the first screen: complete at once.
        m.setSource(source(manyPayments(3), log), 50);
        // The three rows run the source out within the first slice.
        QVERIFY(m.isComplete());
        // 0.1 + 0.2 + 0.7.
        QCOMPARE(m.footerText(2), QStringLiteral("1"));
    }

    // A row that cannot be read: the rows before it stay, the source tells
    // the user once, and the list says it is incomplete. Before the first
    // rows it throws and the model stays as it was.
    void failureMidLoad()
    {
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        std::shared_ptr<FakeSource::Log> log;
        g.load(source(manyPayments(1000), log, 600));
        // The grid's load-state label, found by its object name.
        const QLabel* mark = g.findChild<QLabel*>(QStringLiteral("loadState"));
        QVERIFY(mark);
        QVERIFY(!mark->isHidden());
        QCOMPARE(mark->text(), QStringLiteral("加载中…"));
        for (int turns = 0; g.model().loadState() == ListGridModel::Load::Loading && turns < 1000; ++turns)
            QCoreApplication::processEvents();
        QCOMPARE(g.model().loadState(), ListGridModel::Load::Failed);
        // One report, counted through the hook installed in initTestCase.
        QCOMPARE(log->reports(), 1);
        QCOMPARE(g.rowCount(), 600);
        QCOMPARE(g.model().text(599, 0), QStringLiteral("p0599"));
        // The sum column says the list is incomplete instead of showing a partial sum.
        QCOMPARE(g.model().footerText(2), QStringLiteral("未加载完"));
        QCOMPARE(mark->text(), QStringLiteral("未加载完"));
        // loadAll returns false at once on a failed load and reports nothing new.
        QVERIFY(!g.loadAll());
        QCOMPARE(log->reports(), 1);
        g.titleClicked(0, false);                // sorts what there is
        QCOMPARE(g.model().text(0, 0), QStringLiteral("p0000"));

        // The same failure met by an action that needs every row.
        g.load(source(manyPayments(1000), log, 700));
        // To look for iid 900, locateIid has to read on, meets the failure at row 700 and returns
        // false.
        QVERIFY(!g.locateIid(900));
        // The new Log counts from this load's start, so the one report is this load's.
        QCOMPARE(log->reports(), 1);
        QCOMPARE(g.rowCount(), 700);
        // The current row stays on the first row.
        QCOMPARE(g.currentRow(), 0);

        // Before the first rows are in: thrown, and the grid keeps its rows.
        std::shared_ptr<FakeSource::Log> early;
        // failAt 10 falls within the rows load reads at once, so the exception reaches the caller
        // and bypasses the report hook.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, g.load(source(manyPayments(1000), early, 10)));
        QCOMPARE(early->reports(), 0);
        QCOMPARE(g.rowCount(), 700);
        QCOMPARE(g.model().loadState(), ListGridModel::Load::Failed);

        g.load(paymentRows({{1, QStringLiteral("a"), QString(), 1.0}}));
        QVERIFY(g.isComplete());
        // A complete load hides the load-state label.
        QVERIFY(mark->isHidden());
    }

    // What needs every row completes the load first: a title click, find,
    // locate, the last row by setCurrent or Ctrl+End.
    void actionsCompleteTheLoad()
    {
        FakeUi fake;
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        std::shared_ptr<FakeSource::Log> log;
        // Each reload starts a 3000-row source that is still incomplete when load returns.
        const auto reload = [&] {
            g.load(source(manyPayments(3000), log));
            QVERIFY(!g.isComplete());
            QVERIFY(g.rowCount() < 3000);
        };

        reload();
        clickTitle(g, 0);
        QVERIFY(g.isComplete());
        QCOMPARE(g.model().text(2999, 0), QStringLiteral("p2999"));

        reload();
        // iid 2990 is on row 2989, since iids start at 1.
        QVERIFY(g.locateIid(2990));
        QCOMPARE(g.currentRow(), 2989);

        reload();
        // Asking for the last row loaded so far counts as asking for the last row of all: the load
        // completes and iid 3000 becomes current.
        g.setCurrent(g.rowCount() - 1);          // "the last row"
        QVERIFY(g.isComplete());
        QCOMPARE(g.currentIid(), 3000);

        reload();
        g.setCurrent(3);                         // any other row: no need for the rest
        QVERIFY(!g.isComplete());
        QCOMPARE(g.currentIid(), 4);
        QTest::keyClick(g.view(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(g.isComplete());
        QCOMPARE(g.currentIid(), 3000);

        reload();
        QTest::keyClick(g.view(), Qt::Key_F, Qt::ControlModifier);
        GridFindDialog* find = g.findDialog();
        QVERIFY(find);
        find->textEdit()->setText(QStringLiteral("p2998"));
        // p2998 is the row with iid 2999.
        QVERIFY(find->findNext());
        QVERIFY(g.isComplete());
        QCOMPARE(g.currentIid(), 2999);
        // No not-found box was shown and no failure was reported along the way.
        QVERIFY(fake.shown.empty());
        QCOMPARE(log->reports(), 0);
    }

    // A new load drops the one under way, whichever way it comes.
    void reloadDropsTheOldLoad()
    {
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        std::shared_ptr<FakeSource::Log> first, second;
        g.load(source(manyPayments(5000), first));
        // One turn of the event loop while the first load is under way.
        QCoreApplication::processEvents();
        g.load(source(manyPayments(400), second));
        QVERIFY(first->destroyed);
        for (int turns = 0; !g.isComplete() && turns < 1000; ++turns)
            QCoreApplication::processEvents();
        QCOMPARE(g.rowCount(), 400);
        // 400 rows: 133 rounds of 1.0 and one more 0.1.
        QCOMPARE(g.model().footerText(2), QStringLiteral("133.1"));

        g.load(source(manyPayments(5000), first));
        // Rows given whole also drop a source load that is still under way.
        g.load(paymentRows({{1, QStringLiteral("a"), QString(), 1.0}}));
        QVERIFY(first->destroyed);
        // A turn of the event loop afterwards brings no rows from the dropped source.
        QCoreApplication::processEvents();
        QCOMPARE(g.rowCount(), 1);
        QVERIFY(g.isComplete());
        QCOMPARE(first->reports() + second->reports(), 0);
    }

    // The grid deletes and edits nothing itself.
    void keysChangeNoRow()
    {
        ListGrid g(paymentSpec());
        const ModelCheck checkG(&g.model());
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.load(paymentRows({{1, QStringLiteral("a"), QString(), 1.0}, {2, QStringLiteral("b"), QString(), 2.0}}));
        // Ctrl+Delete, F2 and a typed letter leave the rows as they are.
        QTest::keyClick(g.view(), Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(g.view(), Qt::Key_F2);
        QTest::keyClick(g.view(), Qt::Key_X);
        QCOMPARE(g.rowCount(), 2);
        QCOMPARE(g.model().text(0, 0), QStringLiteral("a"));
        // Cells are not editable, and the view has no edit triggers.
        QVERIFY(!(g.model().flags(g.model().index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(g.view()->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
};

QTEST_MAIN(TestListGrid)
#include "tst_listgrid.moc"
