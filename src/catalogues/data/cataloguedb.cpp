/*
 * Holds the SQL behind the seven catalogues. A member table, indexed by Catalogue, gives each
 * catalogue its search and delete statements, and the functions around it turn grid rows into
 * records and store records. A search binds the text as a contains-pattern to every parameter of
 * the member's statement. Adds check the name (and, for partners, the number) before inserting and
 * return the key the database gave the new row. Item adds count and insert under one write lock.
 * Every stored or updated name also writes its pinyin initials to pyzjh, which the item and
 * employee searches match beside the name.
 */
#include "catalogues/data/cataloguedb.h"
#include "data/rowsource.h"
#include "data/recordgone.h"
#include "data/writelock.h"
#include "data/db.h"
#include "platform/base/pinyin.h"

namespace {

// catalogueMember indexes this vector with size_t(c), so the entries must stay in the order of the
// Catalogue values. Each searchParams entry must name a parameter that appears in its searchSql.
// The partner search matches the number and the name rather than pyzjh.
const std::vector<CatalogueMember>& members()
{
    static const std::vector<CatalogueMember> m = {
        {.table = "h_srmcb",
         .searchSql = "select * from h_srmcb where xmmc like :xmmc  or pyzjh like :pyzjh order by xmmc collate pinyin ",
         .searchParams = {"xmmc", "pyzjh"},
         .deleteSql = "delete from h_srmcb where iid= :iid "},
        {.table = "h_zcmcb",
         .searchSql = "select * from h_zcmcb where zcmc like :zcmc  or pyzjh like :pyzjh order by zcmc collate pinyin ",
         .searchParams = {"zcmc", "pyzjh"},
         .deleteSql = "delete from h_zcmcb where iid= :iid "},
        {.table = "h_ygb",
         .searchSql = "select * from h_ygb where xm like :xm or pyzjh like :pyzjh order by xm collate pinyin ",
         .searchParams = {"xm", "pyzjh"},
         .deleteSql = "delete from h_ygb where iid= :iid "},
        {.table = "h_hzgsmcb",
         .searchSql = "select * from h_hzgsmcb where gsbh like :gsbh or hzgsmc like :hzgsmc order by gsbh collate pinyin ",
         .searchParams = {"gsbh", "hzgsmc"},
         .deleteSql = "delete from h_hzgsmcb where iid= :iid "},
        {.table = "h_ddlbb",
         .searchSql = "select * from h_ddlbb where ddlb like :ddlb order by ddlb collate pinyin ",
         .searchParams = {"ddlb"},
         .deleteSql = "delete from h_ddlbb where iid= :iid "},
        {.table = "h_jsfsb",
         .searchSql = "select * from h_jsfsb where jsfs like :jsfs order by jsfs collate pinyin ",
         .searchParams = {"jsfs"},
         .deleteSql = "delete from h_jsfsb where iid= :iid "},
        {.table = "h_skxmmcb",
         .searchSql = "select * from h_skxmmcb where skxmmc like :skxmmc order by skxmmc collate pinyin ",
         .searchParams = {"skxmmc"},
         .deleteSql = "delete from h_skxmmcb where iid= :iid "},
    };
    return m;
}

// Every kind other than Income gives the expense table.
QString table(ItemKind k) { return k == ItemKind::Income ? QStringLiteral("h_srmcb") : QStringLiteral("h_zcmcb"); }

} // namespace

const CatalogueMember& catalogueMember(Catalogue c) { return members()[size_t(c)]; }

// For example, the text 张 binds "%张%" to both :xm and :pyzjh, so an employee matches when either
// the name or the search code contains it.
BoundSql catalogueSearch(Catalogue c, const QString& text)
{
    const CatalogueMember& m = catalogueMember(c);
    BoundSql b{QString::fromUtf8(m.searchSql), {}};
    for (const char* p : m.searchParams)
        b.params.emplace_back(QString::fromLatin1(p), QStringLiteral("%") + text + QStringLiteral("%"));
    return b;
}

std::unique_ptr<GridRowSource> catalogueRows(const QSqlDatabase& db, Catalogue c, const QString& text)
{
    return queryRowSource(db, catalogueSearch(c, text));
}

void deleteCatalogueRow(const QSqlDatabase& db, Catalogue c, qint64 iid)
{
    requireRecord(execSql(db, QString::fromLatin1(catalogueMember(c).deleteSql), {{":iid", iid}}));
}

// For Income this gives "h_srmcb xmmc", the lock name that addItem hands to WriteTransaction.
QString itemNameLock(ItemKind kind)
{
    return table(kind) + QLatin1Char(' ') + itemNameColumn(kind);
}

QString itemNameColumn(ItemKind kind)
{
    return kind == ItemKind::Income ? QStringLiteral("xmmc") : QStringLiteral("zcmc");
}

namespace {
// Runs an insert and gives the key the database chose for the row.
qint64 insertRow(const QSqlDatabase& db, const QString& sql, std::initializer_list<std::pair<QString, QVariant>> params)
{
    SqlQuery q(db, sql);
    for (const auto& [k, v] : params)
        q.bind(k, v);
    q.exec();
    // A key that is not valid throws instead of yielding 0, so a caller never reports a stored row
    // without its key.
    const QVariant id = q.raw().lastInsertId();
    if (!id.isValid())
        throw DbError(QStringLiteral("无法取得新记录的编号"));
    return id.toLongLong();
}

// Fields are looked up under lowercase names, as TFormCatalogueList::currentRowValues produces
// them.
QString text(const GridRowValues& row, const char* field) { return row.value(QString::fromLatin1(field)).toString(); }
Money amount(const GridRowValues& row, const char* field) { return Db::toMoney(row.value(QString::fromLatin1(field))); }
qint64 key(const GridRowValues& row) { return row.value(QStringLiteral("iid")).toLongLong(); }
} // namespace

ItemRecord itemFromRow(ItemKind kind, const GridRowValues& row)
{
    // The name field is xmmc for income items and zcmc for expense items, as itemNameColumn gives.
    return {row.value(itemNameColumn(kind)).toString(), amount(row, "dj"), text(row, "bzsm"), key(row)};
}

// An empty name returns EmptyName before any database work. A Duplicate result returns before
// commit(), so commit() is reached only after the insert has run.
Stored addItem(const QSqlDatabase& db, ItemKind kind, const ItemRecord& in)
{
    if (in.name.isEmpty())
        return {SaveResult::EmptyName};
    const QString col = itemNameColumn(kind);
    // Checked and stored under one lock: two workstations adding the same
    // name at once store it once.
    WriteTransaction tx(db, itemNameLock(kind));
    // The name column serves as both column and parameter name. For income items the condition
    // reads "xmmc= :xmmc".
    const int count = scalar(db, QStringLiteral("select count(*) as expr1001 from %1 where  %2= :%2  ").arg(table(kind), col),
                             {{QLatin1Char(':') + col, in.name}}).toInt();
    if (count != 0)
        return {SaveResult::Duplicate};
    const qint64 iid = insertRow(db, QStringLiteral("insert into %1(%2,pyzjh,dj,bzsm ) values(:%2,:pyzjh,:dj,:bzsm)").arg(table(kind), col),
                                 {{QLatin1Char(':') + col, in.name}, {":pyzjh", PinyinInitials(in.name)},
                                  {":dj", Db::moneyParam(in.price)}, {":bzsm", in.remark}});
    tx.commit();
    return {SaveResult::Saved, iid};
}

// Unlike addItem, this runs no duplicate count. PinyinInitials is recomputed so that the search
// code follows a new name.
SaveResult updateItem(const QSqlDatabase& db, ItemKind kind, const ItemRecord& in)
{
    if (in.name.isEmpty())
        return SaveResult::EmptyName;
    const QString col = itemNameColumn(kind);
    requireRecord(execSql(db, QStringLiteral("update %1 set %2= :%2,pyzjh= :pyzjh,dj= :dj,bzsm= :bzsm where iid= :iid ").arg(table(kind), col),
                          {{QLatin1Char(':') + col, in.name}, {":pyzjh", PinyinInitials(in.name)}, {":dj", Db::moneyParam(in.price)},
                           {":bzsm", in.remark}, {":iid", in.iid}}));
    return SaveResult::Saved;
}

EmployeeRecord employeeFromRow(const GridRowValues& row)
{
    return {text(row, "xm"), text(row, "xb"), text(row, "bmmc"), text(row, "lxdh"), amount(row, "jbgz"),
            text(row, "bzsm"), key(row)};
}

// Only the name is checked. No count and no lock come before the insert.
Stored addEmployee(const QSqlDatabase& db, const EmployeeRecord& in)
{
    if (in.name.isEmpty())
        return {SaveResult::EmptyName};
    const qint64 iid = insertRow(db, QStringLiteral("insert into h_ygb(xm,pyzjh,xb,bmmc,lxdh,jbgz,bzsm) values(:xm,:pyzjh,:xb,:bmmc,:lxdh,:jbgz,:bzsm) "),
                                 {{":xm", in.name}, {":pyzjh", PinyinInitials(in.name)}, {":xb", in.sex}, {":bmmc", in.department},
                                  {":lxdh", in.phone}, {":jbgz", Db::moneyParam(in.salary)}, {":bzsm", in.remark}});
    return {SaveResult::Saved, iid};
}

SaveResult updateEmployee(const QSqlDatabase& db, const EmployeeRecord& in)
{
    if (in.name.isEmpty())
        return SaveResult::EmptyName;
    // The search code follows the name, or a renamed employee could not be found by it.
    requireRecord(execSql(db, QStringLiteral("update h_ygb set xm= :xm,pyzjh= :pyzjh,xb= :xb,bmmc= :bmmc,lxdh= :lxdh,jbgz= :jbgz,bzsm= :bzsm where iid= :iid "),
                          {{":xm", in.name}, {":pyzjh", PinyinInitials(in.name)}, {":xb", in.sex}, {":bmmc", in.department},
                           {":lxdh", in.phone}, {":jbgz", Db::moneyParam(in.salary)}, {":bzsm", in.remark}, {":iid", in.iid}}));
    return SaveResult::Saved;
}

// group by gives each department once, and rows whose bmmc is null are skipped. Rows with 财务, 财务
// and null yield the single entry 财务.
QStringList departments(const QSqlDatabase& db)
{
    SqlQuery q(db, QStringLiteral("select bmmc from h_ygb group by bmmc order by bmmc collate pinyin "));
    q.exec();
    QStringList out;
    while (q.next())
        if (!q.value(QStringLiteral("bmmc")).isNull())
            out << q.text(QStringLiteral("bmmc"));
    return out;
}

namespace {
// exceptIid leaves the edited row out of the count. addPartner passes -1, so unless some row has
// the key -1, every row counts.
bool numberTaken(const QSqlDatabase& db, const QString& number, qint64 exceptIid)
{
    return scalar(db, QStringLiteral("select count(*) from h_hzgsmcb where gsbh= :gsbh and iid<> :iid"),
                  {{":gsbh", number}, {":iid", exceptIid}}).toInt() > 0;
}
}

PartnerRecord partnerFromRow(const GridRowValues& row)
{
    return {text(row, "gsbh"), text(row, "zdbh"), text(row, "hzgsmc"), text(row, "lxr"), text(row, "lxdh"),
            text(row, "bzsm"), key(row)};
}

// The number is checked before the name, so a form missing both reports EmptyNumber.
Stored addPartner(const QSqlDatabase& db, const PartnerRecord& in)
{
    if (in.number.isEmpty())
        return {SaveResult::EmptyNumber};
    if (in.name.isEmpty())
        return {SaveResult::EmptyName};
    if (numberTaken(db, in.number, -1))
        return {SaveResult::Duplicate};
    try {
        const qint64 iid = insertRow(db, QStringLiteral("insert into h_hzgsmcb(gsbh,hzgsmc,pyzjh,lxr,lxdh,bzsm,zdbh) values(:gsbh,:hzgsmc,:pyzjh,:lxr,:lxdh,:bzsm,:zdbh) "),
                                     {{":gsbh", in.number}, {":hzgsmc", in.name}, {":pyzjh", PinyinInitials(in.name)}, {":lxr", in.contact},
                                      {":lxdh", in.phone}, {":bzsm", in.remark}, {":zdbh", in.autoNumber}});
        return {SaveResult::Saved, iid};
    } catch (const DbError&) {
        // Another workstation stored the same number a moment ago.
        if (numberTaken(db, in.number, -1))
            return {SaveResult::Duplicate};
        throw;
    }
}

SaveResult updatePartner(const QSqlDatabase& db, const PartnerRecord& in)
{
    if (in.number.isEmpty())
        return SaveResult::EmptyNumber;
    if (in.name.isEmpty())
        return SaveResult::EmptyName;
    // Passing the row's own key lets a partner keep its own number without counting as a
    // duplicate.
    if (numberTaken(db, in.number, in.iid))
        return SaveResult::Duplicate;
    requireRecord(execSql(db, QStringLiteral("update h_hzgsmcb set gsbh= :gsbh,zdbh= :zdbh,hzgsmc= :hzgsmc,pyzjh= :pyzjh,lxr= :lxr,lxdh= :lxdh,bzsm= :bzsm  where iid= :iid "),
                          {{":gsbh", in.number}, {":zdbh", in.autoNumber}, {":hzgsmc", in.name}, {":pyzjh", PinyinInitials(in.name)},
                           {":lxr", in.contact}, {":lxdh", in.phone}, {":bzsm", in.remark}, {":iid", in.iid}}));
    return SaveResult::Saved;
}

// The catalogue chooses the index: SettlementMethods gives 1, so the statement inserts into
// h_jsfsb with :jsfs. Any other catalogue throws DbError. The name is inserted as given, with no
// empty-name or duplicate check here.
qint64 addName(const QSqlDatabase& db, Catalogue c, const QString& name)
{
    static const char* const statements[] = {"insert into h_ddlbb(ddlb) values(:ddlb)", "insert into h_jsfsb(jsfs) values(:jsfs)",
                                             "insert into h_skxmmcb(skxmmc) values(:skxmmc)"};
    static const char* const params[] = {":ddlb", ":jsfs", ":skxmmc"};
    int i = c == Catalogue::OrderCategories ? 0 : c == Catalogue::SettlementMethods ? 1 : c == Catalogue::ReceiptItems ? 2 : -1;
    if (i < 0)
        throw DbError(QStringLiteral("not a name list"));
    return insertRow(db, QString::fromLatin1(statements[i]), {{QString::fromLatin1(params[i]), name}});
}

// Settlement methods come back in pinyin order.
QStringList settlementMethodNames(const QSqlDatabase& db)
{
    return Db::columnTexts(db, QStringLiteral("select jsfs from h_jsfsb order by jsfs collate pinyin "), QStringLiteral("jsfs"));
}

// Receipt items are ordered by skxmmc without the pinyin collation.
QStringList receiptItemNames(const QSqlDatabase& db)
{
    return Db::columnTexts(db, QStringLiteral("select * from h_skxmmcb order by skxmmc "), QStringLiteral("skxmmc"));
}
