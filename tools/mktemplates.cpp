// Writes the import template workbooks that ship in the program's folder.
#include "platform/base/xlswriter.h"
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

namespace {
// Writes a workbook of one row: the titles go to columns 0, 1, 2, … of row 0; main catches the
// ExportError these calls can raise.
void writeTemplate(const QDir& dir, const QString& name, const QStringList& titles)
{
    XlsHandle h = XlsBeginFile(dir.filePath(name));
    for (int c = 0; c < titles.size(); ++c)
        XlsWriteLabel(*h, 0, c, titles[c]);
    XlsEndFile(*h);
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Exits with 2 for wrong usage, 1 when the folder cannot be made or a write fails, and 0
    // otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mktemplates FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path()))
        return 1;
    try {
        // Both templates share the same three column titles.
        const QStringList items = {QStringLiteral("项目名称"), QStringLiteral("单价"), QStringLiteral("备注说明")};
        writeTemplate(dir, QStringLiteral("收入项目记录导入格式.xls"), items);
        writeTemplate(dir, QStringLiteral("支出项目记录导入格式.xls"), items);
    } catch (const ExportError& e) {
        std::fprintf(stderr, "mktemplates: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
