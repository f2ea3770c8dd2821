#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Reports the users lay out themselves: an HTML document for Qt's rich-text
// engine with named fields. The body is filled once per page (a header row of
// the data, each page after the first on a new sheet); the part between
// <!--detail--> and <!--/detail--> is repeated for every detail row of that
// page. A field is written {{source.column}} or {{source.column:format}}:
//  "0.00", "0", "#,##0.00"  a number with that many decimals (and grouping)
//  "yyyy-MM-dd" and the like  a date in Qt's date format
// Every value is escaped before it enters the document, so a value can never
// add markup. Widget-free: the filled HTML is printed by the platform.
namespace Report {

using Record = QHash<QString, QVariant>;   // column -> value

struct Column {
    QString name;
    QString title;   // what the field list shows beside the name
};

// A named row the fields can read, and its columns.
struct Source {
    QString name;
    QString title;
    QList<Column> columns;
};

struct Page {
    QHash<QString, Record> records;   // source -> its one row on this page
    QList<Record> details;            // the detail source's rows, in order
};

struct Data {
    QList<Source> sources;
    QString detailSource;             // whose rows repeat between the markers
    QList<Page> pages;                // none: one page of empty fields
};

struct Filled {
    QString html;
    // Faults of the template for the user (unknown fields, a marker without
    // its partner); they are shown beside the report, never printed.
    QStringList problems;
};

Filled fill(const QString& templateText, const Data& data);

// The text a field of the list inserts.
QString fieldText(const QString& source, const QString& column);
inline const QString detailStart = QStringLiteral("<!--detail-->");
inline const QString detailEnd = QStringLiteral("<!--/detail-->");

// What a template may ask of the layout: Qt's rich-text engine takes time
// that grows steeply with nesting (a table in a table doubles it at each
// level past ten; thousands of levels overflow the stack) and with length,
// and the detail part is laid out once per line. A template over these is
// not laid out at all.
inline constexpr qsizetype kMaxTemplateBytes = 64 * 1024;   // UTF-8
inline constexpr qsizetype kMaxDetailBytes = 4 * 1024;
inline constexpr int kMaxNesting = 64;        // elements inside one another
inline constexpr int kMaxTableNesting = 8;    // tables inside one another
inline constexpr int kMaxTableColumns = 200;  // columns of a row, rows a cell spans

// Why the template must not be laid out ("表格嵌套超过 8 层"); empty when it may.
QString refusal(const QString& templateText);

// A template read from its file. A missing, unreadable, empty, non-UTF-8 or
// refused file gives the fallback, and notice says why (empty when the file
// was used).
struct Loaded {
    QString text;
    QString notice;
};
Loaded load(const QString& path, const QString& fallback);

} // namespace Report
