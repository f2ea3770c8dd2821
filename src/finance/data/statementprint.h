#pragma once
#include "platform/base/reporttemplate.h"
#include <QDate>
#include <QSqlDatabase>
#include <QString>

// What a print stamps on its header rows beside the statement's own values.
struct PrintStamp {
    QDate today;               // drq of every print row
    QString operatorName;      // czy
    QString companyName;       // gsmc: the own company, setting s_gsmc
    QString companyPhone;      // gsdh, setting s_gsdh
    QString companyAddress;    // gsdz, setting s_gsdz
};

// Printing a statement of account: the working lines (x_cwmxb, x_cwhzb) are
// given their print group number and copied into the print tables (tb_khb
// header rows, tb_mxb detail rows), which the report template reads. Each
// print runs in one transaction of the local database, so a failure leaves
// the previous print whole. Throws DbError.
namespace StatementPrint {

// The single page: the print group is the order number of the first expense
// line in display order (pxdrq, iid) + "_1"; every working line is copied in
// insertion order. The header's company, contact and period come from the
// statement itself (its first line and its summary row), never from what the
// window's edits hold now. False, and nothing changed, without working lines.
bool fillSingle(QSqlDatabase local, const PrintStamp& stamp);

// The batch page, for the company whose summary row has the number partnerNo (the
// highlighted one): the print group comes from the first numbered line of the
// whole table in insertion order; the lines copied are those of the company's
// number, as the page's line grid selects them (two companies may share a
// name); the header is the summary row's.
// False, and nothing changed, when no summary row has that number.
bool fillBatch(QSqlDatabase local, const QString& partnerNo, const PrintStamp& stamp);

// The fields a template can use: khb (header row), mxb (detail rows, between
// the detail markers), sq (the opening row) and zj (the total row).
QList<Report::Source> sources();
// The print tables as the template reads them: a page per header row with its
// detail rows (same zdjh) in copying order.
Report::Data reportData(QSqlDatabase local);

// The template file in the program's report folder.
QString templatePath(const QString& programDir);
// The report folder, the only place a template's pictures come from.
QString pictureDir(const QString& programDir);
// The default template built into the program, the same as the shipped file.
QString defaultTemplate();
// The template of the next print: its file, or the default and why.
Report::Loaded loadTemplate(const QString& programDir);

// The rows of the report as an .xls workbook, each page on a sheet of its own
// named for its company: its heading lines (the company with its number), the
// column titles and the detail rows. Returns how many cells do not hold their
// text whole (see XlsBook::save). Throws ExportError.
int writeWorkbook(const Report::Data& data, const QString& path);

} // namespace StatementPrint
