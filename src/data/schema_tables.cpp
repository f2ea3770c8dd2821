#include "data/schema_tables.h"

namespace schema {
namespace {

// Short constructors keep the table blocks readable: one column per call.
Column text(const char* name, int size, const char* defaultSql = nullptr)
{
    return Column{name, Type::Text, size, defaultSql};
}

// A document number or catalogue key: written with every row, never NULL.
Column key(const char* name, int size)
{
    return Column{name, Type::Text, size, nullptr, true};
}

Column money(const char* name, const char* defaultSql = nullptr)
{
    return Column{name, Type::Money, 0, defaultSql};
}

Column integer(const char* name)
{
    return Column{name, Type::Int};
}

Column date(const char* name)
{
    return Column{name, Type::DateTime};
}

// The statement working tables exist twice: in the local database, where the
// statement is built, and as leftovers in the business database that only
// system initialisation empties. Both share one column list.

// Working lines of a statement of account. No defaults: the build relies on
// NULL in the amount columns of the rows that carry no such amount.
const std::vector<Column>& statementLineColumns()
{
    static const std::vector<Column> columns{
        text("khbh", 30),
        text("khmc", 100),
        date("drq"),
        text("strdrq", 30),
        text("djh", 30),
        text("spmc", 100),
        text("xhgg", 100),
        text("dw", 30),
        money("sl"),
        money("dj"),
        money("je"),
        money("yfkje"),
        money("qkje"),
        money("ye"),
        // a payment remark plus the appended note for moved payments
        text("bzsm", 0),
        date("ksrq"),
        date("jsrq"),
        date("pxdrq"),
        text("zdjh", 50),
    };
    return columns;
}

// Summary of a statement, one row per partner company. sqye and ye stay NULL
// unless the batch build moves a negative balance there.
const std::vector<Column>& statementSummaryColumns()
{
    static const std::vector<Column> columns{
        text("khbh", 30),
        text("khmc", 100),
        text("lxr", 100),
        text("lxdh", 50),
        text("czhm", 30),
        date("ksrq"),
        date("jsrq"),
        money("sqje"),
        money("sqye"),
        money("bqxsje"),
        money("bqfkje"),
        money("bqjyje"),
        money("ye"),
        date("dzrq"),
        text("zdr", 100),
        text("zdjh", 50),
        text("bzsm", 255),
    };
    return columns;
}

// A table no window reads or writes; it only has to exist for system
// initialisation to empty it.
Table placeholder(const char* name)
{
    return Table{name, true, {text("bz", 255)}, {}, {}};
}

} // namespace

const std::vector<Table>& businessTables()
{
    static const std::vector<Table> tables{
        // ---- Operators, grants and the grant catalogue ----

        // Operators who may log in
        {"userk", false,
         {
             key("dm", 7),
             text("loginuser", 10),
             // crypto_pwhash_str output, not the password itself
             text("pd", 128),
             text("grant1", 50, "''"),
             text("userid", 3),
             // 1 = manages every record; every operator saved gets 1
             money("yfjejx", "1"),
             text("ckmc", 100, "''"),
         },
         {{"dm"}},
         {}},

        // Grants: one row per operator code and granted function
        {"yhqxb", false,
         {
             text("loginuser", 20),
             text("funcename", 50),
             text("funccname", 50),
         },
         {},
         {{"loginuser"}}},

        // Main functions of the grant catalogue (top-level menus)
        {"fcd", false,
         {
             key("ownerename", 20),
             text("ownercname", 50),
         },
         {{"ownerename"}},
         {}},

        // Sub-functions of the grant catalogue (menu items)
        {"scd", false,
         {
             text("ownerename", 20),
             key("funcename", 50),
             text("funccname", 50),
         },
         {{"funcename"}},
         {{"ownerename"}}},

        // Login records
        {"yhczrz", false,
         {
             text("yhmc", 30),
             // "登录时间：" followed by the time, stored as text
             text("sbsj", 50),
             text("xbsj", 50),
             date("drq"),
         },
         {},
         {}},

        // Warehouse names offered in the operators window
        {"jf_ckb", false,
         {
             text("ckmc", 100),
         },
         {},
         {}},

        // Value lists: bz names the list, nr is one value of it
        {"dd_fzb", false,
         {
             text("bz", 100),
             text("nr", 100),
         },
         {},
         {{"bz"}}},

        // ---- Catalogues ----

        // Income items
        {"h_srmcb", true,
         {
             text("xmmc", 100),
             text("pyzjh", 100),
             money("dj", "0"),
             text("bzsm", 255),
         },
         {},
         {{"xmmc"}}},

        // Expense items
        {"h_zcmcb", true,
         {
             text("zcmc", 100),
             text("pyzjh", 100),
             money("dj", "0"),
             text("bzsm", 255),
         },
         {},
         {{"zcmc"}}},

        // Employees
        {"h_ygb", true,
         {
             text("xm", 100),
             text("pyzjh", 100),
             text("xb", 10),
             text("bmmc", 100),
             text("lxdh", 50),
             money("jbgz", "0"),
             text("bzsm", 255),
         },
         {},
         {{"xm"}}},

        // Partner companies; zdbh holds the generated number the next one
        // continues from
        {"h_hzgsmcb", true,
         {
             text("gsbh", 30),
             text("hzgsmc", 100),
             text("pyzjh", 100),
             text("lxr", 100),
             text("lxdh", 50),
             text("bzsm", 255),
             text("zdbh", 30),
         },
         // One number, one company: the statement of account keys on it.
         {{"gsbh"}},
         {{"zdbh"}}},

        // Order categories
        {"h_ddlbb", true,
         {
             text("ddlb", 100),
         },
         {},
         {}},

        // Settlement methods
        {"h_jsfsb", true,
         {
             text("jsfs", 100),
         },
         {},
         {}},

        // Receipt items
        {"h_skxmmcb", true,
         {
             text("skxmmc", 100),
         },
         {},
         {}},

        // ---- Wedding orders ----

        // Order headers; totals are written by the order editors
        {"h_ddhzb", true,
         {
             key("djh", 30),
             text("sgdh", 30),
             date("drq"),
             text("lb", 100),
             text("khmc1", 100),
             text("khdh1", 50),
             text("khdz1", 255),
             text("khmc2", 100),
             text("khdh2", 50),
             text("khdz2", 255),
             date("fwdrq"),
             text("ywy", 100),
             text("qbaddr", 255),
             money("srzje", "0"),
             money("dgje", "0"),
             money("zkje", "0"),
             money("ddzje", "0"),
             money("yskje", "0"),
             money("qkje", "0"),
             text("bzsm", 255),
             text("ddzt", 20),
             // a new order is inserted without it; 0 keeps its profit visible
             money("zcje", "0"),
         },
         {{"djh"}},
         {{"drq"}, {"ddzt", "fwdrq"}}},

        // Income lines of an order
        {"h_ddsrmxb", true,
         {
             text("djh", 30),
             text("sgdh", 30),
             date("drq"),
             text("lb", 100),
             text("khmc1", 100),
             text("khdh1", 50),
             text("srmc", 100),
             money("sl", "0"),
             money("dj", "0"),
             money("je", "0"),
             text("bzsm", 255),
             text("qbaddr", 255),
             date("fwdrq"),
         },
         {},
         {{"djh"}, {"drq"}}},

        // Receipt lines of an order
        {"h_ddskmxb", true,
         {
             text("djh", 30),
             text("sgdh", 30),
             date("dddrq"),
             date("skrq"),
             text("khmc1", 100),
             text("khdh1", 50),
             text("xmmc", 100),
             money("je", "0"),
             text("jsfs", 100),
             text("bzsm", 255),
             text("lb", 100),
             text("qbaddr", 255),
             text("ywy", 100),
             date("fwdrq"),
         },
         {},
         {{"djh"}, {"skrq"}}},

        // Order numbers handed to an editor: each is drawn once, by one
        // editor, whether or not its header is ever stored
        {"h_ddbhyl", true,
         {
             key("djh", 30),
             text("czy", 30),   // operator id the number was drawn for
             date("ydrq"),      // when it was drawn
             date("sfrq"),      // when its editor closed without storing it
             // The program whose editor holds it (Workstations::programName);
             // emptied once that program is found ended and its lines cleared.
             Column{"gzz", Type::Text, 100, nullptr, false, 6},
         },
         {{"djh"}},
         {{"gzz"}},
         3},

        // Expense lines of an order: what a partner company supplied
        {"h_ddzcmxb", true,
         {
             text("djh", 30),
             text("sgdh", 30),
             date("dddrq"),
             date("zcdrq"),
             text("zcgsbh", 30),
             text("zcgsmc", 100),
             text("zcxmmc", 100),
             money("sl", "0"),
             money("dj", "0"),
             money("je", "0"),
             text("bzsm", 255),
             text("khmc1", 100),
             text("khdh1", 50),
             text("jsfs", 100),
         },
         {},
         // A partner's lines by date, with their amounts: the statement of
         // account sums years of them without reading the table.
         {{"djh"}, {"zcgsbh", "zcdrq", "je"}}},

        // ---- Finance ----

        // Payments to partner companies (bz = "应付款")
        {"dd_hkb", true,
         {
             key("zddh", 30),
             text("sgdh", 30),
             text("qkdh", 30),
             text("zy", 255),
             money("hkje", "0"),
             date("djrq"),
             text("czy", 30),
             text("lxdh", 50),
             text("khmc", 100),
             text("bz", 30),
             text("bzsm", 255),
             text("khbh", 30),
             text("skfs", 100),
         },
         {{"zddh"}},
         {{"djrq"}, {"khbh", "djrq"}}},

        // Remark phrases learned from payments
        {"x_zyb", true,
         {
             text("zymc", 255),
         },
         {},
         {{"zymc"}}},

        // Daily other expenses; a save replaces the row with the same djh
        {"h_rczcb", true,
         {
             key("djh", 30),
             date("drq"),
             text("fymc", 100),
             text("zy", 255),
             money("je", "0"),
             text("jbr", 100),
             text("czy", 30),
             text("bzsm", 255),
             text("lx", 30),
             text("cphm", 30),
             text("sjxm", 100),
             text("jsfs", 100),
         },
         {{"djh"}},
         {{"drq"}}},

        // Monthly salaries; the year is text as typed, the month a number
        // so "03" and "3" are one month (text up to version 3)
        {"h_yggzb", true,
         {
             text("xm", 100),
             money("jbgz", "0"),
             money("fwje", "0"),
             // attendance days, kept beside the money but not added to zje
             money("cqts", "0"),
             money("tcje", "0"),
             money("qtje", "0"),
             money("zje", "0"),
             text("bzsm", 255),
             text("nf", 30),
             integer("yf"),
         },
         {},
         {{"xm", "nf", "yf"}}},

        // ---- Tables only system initialisation touches ----

        // Leftover statement summary of the server side
        {"x_cwhzb", true, statementSummaryColumns(), {}, {}},
        // Leftover statement lines of the server side
        {"x_cwmxb", true, statementLineColumns(), {}, {}},

        // Tables no window uses; initialisation empties them
        placeholder("x_dwmcb"),
        placeholder("x_fhhzb"),
        placeholder("x_fhmxb"),
        placeholder("x_jsfsb"),
        placeholder("x_tyb"),
        placeholder("jf_dhmxb"),
        placeholder("jf_khzlb"),
        placeholder("jf_xhgmb"),
        placeholder("w_cljyxxb"),
        placeholder("w_clxxb"),
        placeholder("w_fpb"),
        placeholder("w_gysmcb"),
        placeholder("w_hchzb"),
        placeholder("w_hcmxb"),
        placeholder("w_hkb"),
        placeholder("w_ksaddrb"),
        placeholder("w_jsaddrb"),
        placeholder("w_jsyb"),
        placeholder("w_jyzmcb"),
        placeholder("w_kczb"),
        placeholder("w_khmcb"),
        placeholder("w_kxxb"),
        placeholder("w_pcb"),
        placeholder("w_qtkzb"),
        placeholder("w_spmcb"),
        placeholder("w_wdclxxb"),
        placeholder("w_wxcmcb"),
        placeholder("w_wxhzb"),
        placeholder("w_wxmxb"),
        placeholder("w_yshzb"),
        placeholder("w_ysmxb"),
        placeholder("w_sfxmb"),
    };
    return tables;
}

namespace {
// What the windows call the columns the business tables keep unique.
struct UniqueField {
    const char* table;
    const char* column;
    const char* caption;
};
const UniqueField kUniqueFields[] = {
    {"userk", "dm", "用户代号"},
    {"fcd", "ownerename", "主要功能"},
    {"scd", "funcename", "相关子功能"},
    {"h_hzgsmcb", "gsbh", "合作公司编号"},
    {"h_ddhzb", "djh", "订单号"},
    {"h_ddbhyl", "djh", "订单号"},
    {"dd_hkb", "zddh", "自动编号"},
    {"h_rczcb", "djh", "自动编号"},
};
} // namespace

QString uniqueFieldCaption(const QString& key)
{
    for (const UniqueField& f : kUniqueFields) {
        const QString table = QString::fromLatin1(f.table), column = QString::fromLatin1(f.column);
        if (key == QStringLiteral("ux_%1_%2").arg(table, column) || key == table + QLatin1Char('.') + column)
            return QString::fromUtf8(f.caption);
    }
    return {};
}

const std::vector<Table>& localTables()
{
    static const std::vector<Table> tables{
        // Working lines of the statement of account; a company's lines are
        // found by its number (names may repeat)
        {"x_cwmxb", true, statementLineColumns(), {}, {{"khbh"}}},

        // Statement summary, one row per partner company
        {"x_cwhzb", true, statementSummaryColumns(), {}, {{"khbh"}}},

        // Print header rows, one per print group; the unused columns are
        // there for the report template
        {"tb_khb", false,
         {
             text("ddbh", 30),
             text("khbh", 30),
             text("khmc", 100),
             text("khdz", 255),
             text("pyzjh", 100),
             text("lxr", 100),
             text("lxdh", 50),
             text("ywy", 100),
             money("ddsl"),
             money("ddje"),
             date("drq"),
             text("czy", 100),
             text("bzsm", 255),
             text("htbh", 30),
             text("ddzt", 20),
             text("zdjh", 50),
             text("jedx", 100),
             text("gsmc", 100),
             text("gsdh", 50),
             text("gsdz", 255),
             money("zzl"),
             integer("zfs"),
             // written as empty text, never as a date
             text("yfdrq", 30),
             text("yddrq", 30),
             text("wlf", 30),
             integer("zxs"),
         },
         {},
         {{"zdjh"}}},

        // Print detail rows; ddsl, dj and ddje also take empty text on the
        // rows that are not expense lines
        {"tb_mxb", true,
         {
             text("strdrq", 30),
             text("ddbh", 30),
             text("khbh", 30),
             text("khmc", 100),
             text("spmc", 100),
             text("xhgg", 100),
             text("dw", 30),
             money("ddsl"),
             money("dj"),
             money("ddje"),
             date("drq"),
             text("bzsm", 0),
             text("zdjh", 50),
             integer("ixh"),
             money("yfkje"),
             money("qkje"),
             money("ye"),
         },
         {},
         {{"zdjh"}}},
    };
    return tables;
}

const std::vector<SeedRow>& businessSeedRows()
{
    static const std::vector<SeedRow> rows{
        // Grant catalogue: one main function per top-level menu. The help
        // menu is left out: its items are enabled for every operator.
        {"fcd", {{"ownerename", QVariant(QStringLiteral("m_jcsjgl"))},
                 {"ownercname", QVariant(QStringLiteral("基础数据管理"))}}},
        {"fcd", {{"ownerename", QVariant(QStringLiteral("m_rccl"))},
                 {"ownercname", QVariant(QStringLiteral("日常业务管理"))}}},
        {"fcd", {{"ownerename", QVariant(QStringLiteral("N11"))},
                 {"ownercname", QVariant(QStringLiteral("财务管理"))}}},
        {"fcd", {{"ownerename", QVariant(QStringLiteral("m_sjtj"))},
                 {"ownercname", QVariant(QStringLiteral("数据查询管理"))}}},
        {"fcd", {{"ownerename", QVariant(QStringLiteral("m_czygl"))},
                 {"ownercname", QVariant(QStringLiteral("操作员管理"))}}},
        {"fcd", {{"ownerename", QVariant(QStringLiteral("m_xtwh"))},
                 {"ownercname", QVariant(QStringLiteral("系统维护"))}}},

        // Sub-functions: one per menu item, keyed by its component name
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_jcsjgl"))},
                 {"funcename", QVariant(QStringLiteral("N2"))},
                 {"funccname", QVariant(QStringLiteral("收入项目管理"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_jcsjgl"))},
                 {"funcename", QVariant(QStringLiteral("N6"))},
                 {"funccname", QVariant(QStringLiteral("支出项目管理"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_jcsjgl"))},
                 {"funcename", QVariant(QStringLiteral("N12"))},
                 {"funccname", QVariant(QStringLiteral("员工信息管理"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_jcsjgl"))},
                 {"funcename", QVariant(QStringLiteral("N17"))},
                 {"funccname", QVariant(QStringLiteral("合作公司管理"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_jcsjgl"))},
                 {"funcename", QVariant(QStringLiteral("N18"))},
                 {"funccname", QVariant(QStringLiteral("订单类别设置"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_jcsjgl"))},
                 {"funcename", QVariant(QStringLiteral("N21"))},
                 {"funccname", QVariant(QStringLiteral("结算方式设置"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_jcsjgl"))},
                 {"funcename", QVariant(QStringLiteral("N23"))},
                 {"funccname", QVariant(QStringLiteral("收款项目名称设置"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_jcsjgl"))},
                 {"funcename", QVariant(QStringLiteral("N32"))},
                 {"funccname", QVariant(QStringLiteral("服务时间提前天数设置"))}}},

        {"scd", {{"ownerename", QVariant(QStringLiteral("m_rccl"))},
                 {"funcename", QVariant(QStringLiteral("N24"))},
                 {"funccname", QVariant(QStringLiteral("订单管理"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_rccl"))},
                 {"funcename", QVariant(QStringLiteral("N25"))},
                 {"funccname", QVariant(QStringLiteral("订单支出管理"))}}},

        {"scd", {{"ownerename", QVariant(QStringLiteral("N11"))},
                 {"funcename", QVariant(QStringLiteral("N26"))},
                 {"funccname", QVariant(QStringLiteral("财务付款管理(付款给合作公司)"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("N11"))},
                 {"funcename", QVariant(QStringLiteral("N35"))},
                 {"funccname", QVariant(QStringLiteral("合作公司应付款对账"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("N11"))},
                 {"funcename", QVariant(QStringLiteral("N27"))},
                 {"funccname", QVariant(QStringLiteral("日常其他支出"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("N11"))},
                 {"funcename", QVariant(QStringLiteral("N40"))},
                 {"funccname", QVariant(QStringLiteral("员工工资管理"))}}},

        {"scd", {{"ownerename", QVariant(QStringLiteral("m_sjtj"))},
                 {"funcename", QVariant(QStringLiteral("N28"))},
                 {"funccname", QVariant(QStringLiteral("已完结婚庆订单查询"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_sjtj"))},
                 {"funcename", QVariant(QStringLiteral("N29"))},
                 {"funccname", QVariant(QStringLiteral("未完结订单查询"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_sjtj"))},
                 {"funcename", QVariant(QStringLiteral("N36"))},
                 {"funccname", QVariant(QStringLiteral("工作餐统计"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_sjtj"))},
                 {"funcename", QVariant(QStringLiteral("N37"))},
                 {"funccname", QVariant(QStringLiteral("收款明细查询"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_sjtj"))},
                 {"funcename", QVariant(QStringLiteral("N39"))},
                 {"funccname", QVariant(QStringLiteral("订单利润查询"))}}},

        {"scd", {{"ownerename", QVariant(QStringLiteral("m_czygl"))},
                 {"funcename", QVariant(QStringLiteral("s_xzczy"))},
                 {"funccname", QVariant(QStringLiteral("编辑操作员"))}}},
        {"scd", {{"ownerename", QVariant(QStringLiteral("m_czygl"))},
                 {"funcename", QVariant(QStringLiteral("s_czysqgl"))},
                 {"funccname", QVariant(QStringLiteral("操作员授权管理"))}}},

        {"scd", {{"ownerename", QVariant(QStringLiteral("m_xtwh"))},
                 {"funcename", QVariant(QStringLiteral("s_csh"))},
                 {"funccname", QVariant(QStringLiteral("系统初始化"))}}},

        // Payment methods offered by the payment dialog
        {"dd_fzb", {{"bz", QVariant(QStringLiteral("付款方式"))},
                    {"nr", QVariant(QStringLiteral("现金"))}}},
        {"dd_fzb", {{"bz", QVariant(QStringLiteral("付款方式"))},
                    {"nr", QVariant(QStringLiteral("转账"))}}},
        {"dd_fzb", {{"bz", QVariant(QStringLiteral("付款方式"))},
                    {"nr", QVariant(QStringLiteral("支票"))}}},
    };
    return rows;
}

} // namespace schema
