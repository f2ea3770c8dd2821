/*
 * Empties the business tables in the fixed order of steps(), inside one transaction. Before that,
 * it checks that every other signed-in workstation was among those the operator agreed to. The
 * caller's progress bar moves only at the statements that carry a value.
 */
#include "data/initialise.h"
#include "data/workstations.h"
#include "data/db.h"
#include <algorithm>

namespace Initialise {

// Built on the first call and kept for the program's life, so the returned reference stays valid.
// The progress values rise from 20 to 100 down the list.
const std::vector<Step>& steps()
{
    // A table named twice is emptied twice; the second time is harmless.
    static const std::vector<Step> s{
        {"h_ddhzb", -1},   {"h_ddlbb", -1},   {"h_ddskmxb", -1}, {"h_ddsrmxb", -1},  {"h_ddskmxb", -1},
        {"h_ddzcmxb", -1}, {"h_hzgsmcb", -1}, {"h_jsfsb", -1},   {"h_skxmmcb", -1},  {"h_srmcb", -1},
        {"h_ygb", -1},     {"h_yggzb", -1},   {"h_zcmcb", -1},   {"x_dwmcb", -1},    {"x_fhhzb", -1},
        {"x_fhmxb", -1},   {"x_jsfsb", -1},   {"x_tyb", -1},     {"jf_dhmxb", -1},   {"jf_khzlb", -1},
        {"jf_xhgmb", 20},  {"jf_xhgmb", -1},  {"w_cljyxxb", -1}, {"w_clxxb", -1},    {"w_fpb", -1},
        {"w_gysmcb", -1},  {"w_hchzb", -1},   {"w_hcmxb", -1},   {"w_hkb", -1},      {"dd_hkb", 40},
        {"w_ksaddrb", -1}, {"w_jsaddrb", -1}, {"w_jsyb", -1},    {"w_jyzmcb", -1},   {"w_kczb", -1},
        {"w_khmcb", 60},   {"w_kxxb", -1},    {"w_pcb", -1},     {"w_qtkzb", -1},    {"w_spmcb", -1},
        {"w_wdclxxb", 70}, {"w_wxcmcb", -1},  {"w_wxhzb", -1},   {"w_wxmxb", -1},    {"w_yshzb", -1},
        {"w_ysmxb", -1},   {"w_sfxmb", 99},   {"x_cwhzb", -1},   {"x_cwmxb", 100},
    };
    return s;
}

QString othersQuestion(const QList<Workstations::Seen>& others)
{
    // %1 is the number of workstations, %2 the list describe() makes of them.
    return QStringLiteral("还有%1个其他工作站登录在本数据库上：\n%2\n"
                          "初始化会清空它们正在使用的数据，请先让其他工作站退出本系统。\n"
                          "如果确认它们已经不在使用（例如程序异常结束后留下的登录），可以继续。\n"
                          "仍要继续初始化吗？")
        .arg(QString::number(others.size()), Workstations::describe(others));
}

void run(const QSqlDatabase& db, const std::function<void(int)>& progress, const QList<Workstations::Seen>& accepted)
{
    const QList<Workstations::Seen> others = Workstations::others(db);
    // One signed in since the question was asked was never named to the operator.
    const bool unasked = std::any_of(others.cbegin(), others.cend(), [&](const Workstations::Seen& s) {
        return std::none_of(accepted.cbegin(), accepted.cend(), [&](const Workstations::Seen& a) { return a.id == s.id; });
    });
    if (unasked)
        throw DbError(QStringLiteral("还有%1个其他工作站登录在本数据库上，不能初始化。请先让其他工作站退出本系统。")
                          .arg(others.size()));
    // Half-emptied books are worse than none emptied: all or nothing.
    Transaction tx(db);
    for (const Step& step : steps()) {
        // The table name comes only from the fixed list, never from input.
        SqlQuery qup(db, QStringLiteral("delete from ") + QString::fromLatin1(step.table) + QLatin1Char(' '));
        qup.exec();
        // Steps with -1 and an empty callback both skip the report.
        if (step.progress >= 0 && progress)
            progress(step.progress);
    }
    tx.commit();
}

} // namespace Initialise
