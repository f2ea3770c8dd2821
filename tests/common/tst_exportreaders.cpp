// Every export format read back by readers nobody here wrote: xlrd and
// LibreOffice for .xls, Python's csv module for .csv and .txt, Python's
// html.parser for .htm, LibreOffice for .rtf (tests/fixtures/readexports.py).
#include "exportfixture.h"
#include "fakeui.h"
#include "common/gridexport.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// Runs readexports.py, whose standard output is one JSON object keyed by file name and then by
// reader, each holding rows of cells.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Found relative to this source file through __FILE__, so the source tree must be present where
// the test runs.
QString readerScript()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../fixtures/readexports.py"));
}

// What the grid shows: its visible columns, rows in the order shown, footer.
struct Shown {
    QStringList titles;
    std::vector<QStringList> rows;
    QStringList footer;
    // One list per line: the titles, each row, then the footer; 300 rows give 302 lines.
    std::vector<QStringList> all() const
    {
        std::vector<QStringList> out{titles};
        out.insert(out.end(), rows.begin(), rows.end());
        out.push_back(footer);
        return out;
    }
};

// Keeps only visible columns, so the hidden 备注 column drops out and shown indices differ from the
// model's: shown column 3 is model column 4.
Shown shownBy(const ListGrid& grid)
{
    const ListGridModel& m = grid.model();
    Shown s;
    QList<int> cols;
    for (int c = 0; c < m.columnCount(); ++c)
        if (m.columns().at(c).visible) {
            cols << c;
            s.titles << m.columns().at(c).title;
            s.footer << m.footerText(c);
        }
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList row;
        for (int c : cols)
            row << m.text(r, c);
        s.rows.push_back(row);
    }
    return s;
}

// An .xls label holds GBK text of at most 255 bytes.
QString asXlsText(const QString& s)
{
    // The 200-character text is 400 GBK bytes; 127 characters, 254 bytes, is the most that fits in
    // 255, since 128 would take 256. The emoji has no GBK form and comes back as ?.
    if (s == exportfixture::longText())
        return QString(127, QChar(0x559C));
    QString t = s;
    return t.replace(QStringLiteral("\U0001F36C"), QStringLiteral("?"));
}

bool sameNumber(double a, double b)
{
    // Exact equality covers zeros; otherwise a tolerance of 1e-9 of the larger magnitude absorbs
    // rounding in the stored double.
    return a == b || std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b));
}

enum class Cells { Texts, XlsNumbers, XlsTexts };

// Compares rows read back with the texts expected; empty when they match.
// XlsNumbers: cells of number columns must come back as numbers of the same
// value; XlsTexts: read as texts, compared by value in number columns.
QString compare(const QJsonArray& got, const std::vector<QStringList>& want, const QList<bool>& numeric, Cells mode,
                const std::function<QString(const QString&)>& textOf = {})
{
    if (got.size() != qsizetype(want.size()))
        return QStringLiteral("%1 rows, expected %2").arg(got.size()).arg(want.size());
    for (size_t r = 0; r < want.size(); ++r) {
        const QJsonArray row = got.at(qsizetype(r)).toArray();
        // A row may hold more cells than expected, as long as each extra cell reads back as an
        // empty string.
        if (row.size() < want[r].size())
            return QStringLiteral("row %1: %2 cells, expected %3").arg(r).arg(row.size()).arg(want[r].size());
        for (int c = 0; c < row.size(); ++c) {
            const QJsonValue v = row.at(c);
            const QString w = c < want[r].size() ? want[r].at(c) : QString();
            const QString where = QStringLiteral("row %1 column %2: got %3, expected \"%4\"")
                                      .arg(r).arg(c)
                                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)), w);
            bool isNumber = false;
            const double wn = w.toDouble(&isNumber);
            // Number handling applies only past the title row, in a column flagged numeric, and
            // when the expected text parses as a number; an empty expected cell, as from a NULL,
            // is still compared as text. numeric.value gives false past the list's end.
            if (mode != Cells::Texts && r > 0 && numeric.value(c) && isNumber) {
                if (mode == Cells::XlsNumbers && !v.isDouble())
                    return QStringLiteral("not a number: ") + where;
                // In XlsTexts mode a text cell is parsed back to a number before comparing.
                const double d = v.isDouble() ? v.toDouble() : v.toString().toDouble();
                if (!sameNumber(d, wn))
                    return where;
                continue;
            }
            // Anything else must be a string equal to the expected text after textOf, which models
            // a format's known loss.
            if (!v.isString() || v.toString() != (textOf ? textOf(w) : w))
                return where;
        }
    }
    return {};
}

} // namespace

class TestExportReaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatsReadBack()
    {
        QVERIFY2(QFileInfo::exists(kPython), "python3 is missing: /usr/bin/python3");
        QVERIFY2(QFileInfo::exists(readerScript()), qPrintable(readerScript()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto grid = exportfixture::grid(300);
        // Exports follow the order shown, not the order loaded.
        grid->titleClicked(4, false);
        grid->titleClicked(4, false);
        QVERIFY(grid->model().loadedIndex(0) != 0);

        FakeUi fake;
        const QStringList filters = exportFileFilter().split(QStringLiteral(";;"));
        const QStringList exts{QStringLiteral("xls"), QStringLiteral("txt"), QStringLiteral("csv"),
                               QStringLiteral("htm"), QStringLiteral("rtf")};
        // One export per filter, all to the base name grid; the extension each filter adds must
        // match exts in the same order.
        for (int i = 0; i < filters.size(); ++i) {
            fake.files.push_back(dir.filePath(QStringLiteral("grid")));
            fake.filters.push_back(filters.at(i));
            ExportGridToFile(*grid, nullptr);
            QVERIFY2(QFileInfo::exists(dir.filePath(QStringLiteral("grid.") + exts.at(i))), qPrintable(exts.at(i)));
        }
        fake.files.push_back(dir.filePath(QStringLiteral("plain")));
        ExportGridToXls(*grid);
        // Only .xls loses anything: 27 emoji names and 27 names over 255 bytes.
        const QString lossy = QStringLiteral("（其中 54 个单元格的内容被截断或含无法保存的字符）");
        QCOMPARE(fake.texts(), QStringList() << QStringLiteral("导出成功  ") + lossy << QStringLiteral("导出成功  ")
                 << QStringLiteral("导出成功  ") << QStringLiteral("导出成功  ") << QStringLiteral("导出成功  ")
                 << QStringLiteral("数据导出完毕！") + lossy);

        QProcess p;
        p.start(kPython, {readerScript(), dir.path()});
        QVERIFY(p.waitForFinished(300000));
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, err.constData());
        QJsonParseError jsonError;
        const QJsonObject got = QJsonDocument::fromJson(p.readAllStandardOutput(), &jsonError).object();
        QVERIFY2(jsonError.error == QJsonParseError::NoError, qPrintable(jsonError.errorString()));

        const Shown shown = shownBy(*grid);
        const std::vector<QStringList> all = shown.all();
        QCOMPARE(all.size(), size_t(302));
        // 名称 序号 金额 数量 日期 缺失
        const QList<bool> numeric{false, true, true, true, false, false};
        // A few cells spelled out, so the expectation is not only the grid's own word.
        const int topRow = 1;   // the largest 数量 sorts first
        QCOMPARE(all[0], QStringList({"名称", "序号", "金额", "数量", "日期", "缺失"}));
        // Row 291 would hold 70291, but 291 % 13 == 5 makes its 数量 NULL, so row 281 leads with
        // 70281 and 序号 1000 + 281; 281 is odd, so its time is 14:30.
        QCOMPARE(all[size_t(topRow)].at(3), QStringLiteral("70281"));
        QCOMPARE(all[size_t(topRow)].at(1), QStringLiteral("1281"));
        QCOMPARE(all[size_t(topRow)].at(4), QStringLiteral("2025-02-06 14:30:00"));
        QCOMPARE(all.back().at(0), QStringLiteral("合计："));
        QVERIFY(!all.back().at(2).isEmpty());
        int nulls = 0, quotes = 0;
        for (const QStringList& r : shown.rows) {
            // Name index 6 is a null QString stored as NULL and shown empty; index 1 checks quote
            // escaping.
            nulls += r.at(0).isEmpty();
            quotes += r.at(0) == QStringLiteral("say \"hi\"");
        }
        QVERIFY(nulls > 0 && quotes > 0);

        auto readerRows = [&](const char* file, const char* reader) {
            return got.value(QLatin1String(file)).toObject().value(QLatin1String(reader)).toArray();
        };
        QString diff;
        diff = compare(readerRows("grid.csv", "csv"), all, numeric, Cells::Texts);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("csv: ") + diff));
        diff = compare(readerRows("grid.htm", "html"), all, numeric, Cells::Texts);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("htm: ") + diff));
        // A tab in a name does not survive the .txt format, so the expected text has it as a
        // space.
        diff = compare(readerRows("grid.txt", "csv"), all, numeric, Cells::Texts, [](const QString& s) {
            QString t = s;
            return t.replace(QLatin1Char('\t'), QLatin1Char(' '));
        });
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("txt: ") + diff));
        // xlrd must return real numbers in number columns, while LibreOffice's reading is taken as
        // text and compared by value.
        diff = compare(readerRows("grid.xls", "xlrd"), all, numeric, Cells::XlsNumbers, asXlsText);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("xls by xlrd: ") + diff));
        diff = compare(readerRows("grid.xls", "soffice"), all, numeric, Cells::XlsTexts, asXlsText);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("xls by LibreOffice: ") + diff));

        // LibreOffice's text of a table: one line per cell.
        const QJsonArray lines = readerRows("grid.rtf", "soffice");
        QStringList cells;
        for (const QStringList& r : all)
            cells << r;
        // Cells are flattened in reading order to match one line each; any lines after the 302 × 6
        // cells must be empty.
        QVERIFY(lines.size() >= cells.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QString want = i < cells.size() ? cells.at(i) : QString();
            QVERIFY2(lines.at(i).toString() == want,
                     qPrintable(QStringLiteral("rtf line %1: \"%2\", expected \"%3\"").arg(i).arg(lines.at(i).toString(), want)));
        }

        // The plain .xls: every column in its own place, the hidden one empty;
        // the iid and dates as texts, numbers as numbers, NULL amounts as 0.
        const ListGridModel& m = grid->model();
        std::vector<QStringList> plain{{"名称", "序号", "", "金额", "数量", "日期", "缺失"}};
        for (int r = 0; r < m.rowCount(); ++r) {
            // m.raw gives the stored value, whose NULL is written as 0 in the plain .xls, while
            // m.text gives what the grid shows.
            const QVariant je = m.raw(r, 3), sl = m.raw(r, 4);
            plain.push_back({m.text(r, 0), m.text(r, 1), QString(), je.isNull() ? QStringLiteral("0") : m.text(r, 3),
                             sl.isNull() ? QStringLiteral("0") : m.text(r, 4), m.text(r, 5), QString()});
        }
        // 序号 is flagged non-numeric here because the plain export keeps iid as text.
        const QList<bool> plainNumeric{false, false, false, true, true, false, false};
        diff = compare(readerRows("plain.xls", "xlrd"), plain, plainNumeric, Cells::XlsNumbers, asXlsText);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("plain xls by xlrd: ") + diff));
        // The key stays a text cell.
        QVERIFY(readerRows("plain.xls", "xlrd").at(1).toArray().at(1).isString());
        diff = compare(readerRows("plain.xls", "soffice"), plain, plainNumeric, Cells::XlsTexts, asXlsText);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("plain xls by LibreOffice: ") + diff));
    }
};

QTEST_MAIN(TestExportReaders)
#include "tst_exportreaders.moc"
