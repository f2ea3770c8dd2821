/*
 * Fills the print tables tb_khb and tb_mxb from the working tables x_cwmxb and x_cwhzb, then turns
 * them into report data and into a workbook. tb_khb gets one header row per print group; tb_mxb
 * gets the numbered detail rows. fillSingle or fillBatch must run first: in one transaction each
 * stamps the working lines with a print group number, clears both print tables, copies the chosen
 * lines and writes the headers. reportData reads the print tables back as one page per header,
 * with the page's lines as details and its opening and total rows as separate records.
 * writeWorkbook lays the same pages out as sheets.
 */
#include "finance/data/statementprint.h"
#include "data/amount.h"
#include "platform/base/dateformat.h"
#include "data/db.h"
#include "platform/base/valueconv.h"
#include "platform/base/xlswriter.h"
#include <QDir>
#include <QFile>
#include <QSqlRecord>

namespace StatementPrint {
namespace {

// Same text as StatementText::opening and StatementText::total. copyLines and reportData find
// these rows only by this caption in strdrq, so the two must stay equal to what the build writes.
const QString kOpening = QStringLiteral("上期余额(欠款)");
const QString kTotal = QStringLiteral("总计");

// Every parameter is bound by name for each line. drq takes the print day, not the line's date.
const QString kInsertDetail = QStringLiteral(
    "insert into tb_mxb(strdrq,ddbh,khbh,khmc,spmc,xhgg,dw,ddsl,dj,ddje \n"
    " ,drq,bzsm,zdjh,ixh,yfkje,qkje,ye)\n"
    " values(:strdrq,:ddbh,:khbh,:khmc,:spmc,:xhgg,:dw,:ddsl,:dj,:ddje\n"
    ",:drq,:bzsm,:zdjh,:ixh,:yfkje,:qkje,:ye )");

// The single print writes every column; the batch print the first twenty.
const QString kInsertHeader = QStringLiteral(
    "insert into tb_khb(ddbh,khbh,khmc,khdz,pyzjh,lxr,lxdh,ywy,ddsl,ddje,drq,czy,bzsm,htbh,ddzt,zdjh,jedx,gsmc,gsdh,gsdz \n"
    " ,zzl,zfs,yfdrq,yddrq,wlf,zxs)\n"
    " values(:ddbh,:khbh,:khmc,:khdz,:pyzjh,:lxr,:lxdh,:ywy,:ddsl,:ddje,:drq,:czy,:bzsm,:htbh,:ddzt,:zdjh,:jedx,:gsmc,:gsdh,:gsdz \n"
    " ,:zzl,:zfs,:yfdrq,:yddrq,:wlf,:zxs)");
// Ends at gsdz, so insertHeaders must not bind the six later parameters when it uses this
// statement.
const QString kInsertHeaderBatch = QStringLiteral(
    "insert into tb_khb(ddbh,khbh,khmc,khdz,pyzjh,lxr,lxdh,ywy,ddsl,ddje,drq,czy,bzsm,htbh,ddzt,zdjh,jedx,gsmc,gsdh,gsdz) \n"
    " values(:ddbh,:khbh,:khmc,:khdz,:pyzjh,:lxr,:lxdh,:ywy,:ddsl,:ddje,:drq,:czy,:bzsm,:htbh,:ddzt,:zdjh,:jedx,:gsmc,:gsdh,:gsdz) ");

// Every working line's zdjh := the order number of the first numbered line
// in the given order + "_1" ("_1" alone when no line has one).
void numberGroups(const QSqlDatabase& local, const QString& order)
{
    // Clears every line's group number. The next update writes one value to all lines, whatever
    // company they belong to.
    execSql(local, QStringLiteral("update x_cwmxb set zdjh= :zdjh "), {{QStringLiteral(":zdjh"), QString()}});
    // The bound empty text excludes lines with an empty djh, and a NULL djh also fails the <> test
    // in SQL. Example: lines ordered with djh "", NULL and "A7" give every line the zdjh "A7_1".
    SqlQuery first(local, QStringLiteral("select * from x_cwmxb where djh<> :t0   order by ") + order);
    first.bind(QStringLiteral(":t0"), QString()).exec();
    const QString firstOrderNo = first.next() ? first.text(QStringLiteral("djh")) : QString();
    execSql(local, QStringLiteral("update x_cwmxb set zdjh= :zdjh  "),
            {{QStringLiteral(":zdjh"), firstOrderNo + QStringLiteral("_1")}});
}

// Copies all rows out of the query, so the caller holds the lines before writing tb_mxb.
std::vector<QSqlRecord> readAll(SqlQuery& q)
{
    std::vector<QSqlRecord> rows;
    while (q.next())
        rows.push_back(q.record());
    return rows;
}

// A quantity, price or amount column: the number, or empty text where the line has none.
QVariant numberOrEmpty(const QVariant& v)
{
    return v.isNull() ? QVariant(QString()) : QVariant(Db::toNumber(v));
}

// Unlike numberOrEmpty, a missing value stays NULL instead of becoming empty text; a present one
// is rounded to two decimals.
QVariant rounded(const QVariant& v)
{
    return v.isNull() ? QVariant() : QVariant(roundDecimals(Db::toNumber(v), 2));
}

// The working lines into tb_mxb, numbered from 1 in the order given; then the
// total row without a credit prints 0 as its credit.
void copyLines(const QSqlDatabase& local, const std::vector<QSqlRecord>& lines, const QDate& today)
{
    int ixh = 0;
    SqlQuery insert(local, kInsertDetail);   // prepared once for every line
    for (const QSqlRecord& line : lines) {
        const QVariant ye = line.value(QStringLiteral("ye"));
        // ye is written NULL both when missing and when exactly zero, so only a nonzero credit
        // prints a figure on an ordinary row.
        insert.bind(QStringLiteral(":strdrq"), line.value(QStringLiteral("strdrq")).toString())
            .bind(QStringLiteral(":ddbh"), line.value(QStringLiteral("djh")).toString())
            .bind(QStringLiteral(":khbh"), line.value(QStringLiteral("khbh")).toString())
            .bind(QStringLiteral(":khmc"), line.value(QStringLiteral("khmc")).toString())
            .bind(QStringLiteral(":spmc"), line.value(QStringLiteral("spmc")).toString())
            .bind(QStringLiteral(":xhgg"), line.value(QStringLiteral("xhgg")).toString())
            .bind(QStringLiteral(":dw"), line.value(QStringLiteral("dw")).toString())
            .bind(QStringLiteral(":ddsl"), numberOrEmpty(line.value(QStringLiteral("sl"))))
            .bind(QStringLiteral(":dj"), numberOrEmpty(line.value(QStringLiteral("dj"))))
            .bind(QStringLiteral(":ddje"), numberOrEmpty(line.value(QStringLiteral("je"))))
            .bind(QStringLiteral(":drq"), today)
            .bind(QStringLiteral(":bzsm"), line.value(QStringLiteral("bzsm")).toString())
            .bind(QStringLiteral(":zdjh"), line.value(QStringLiteral("zdjh")).toString())
            .bind(QStringLiteral(":ixh"), ++ixh)
            .bind(QStringLiteral(":yfkje"), rounded(line.value(QStringLiteral("yfkje"))))
            .bind(QStringLiteral(":qkje"), rounded(line.value(QStringLiteral("qkje"))))
            .bind(QStringLiteral(":ye"), ye.isNull() || Db::toNumber(ye) == 0 ? QVariant() : rounded(ye))
            .exec();
    }
    // Searches all of tb_mxb, which the callers have just cleared, so only the lines copied here
    // are seen. Only the first total row by iid gets 0 in place of a NULL credit.
    SqlQuery total(local, QStringLiteral("select * from tb_mxb where strdrq= :t0 order by iid"));
    total.bind(QStringLiteral(":t0"), kTotal).exec();
    if (total.next() && total.value(QStringLiteral("ye")).isNull())
        execSql(local, QStringLiteral("update tb_mxb set ye= :ye where iid= :iid "),
                {{QStringLiteral(":ye"), 0}, {QStringLiteral(":iid"), total.value(QStringLiteral("iid"))}});
}

QString periodText(const QVariant& start, const QVariant& end)
{
    // Builds the header's bzsm text as "账期：" + start + " 到 " + end, each date formatted by
    // DateFormat::text.
    return QStringLiteral("账期：") + DateFormat::text(Db::toDateTime(start)) + QStringLiteral(" 到 ")
        + DateFormat::text(Db::toDateTime(end));
}

// The values shared by every header row of one print. fillSingle takes them from the first line
// and the company's summary; fillBatch takes them from the summary and the company's first line.
struct Header {
    QString orderNo;      // ddbh
    QString partnerNo;    // khbh
    QString partnerName;  // khmc
    QString contact;      // lxr
    QString phone;        // lxdh
    QString period;       // bzsm: the statement's period
};

// The header rows, one per print group of the lines selected by where.
void insertHeaders(const QSqlDatabase& local, const Header& h, const PrintStamp& stamp, bool allColumns,
                   const QString& where, const QString& partnerNo)
{
    // where is spliced into the SQL text. When it is given, it must use the :khbh parameter, which
    // is bound only then.
    SqlQuery groups(local, QStringLiteral("select distinct zdjh from x_cwmxb ") + where + QStringLiteral(" order by zdjh "));
    if (!where.isEmpty())
        groups.bind(QStringLiteral(":khbh"), partnerNo);
    groups.exec();
    QStringList numbers;
    while (groups.next())
        numbers << groups.text(QStringLiteral("zdjh"));
    SqlQuery insert(local, allColumns ? kInsertHeader : kInsertHeaderBatch);
    // Each header row repeats the same values except zdjh. Since numberGroups gives one number to
    // all lines, this normally writes one header row.
    for (const QString& zdjh : numbers) {
        insert.bind(QStringLiteral(":ddbh"), h.orderNo)
            .bind(QStringLiteral(":khbh"), h.partnerNo)
            .bind(QStringLiteral(":khmc"), h.partnerName)
            .bind(QStringLiteral(":khdz"), QString())
            .bind(QStringLiteral(":pyzjh"), QString())
            .bind(QStringLiteral(":lxr"), h.contact)
            .bind(QStringLiteral(":lxdh"), h.phone)
            .bind(QStringLiteral(":ywy"), QString())
            .bind(QStringLiteral(":ddsl"), 0)
            .bind(QStringLiteral(":ddje"), 0)
            .bind(QStringLiteral(":drq"), stamp.today)
            .bind(QStringLiteral(":czy"), stamp.operatorName)
            .bind(QStringLiteral(":bzsm"), h.period)
            .bind(QStringLiteral(":htbh"), QString())
            .bind(QStringLiteral(":ddzt"), QString())
            .bind(QStringLiteral(":zdjh"), zdjh)
            .bind(QStringLiteral(":jedx"), QString())
            .bind(QStringLiteral(":gsmc"), stamp.companyName)
            .bind(QStringLiteral(":gsdh"), stamp.companyPhone)
            .bind(QStringLiteral(":gsdz"), stamp.companyAddress);
        // The six later columns exist only in kInsertHeader; the batch statement has no parameters
        // of those names.
        if (allColumns)
            insert.bind(QStringLiteral(":zzl"), 0)
                .bind(QStringLiteral(":zfs"), 0)
                .bind(QStringLiteral(":yfdrq"), QString())
                .bind(QStringLiteral(":yddrq"), QString())
                .bind(QStringLiteral(":wlf"), QString())
                .bind(QStringLiteral(":zxs"), 0);
        insert.exec();
    }
}

void clearPrintTables(const QSqlDatabase& local)
{
    // Deletes every row of both print tables, for any company, so each fill leaves only its own
    // print behind.
    execSql(local, QStringLiteral("delete from tb_khb "));
    execSql(local, QStringLiteral("delete from tb_mxb "));
}

} // namespace

bool fillSingle(QSqlDatabase local, const PrintStamp& stamp)
{
    Transaction tx(local);
    // This check runs before anything is numbered or cleared. An empty working table returns false
    // without commit and leaves the previous print tables as they were.
    if (scalar(local, QStringLiteral("select count(*) from x_cwmxb ")).toInt() == 0)
        return false;
    // Groups are numbered in display order (pxdrq, then iid), so the group number comes from the
    // first numbered line as the statement shows it. The lines themselves are copied in iid order.
    numberGroups(local, QStringLiteral("pxdrq,iid "));
    clearPrintTables(local);
    SqlQuery read(local, QStringLiteral("select * from x_cwmxb order by iid "));
    read.exec();
    const std::vector<QSqlRecord> lines = readAll(read);
    copyLines(local, lines, stamp.today);

    // The opening row names the company and the period of the statement.
    const QSqlRecord& first = lines.front();
    // front() relies on the count above having found at least one line.
    Header h;
    h.orderNo = first.value(QStringLiteral("djh")).toString();
    h.partnerNo = first.value(QStringLiteral("khbh")).toString();
    h.partnerName = first.value(QStringLiteral("khmc")).toString();
    h.period = periodText(first.value(QStringLiteral("ksrq")), first.value(QStringLiteral("jsrq")));
    // Contact and phone come from the company's first summary by iid; without one they stay empty.
    SqlQuery summary(local, QStringLiteral("select * from x_cwhzb  where khbh= :khbh order  by iid "));
    summary.bind(QStringLiteral(":khbh"), h.partnerNo).exec();
    if (summary.next()) {
        h.contact = summary.text(QStringLiteral("lxr"));
        h.phone = summary.text(QStringLiteral("lxdh"));
    }
    // With no filter, every group in x_cwmxb gets a header, and all columns are written.
    insertHeaders(local, h, stamp, true, QString(), QString());
    tx.commit();
    return true;
}

bool fillBatch(QSqlDatabase local, const QString& partnerNo, const PrintStamp& stamp)
{
    Transaction tx(local);
    SqlQuery summary(local, QStringLiteral("select * from x_cwhzb where khbh= :khbh order by iid "));
    summary.bind(QStringLiteral(":khbh"), partnerNo).exec();
    // A company without a summary row returns false before anything is numbered or cleared.
    if (!summary.next())
        return false;
    Header h;
    h.partnerNo = summary.text(QStringLiteral("khbh"));
    h.partnerName = summary.text(QStringLiteral("khmc"));
    h.contact = summary.text(QStringLiteral("lxr"));
    h.phone = summary.text(QStringLiteral("lxdh"));
    h.period = periodText(summary.value(QStringLiteral("ksrq")), summary.value(QStringLiteral("jsrq")));

    // Numbering runs over every company's lines by iid. All of them share one group number, taken
    // from the first numbered line of any company.
    numberGroups(local, QStringLiteral("iid "));
    clearPrintTables(local);
    SqlQuery read(local, QStringLiteral("select * from x_cwmxb where khbh= :khbh  order by iid "));
    read.bind(QStringLiteral(":khbh"), h.partnerNo).exec();
    const std::vector<QSqlRecord> lines = readAll(read);
    copyLines(local, lines, stamp.today);
    // With no lines for this company, orderNo stays empty and insertHeaders finds no group. No
    // header row is written, yet the call still returns true.
    if (!lines.empty())
        h.orderNo = lines.front().value(QStringLiteral("djh")).toString();
    // Only this company's groups get headers, and only the first twenty columns are written.
    insertHeaders(local, h, stamp, false, QStringLiteral("where khbh= :khbh"), h.partnerNo);
    tx.commit();
    return true;
}

QList<Report::Source> sources()
{
    // The detail columns are shared by the line, opening and total sources, because the opening
    // and total records are detail rows picked out by caption.
    const QList<Report::Column> detail{
        {QStringLiteral("ixh"), QStringLiteral("序号")},
        {QStringLiteral("strdrq"), QStringLiteral("日期")},
        {QStringLiteral("ddbh"), QStringLiteral("订单号")},
        {QStringLiteral("khbh"), QStringLiteral("合作公司编号")},
        {QStringLiteral("khmc"), QStringLiteral("合作公司名称")},
        {QStringLiteral("spmc"), QStringLiteral("项目名称")},
        {QStringLiteral("xhgg"), QStringLiteral("规格（项目名称）")},
        {QStringLiteral("dw"), QStringLiteral("单位")},
        {QStringLiteral("ddsl"), QStringLiteral("数量")},
        {QStringLiteral("dj"), QStringLiteral("单价")},
        {QStringLiteral("ddje"), QStringLiteral("金额")},
        {QStringLiteral("yfkje"), QStringLiteral("付款金额")},
        {QStringLiteral("qkje"), QStringLiteral("欠款")},
        {QStringLiteral("ye"), QStringLiteral("余款")},
        {QStringLiteral("bzsm"), QStringLiteral("备注说明")},
        {QStringLiteral("drq"), QStringLiteral("打印日期")},
        {QStringLiteral("zdjh"), QStringLiteral("打印组号")},
        {QStringLiteral("iid"), QStringLiteral("行号")},
    };
    // Caption for the header columns that the fills leave blank or 0.
    const QString spare = QStringLiteral("备用，空");
    // Order matters: reportData takes the header source at index 0 and the detail source at index
    // 1.
    return {
        {QStringLiteral("khb"), QStringLiteral("表头"),
         {
             {QStringLiteral("gsmc"), QStringLiteral("本公司名称")},
             {QStringLiteral("gsdh"), QStringLiteral("本公司电话")},
             {QStringLiteral("gsdz"), QStringLiteral("本公司地址")},
             {QStringLiteral("khbh"), QStringLiteral("合作公司编号")},
             {QStringLiteral("khmc"), QStringLiteral("合作公司名称")},
             {QStringLiteral("lxr"), QStringLiteral("联系人")},
             {QStringLiteral("lxdh"), QStringLiteral("联系电话")},
             {QStringLiteral("bzsm"), QStringLiteral("账期")},
             {QStringLiteral("drq"), QStringLiteral("打印日期")},
             {QStringLiteral("czy"), QStringLiteral("对账人")},
             {QStringLiteral("zdjh"), QStringLiteral("打印组号")},
             {QStringLiteral("ddbh"), QStringLiteral("订单号（空）")},
             {QStringLiteral("ddsl"), QStringLiteral("数量（0）")},
             {QStringLiteral("ddje"), QStringLiteral("金额（0）")},
             {QStringLiteral("khdz"), spare},
             {QStringLiteral("pyzjh"), spare},
             {QStringLiteral("ywy"), spare},
             {QStringLiteral("htbh"), spare},
             {QStringLiteral("ddzt"), spare},
             {QStringLiteral("jedx"), spare},
             {QStringLiteral("zzl"), spare},
             {QStringLiteral("zfs"), spare},
             {QStringLiteral("yfdrq"), spare},
             {QStringLiteral("yddrq"), spare},
             {QStringLiteral("wlf"), spare},
             {QStringLiteral("zxs"), spare},
         }},
        {QStringLiteral("mxb"), QStringLiteral("明细行"), detail},
        {QStringLiteral("sq"), QStringLiteral("上期余额行"), detail},
        {QStringLiteral("zj"), QStringLiteral("总计行"), detail},
    };
}

namespace {

// A print row as the template reads it: dates as dates, the rest as stored.
Report::Record recordOf(const QSqlRecord& row, const Report::Source& source)
{
    Report::Record r;
    for (const Report::Column& c : source.columns) {
        const QVariant v = row.value(c.name);
        r.insert(c.name, c.name == QLatin1String("drq") ? QVariant(Db::toDateTime(v)) : v);
    }
    return r;
}

} // namespace

Report::Data reportData(QSqlDatabase local)
{
    Report::Data data;
    data.sources = sources();
    data.detailSource = QStringLiteral("mxb");
    const Report::Source& header = data.sources.at(0);
    const Report::Source& detail = data.sources.at(1);

    // Pages follow tb_khb ordered by zdjh. groups holds each page's number at the page's index, so
    // indexOf below finds the page for a row.
    SqlQuery heads(local, QStringLiteral("select * from tb_khb order by zdjh"));
    heads.exec();
    QStringList groups;
    while (heads.next()) {
        Report::Page page;
        page.records.insert(header.name, recordOf(heads.record(), header));
        data.pages.push_back(page);
        groups << heads.text(QStringLiteral("zdjh"));
    }
    // Details come in the ixh order that copyLines gave, with iid breaking ties.
    SqlQuery rows(local, QStringLiteral("select * from tb_mxb order by ixh, iid"));
    rows.exec();
    while (rows.next()) {
        // A row whose group has no header is left out. If two headers share a group, indexOf
        // returns the first, so the second page gets no details.
        const qsizetype at = groups.indexOf(rows.text(QStringLiteral("zdjh")));
        if (at < 0)
            continue;
        Report::Page& page = data.pages[at];
        const Report::Record r = recordOf(rows.record(), detail);
        page.details.push_back(r);
        const QString kind = r.value(QStringLiteral("strdrq")).toString();
        // Only the first opening row and the first total row of a page become its sq and zj
        // records. Each of them also stays among the details.
        if (kind == kOpening && !page.records.contains(QStringLiteral("sq")))
            page.records.insert(QStringLiteral("sq"), r);
        if (kind == kTotal && !page.records.contains(QStringLiteral("zj")))
            page.records.insert(QStringLiteral("zj"), r);
    }
    return data;
}

QString templatePath(const QString& programDir)
{
    // The editable template in the report folder beside the program; pictureDir names that same
    // folder.
    return QDir(programDir).filePath(QStringLiteral("report/sdgck2w_dzf.html"));
}

QString pictureDir(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("report"));
}

QString defaultTemplate()
{
    // The copy compiled into the Qt resources, read as UTF-8.
    QFile file(QStringLiteral(":/report/sdgck2w_dzf.html"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

Report::Loaded loadTemplate(const QString& programDir)
{
    // Report::load gets both the program-folder path and the built-in text.
    return Report::load(templatePath(programDir), defaultTemplate());
}

namespace {

// number marks a column whose values are written as number cells when they convert.
struct SheetColumn {
    const char* field;
    const char* title;
    bool number;
};

// The sheet's eleven columns in order. Fields are tb_mxb names as they appear in the detail
// records.
const SheetColumn kSheetColumns[] = {
    {"ixh", "序号", true},       {"strdrq", "日期", false},    {"ddbh", "订单号", false},
    {"spmc", "项目名称", false}, {"ddsl", "数量", true},       {"dj", "单价", true},
    {"ddje", "金额", true},      {"yfkje", "付款金额", true},  {"qkje", "欠款", true},
    {"ye", "余款", true},        {"bzsm", "备注说明", false},
};

} // namespace

int writeWorkbook(const Report::Data& data, const QString& path)
{
    // A sheet per page: four heading rows and the page's lines.
    for (const Report::Page& p : data.pages)
        XlsCheckRowCount(4 + p.details.size());

    XlsBook book;
    // Empty text leaves the cell unwritten, so blanks in the header or the lines give empty cells.
    auto label = [&book](int r, int c, const QString& text) {
        if (!text.isEmpty())
            book.label(r, c, text);
    };
    for (const Report::Page& page : data.pages) {
        // The header record sits under the header source's name, khb. Each sheet is named after
        // the company.
        const Report::Record head = page.records.value(QStringLiteral("khb"));
        auto text = [&head](const char* field) { return head.value(QString::fromLatin1(field)).toString(); };
        book.addSheet(text("khmc"));
        int row = 0;
        // Row 0 holds the own company name and row 1 the title. Row 2 holds the company with its
        // number, and the period at column 4. Row 3 holds the column titles, and the lines start
        // at row 4.
        label(row++, 0, text("gsmc"));
        label(row++, 0, QStringLiteral("合作公司应付款对账单"));
        // The number tells two companies of one name apart, as on the page.
        const QString number = text("khbh");
        // With number "C01" and name "X", the cell reads "合作公司：X（编号 C01）". An empty number drops
        // the bracket.
        label(row, 0, QStringLiteral("合作公司：") + text("khmc")
                          + (number.isEmpty() ? QString() : QStringLiteral("（编号 %1）").arg(number)));
        label(row++, 4, text("bzsm"));
        int col = 0;
        for (const SheetColumn& c : kSheetColumns)
            label(row, col++, QString::fromUtf8(c.title));
        ++row;
        for (const Report::Record& line : page.details) {
            col = 0;
            for (const SheetColumn& c : kSheetColumns) {
                const QVariant v = line.value(QString::fromLatin1(c.field));
                bool ok = false;
                // A number column is written as a number cell only when ValueConv::toNumber
                // succeeds; otherwise its text is written. The empty text from numberOrEmpty thus
                // leaves the cell empty.
                const double d = c.number ? ValueConv::toNumber(v, &ok) : 0;
                if (ok)
                    book.number(row, col, d);
                else
                    label(row, col, v.toString());
                ++col;
            }
            ++row;
        }
    }
    return book.save(path);
}

} // namespace StatementPrint
