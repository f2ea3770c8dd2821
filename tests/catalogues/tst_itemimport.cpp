#include "cataloguedb.h"
#include "cataloguelist.h"
#include "db.h"
#include "datamodule.h"
#include "fakeui.h"
#include "importdialog.h"
#include "itemimport.h"
#include "listgrid.h"
#include "pyfixture.h"
#include "schema.h"
#include "testdb.h"
#include "workbook.h"
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
const char* const kFixtures = R"PY(
import os, sys, xlwt
out = sys.argv[1]
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('items')
money = xlwt.easyxf(num_format_str='#,##0.00')
rows = [
    ('项目名称', '单价', '备注说明'),
    ('婚车', 800, '豪华'),
    ('鲜花', 'abc', ''),
    ('', 50, '有价无名'),
    None,
    (' 灯光 ', None, '  换新  '),
    ('婚车', 880.5, '后者'),
    ('摄像', '', ''),
]
for r, row in enumerate(rows):
    if row is None:
        continue
    for c, v in enumerate(row):
        if v is None:
            continue
        ws.write(r, c, v)
ws.write(5, 1, 1200, money)
wb.save(os.path.join(out, 'items.xls'))
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('items')
for c, v in enumerate(('项目名称', '单价', '备注说明')):
    ws.write(0, c, v)
wb.save(os.path.join(out, 'header.xls'))
)PY";

struct Item {
    QString name;
    double price;
    QString remark;
    bool operator==(const Item&) const = default;
};

QList<Item> items(const QSqlDatabase& db)
{
    SqlQuery q(db, QStringLiteral("select * from h_srmcb order by xmmc"));
    q.exec();
    QList<Item> out;
    while (q.next())
        out << Item{q.text(QStringLiteral("xmmc")), q.number(QStringLiteral("dj")), q.text(QStringLiteral("bzsm"))};
    return out;
}

char* toString(const Item& i) { return QTest::toString(QStringLiteral("%1/%2/%3").arg(i.name).arg(i.price).arg(i.remark)); }
}

class TestItemImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = runPython(QString::fromUtf8(kFixtures), {m_dir.path()});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QFile text(path("text.xls"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("项目名称,单价\n婚车,800\n");
        text.close();
        QFile(path("empty.xls")).open(QIODevice::WriteOnly);
        QFile good(path("items.xls"));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        QFile cut(path("truncated.xls"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
    }

    void importsRows_data() { addBackendRows(); }
    void importsRows()
    {
        OPEN_TEST_DB(t);
        schema::ensureBusinessSchema(t.db(), QStringLiteral("1"));
        QCOMPARE(addItem(t.db(), ItemKind::Income, {QStringLiteral("灯光"), QStringLiteral("1"), QStringLiteral("旧")}), SaveResult::Saved);
        QList<std::pair<int, int>> progress;
        const ImportCount n = importItems(t.db(), ItemKind::Income, Workbook(path("items.xls")),
                                          [&](int pos, int max) { progress << std::pair{pos, max}; });
        QCOMPARE(n.stored, 5);
        QCOMPARE(n.skipped, 1); // the price without a name
        QCOMPARE(progress.first(), (std::pair{0, 7}));
        QCOMPARE(progress.last(), (std::pair{7, 7}));
        const QList<Item> expected = {
            {QStringLiteral("灯光"), 1200, QStringLiteral("换新")},   // trimmed name replaces the old item; formatted number keeps its value
            {QStringLiteral("婚车"), 880.5, QStringLiteral("后者")}, // the later row wins
            {QStringLiteral("摄像"), 0, QString()},
            {QStringLiteral("鲜花"), 0, QString()},                  // "abc" is 0
        };
        QCOMPARE(items(t.db()), expected);
        QCOMPARE(scalar(t.db(), QStringLiteral("select pyzjh from h_srmcb where xmmc='婚车'")).toString(), QStringLiteral("hc"));

        QCOMPARE(importItems(t.db(), ItemKind::Income, Workbook(path("header.xls"))).stored, 0);
        QCOMPARE(items(t.db()).size(), 4);
    }

    void dialogReportsAndStaysOpenOnBadFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("good");
        QTest::newRow("text renamed") << "text.xls" << false;
        QTest::newRow("empty") << "empty.xls" << false;
        QTest::newRow("truncated") << "truncated.xls" << false;
        QTest::newRow("header only") << "header.xls" << true;
        QTest::newRow("items") << "items.xls" << true;
    }
    void dialogReportsAndStaysOpenOnBadFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, good);
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        app.connect();
        TFormCatalogueList list(Catalogue::IncomeItems);
        list.show();
        bool closed = false;
        fake.onModal = [&](QDialog* d) {
            fake.files = {m_dir.filePath(file)};
            static_cast<TFormItemImport*>(d)->BitBtn1->click();
            closed = d->result() == QDialog::Accepted;
            return d->result();
        };
        list.BitBtn7->click();
        QCOMPARE(closed, good);
        QCOMPARE(fake.shown.size(), size_t(1));
        if (file == QLatin1String("items.xls")) {
            QCOMPARE(fake.lastText(), QStringLiteral("导入完成：成功 5 条，跳过 1 条"));
        } else if (good) {
            QCOMPARE(fake.lastText(), QStringLiteral("导入成功"));
        } else {
            QCOMPARE(fake.shown[0].kind, UiServices::Box::Stop);
            QVERIFY(fake.lastText().startsWith(QStringLiteral("无法读取Excel文件")));
        }
        QCOMPARE(list.grid()->rowCount(), file == QLatin1String("items.xls") ? 4 : 0);
    }

    void templateFolderOpens()
    {
        TestApp app(TestDb::Backend::Sqlite);
        FakeUi fake;
        TFormItemImport d(ItemKind::Expense, nullptr);
        Q_EMIT d.Label2->linkActivated(QStringLiteral("#"));
        QCOMPARE(fake.opened, QStringList{app.dir() + QStringLiteral("/导入模板")});
    }
};

QTEST_MAIN(TestItemImport)
#include "tst_itemimport.moc"
