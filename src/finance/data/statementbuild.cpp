/*
 * Turns the statement page's fields into a period and runs the single and the batch build. Each
 * build fills a StatementInput, has a StatementReader read the business database into it, passes
 * it to buildStatement and hands the result to a StatementWriter on the local database. The writer
 * commits only after the statements are built.
 */
#include "finance/data/statementbuild.h"
#include "data/typedvalue.h"
#include "finance/data/statementreader.h"
#include "finance/data/statementtables.h"
#include "finance/data/statementwriter.h"

QString statementMissingField(const QString& number, const QString& startText, const QString& endText,
                              bool needNumber)
{
    // Untrimmed, as typed: a blank is text.
    if (needNumber && number.isEmpty())
        return QStringLiteral("合作公司编号不能为空！");
    if (startText.isEmpty())
        return QStringLiteral("账期开始日期不能为空！");
    if (endText.isEmpty())
        return QStringLiteral("账期截止日期不能为空！");
    return {};
}

StatementPeriod statementPeriodFromTexts(const QString& startText, const QString& endText, const QDate& today)
{
    // Only the date part of each converted text is kept. The two labels name the field in a
    // conversion error.
    return {TypedValue::dateTime(startText, QStringLiteral("账期开始日期")).date(),
            TypedValue::dateTime(endText, QStringLiteral("截止日期")).date(), today};
}

Statement buildPartnerStatement(const QSqlDatabase& business, const QSqlDatabase& local, const QString& number,
                                const QString& name, const StatementPeriod& period, const QString& operatorName)
{
    StatementInput in;
    in.kind = StatementKind::Single;
    in.number = number;
    in.name = name;
    in.start = period.start;
    in.end = period.end;
    in.today = period.today;
    in.operatorName = operatorName;
    StatementReader reader(business);
    reader.read(number, period.start, period.end, in);
    // The phone is read only for the single build; a batch summary blanks the phone anyway.
    in.phone = reader.phone(number);
    Statement s = buildStatement(in);

    // The writer is opened only after the build has returned, so a read or build failure leaves
    // the local tables untouched.
    StatementWriter writer(local);
    writer.add(s);
    writer.commit();
    return s;
}

int buildAllStatements(const QSqlDatabase& business, const QSqlDatabase& local, const StatementPeriod& period,
                       const QString& operatorName, const std::function<void(int, int)>& progress)
{
    StatementReader reader(business);
    const std::vector<StatementPartner> partners = reader.partners();
    const int total = int(partners.size());
    if (progress)
        progress(0, total);
    StatementWriter writer(local);
    // One input serves every company: the fixed fields are set once, and number and name are
    // overwritten before each company's read.
    StatementInput in;
    in.kind = StatementKind::Batch;
    in.start = period.start;
    in.end = period.end;
    in.today = period.today;
    in.operatorName = operatorName;
    int done = 0;
    for (const StatementPartner& p : partners) {
        in.number = p.number;
        in.name = p.name;
        reader.read(p.number, period.start, period.end, in);
        writer.add(buildStatement(in));
        if (progress)
            progress(++done, total);
    }
    // One commit after the last company. With no partners, progress still reports (0, 0) and the
    // function returns 0.
    writer.commit();
    return total;
}
