/*
 * Validates, stores and lists payments to partner companies, and keeps the remark phrases.
 * savePayment checks the required fields in a fixed order and converts the date. Inside
 * storeWithNewNumber it then confirms the partner and inserts the row under the drawn number, and
 * only afterwards learns the remark. paymentsQuery and paymentRows select rows of paymentKind() by
 * company part and date range. The phrase functions read, add and delete x_zyb rows; the two
 * searches differ only in their LIKE pattern.
 */
#include "finance/data/payments.h"
#include "data/rowsource.h"
#include "data/db.h"
#include "data/recordgone.h"
#include "data/docnumbers.h"
#include "data/typedvalue.h"

namespace {

// The first required field before the amount left empty, in the order the
// dialog tests them.
QString missingBeforeAmount(const PaymentForm& f)
{
    // The first empty field wins: a form with both remark and date empty is refused for the
    // remark.
    if (f.remark.isEmpty())
        return QStringLiteral("备注不能为空！");
    if (f.date.isEmpty())
        return QStringLiteral("登记日期不能为空！");
    if (f.partnerNo.isEmpty())
        return QStringLiteral("合作公司编号不能为空！");
    return {};
}

QString missingField(const PaymentForm& f)
{
    if (const QString missing = missingBeforeAmount(f); !missing.isEmpty())
        return missing;
    // The amount is judged last, so an empty amount is reported only when the three earlier fields
    // are filled.
    if (!f.amount)
        return QStringLiteral("付款金额不能为空！");
    return {};
}

bool partnerExists(const QSqlDatabase& db, const QString& number)
{
    // The check passes when at least one company row carries the number.
    return scalar(db, QStringLiteral("select count(*) from h_hzgsmcb where gsbh= :gsbh "), {{":gsbh", number}})
               .toLongLong()
        > 0;
}

// Thrown inside the store's transaction so that it rolls back untouched.
struct UnknownPartner {};

std::vector<Phrase> phrases(const QSqlDatabase& db, const QString& pattern)
{
    // The pattern is used as given; the public callers add the % wildcards.
    SqlQuery q(db, QStringLiteral("select * from x_zyb where zymc like :zymc order by zymc "));
    q.bind(QStringLiteral(":zymc"), pattern).exec();
    std::vector<Phrase> out;
    while (q.next())
        out.push_back({q.value(QStringLiteral("iid")).toLongLong(), q.text(QStringLiteral("zymc"))});
    return out;
}

} // namespace

QString paymentKind()
{
    return QStringLiteral("应付款");
}

bool fieldsBeforeAmountFilled(const PaymentForm& form)
{
    // An empty message means remark, date and partner number are all filled.
    return missingBeforeAmount(form).isEmpty();
}

PaymentSave savePayment(QSqlDatabase db, const PaymentForm& form, const QString& operatorCode,
                        const QString& operatorId, const QDate& today)
{
    // A refusal returns before the database is touched. The date is converted only after the
    // required fields pass, so a missing field is reported ahead of a bad date.
    if (const QString missing = missingField(form); !missing.isEmpty())
        return {missing, {}};
    // ConversionError is thrown here, before any number is drawn or row written.
    const QDateTime date = TypedValue::dateTime(form.date, QStringLiteral("日期"));

    PaymentSave saved;
    try {
        saved.number = storeWithNewNumber(db, DocumentKind::Payment, today, operatorId, [&](const QString& number) {
            // A payment to a number no company has would never reach a statement.
            if (!partnerExists(db, form.partnerNo))
                throw UnknownPartner{};
            // Five of the thirteen inserted columns get empty text; the kind is always
            // paymentKind().
            execSql(db,
                    QStringLiteral("insert into dd_hkb(zddh,sgdh,qkdh,zy,hkje,djrq,czy,lxdh,khmc,bz,bzsm,khbh,skfs )"
                                   " values(:zddh,:sgdh,:qkdh,:zy,:hkje,:djrq,:czy,:lxdh,:khmc,:bz,:bzsm,:khbh,:skfs)"),
                    {{":zddh", number},
                     {":sgdh", QString()},
                     {":qkdh", QString()},
                     {":zy", QString()},
                     {":hkje", Db::moneyParam(*form.amount)},
                     {":djrq", date},
                     {":czy", operatorCode},
                     {":lxdh", QString()},
                     {":khmc", form.partnerName},
                     {":bz", paymentKind()},
                     {":bzsm", form.remark},
                     {":khbh", form.partnerNo},
                     {":skfs", form.method}});
        });
    } catch (const UnknownPartner&) {
        // The exception leaves storeWithNewNumber's callback, so nothing is inserted, and the
        // refusal carries an empty number.
        return {QStringLiteral("合作公司编号不存在！"), {}};
    }

    // Outside the payment's transaction: the payment stands whatever happens here.
    try {
        // Only DbError is swallowed; any other exception from learning still propagates after the
        // payment is stored.
        learnPhrase(db, form.remark);
    } catch (const DbError&) {
    }
    return saved;
}

void deletePayment(const QSqlDatabase& db, qint64 iid)
{
    requireRecord(execSql(db, QStringLiteral("delete from dd_hkb where iid= :iid "), {{":iid", iid}}));
}

QStringList paymentMethods(const QSqlDatabase& db)
{
    // Only value-list rows of that kind are read, ordered by their text.
    return Db::columnTexts(db, QStringLiteral("select * from dd_fzb where bz= :bz order by nr "), QStringLiteral("nr"),
                           {{":bz", QStringLiteral("付款方式")}});
}

QString defaultPaymentMethod()
{
    return QStringLiteral("现金");
}

BoundSql paymentsQuery(const PaymentFilter& filter)
{
    BoundSql q;
    q.sql = QStringLiteral("select * from dd_hkb where   khmc like :khmc  ");
    // The company part is wrapped in %, so an empty part matches any non-null name.
    q.params.emplace_back(QStringLiteral(":khmc"), QLatin1Char('%') + filter.company + QLatin1Char('%'));
    appendDateRange(q, QStringLiteral("djrq"), filter.from, filter.to, false, QStringLiteral("日期"));
    q.sql += QStringLiteral(" and bz= :bz ");
    q.params.emplace_back(QStringLiteral(":bz"), paymentKind());
    q.sql += QStringLiteral(" order by zddh");
    return q;
}

std::unique_ptr<GridRowSource> paymentRows(const QSqlDatabase& db, const PaymentFilter& filter)
{
    return queryRowSource(db, paymentsQuery(filter));
}

std::pair<QDate, QDate> monthRange(const QDate& day)
{
    const QDate first(day.year(), day.month(), 1);
    // The last day is the first of the next month minus one day: for a day in February of a leap
    // year, 1 March minus one gives 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

std::pair<QDate, QDate> yearRange(const QDate& day)
{
    return {QDate(day.year(), 1, 1), QDate(day.year(), 12, 31)};
}

std::vector<Phrase> phrasesContaining(const QSqlDatabase& db, const QString& text)
{
    // "ab" becomes "%ab%".
    return phrases(db, QLatin1Char('%') + text + QLatin1Char('%'));
}

std::vector<Phrase> phrasesStartingWith(const QSqlDatabase& db, const QString& text)
{
    // "ab" becomes "ab%".
    return phrases(db, text + QLatin1Char('%'));
}

bool learnPhrase(const QSqlDatabase& db, const QString& phrase)
{
    // Only an exact match counts as held.
    const qint64 held =
        scalar(db, QStringLiteral("select count(*) as expr1001 from x_zyb where zymc= :zymc "), {{":zymc", phrase}})
            .toLongLong();
    // A held phrase is left alone and nothing is written.
    if (held > 0)
        return false;
    // The check and the insert are separate statements.
    execSql(db, QStringLiteral("insert into x_zyb(zymc) values(:zymc)"), {{":zymc", phrase}});
    return true;
}

void deletePhrase(const QSqlDatabase& db, qint64 iid)
{
    // The affected row count is not checked, so a missing iid passes without error.
    execSql(db, QStringLiteral("delete from x_zyb where iid= :iid "), {{":iid", iid}});
}
