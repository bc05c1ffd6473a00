#include "billing/InvoiceNumbering.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/TypedInput.h"

namespace InvoiceNumbering {

namespace {

QString counterColumn(Kind kind) { return kind == Kind::Invoice ? QStringLiteral("NO_FACTURE") : QStringLiteral("NEXT_ENVOI"); }

struct AgencyRow {
    bool found = false;
    qlonglong id = 0;
    QString code, consFor, actif;
    QVariant invoiceCounter, dispatchCounter;
};

AgencyRow readRow(const QSqlDatabase& db, const QString& where, const QVariantMap& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DatasetSql::run(q, QStringLiteral("SELECT ID, CODE, CONS_FOR, ACTIF_FACT, NO_FACTURE, NEXT_ENVOI FROM Agence ") + where,
                    values);
    AgencyRow row;
    if (q.next()) {
        row.found = true;
        row.id = q.value(0).toLongLong();
        row.code = q.value(1).toString();
        row.consFor = q.value(2).toString();
        row.actif = q.value(3).toString();
        row.invoiceCounter = q.value(4);
        row.dispatchCounter = q.value(5);
    }
    return row;
}

AgencyRow rowById(const QSqlDatabase& db, qlonglong id)
{
    AgencyRow row = readRow(db, QStringLiteral("WHERE ID = :id"), {{"id", id}});
    if (!row.found) throw Refused(QStringLiteral("Agence introuvable"));
    return row;
}

// Counter text → whole number; empty is 0.
qlonglong counterValue(const QVariant& counter)
{
    const QString text = counter.isNull() ? QString() : counter.toString().trimmed();
    if (text.isEmpty()) return 0;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < 0)
        throw Refused(QStringLiteral("Le compteur de l'agence (%1) n'est pas un nombre entier : rien n'a été écrit.")
                          .arg(text));
    return value;
}

Taken takeRow(const QSqlDatabase& db, Kind kind, qlonglong id, const QString& code, const QDate& date)
{
    // Locking the code's counter rows first makes a second workstation wait here until this
    // transaction ends; it then reads the advanced counter. On the server the rows are locked one by
    // one in the order of their ID: two workstations locking them in the order the table happens to
    // hold them (it changes with each update) would each wait for the other. SQLite has taken the
    // whole database when the transaction began; the write only pins the rows it reads next.
    if (DatasetSql::isPostgres(db))
        queryValue(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT ID FROM Agence WHERE CODE = :code "
                                      "ORDER BY ID FOR UPDATE) AS locked"),
                   {{"code", code}});
    else
        execSql(db, QStringLiteral("UPDATE Agence SET %1 = %1 WHERE CODE = :code").arg(counterColumn(kind)),
                {{"code", code}});
    const AgencyRow fresh = rowById(db, id);
    const QVariant counter = kind == Kind::Invoice ? fresh.invoiceCounter : fresh.dispatchCounter;
    Taken taken;
    taken.number = build(date, fresh.consFor, counter);
    taken.code = fresh.code;
    taken.next = counterValue(counter) + 1;
    return taken;
}

} // namespace

QString formProblem(const QString& number)
{
    bool digits = number.size() >= 4;
    for (int i = 0; i < 4 && digits; ++i) digits = number.at(i).isDigit() && number.at(i).unicode() < 128;
    if (number.size() != 10 || !digits)
        return QStringLiteral("Le numéro « %1 » doit avoir 10 caractères (année, conseiller, compteur)").arg(number);
    // The year closing archives an invoice's lines under this year: it is one a date could hold.
    if (!TypedInput::isPlausibleYear(number.leftRef(4).toInt()))
        return QStringLiteral("Le numéro « %1 » doit commencer par une année de %2 à %3, celle de la facture")
            .arg(number)
            .arg(TypedInput::FirstYear)
            .arg(TypedInput::LastYear);
    // The counter part is what the next number follows from: four digits, as the counter gives them.
    for (int i = 6; i < 10; ++i)
        if (!number.at(i).isDigit() || number.at(i).unicode() >= 128)
            return QStringLiteral("Le numéro « %1 » doit finir par les quatre chiffres du compteur (année, "
                                  "conseiller, compteur)").arg(number);
    return QString();
}

QString build(const QDate& date, const QString& consFor, const QVariant& counter)
{
    if (!date.isValid()) throw Refused(QStringLiteral("La date n'est pas une date valide (aaaa-mm-jj) : rien n'a été écrit."));
    if (consFor.size() != 2)
        throw Refused(QStringLiteral("Le no. de conseiller (CONS_FOR) de l'agence doit avoir deux caractères : "
                                     "« %1 ».").arg(consFor));
    const qlonglong value = counterValue(counter);
    const QString digits = QStringLiteral("0000") + (counter.isNull() || counter.toString().trimmed().isEmpty()
                                                          ? QString()
                                                          : QString::number(value));
    return QString::number(date.year()).rightJustified(4, '0') + consFor + digits.right(4);
}

NumberingRow numberingRow(const QSqlDatabase& db, qlonglong chosenAgencyId)
{
    AgencyRow row = rowById(db, chosenAgencyId);
    if (row.actif == QLatin1String("N")) {
        // Such an agency invoices under the first agency's numbers, and advances its counter.
        row = readRow(db, QStringLiteral("ORDER BY CODE, ID"), {});
        if (!row.found) throw Refused(QStringLiteral("Agence introuvable"));
    }
    return {row.id, row.code, row.consFor, row.invoiceCounter, row.dispatchCounter};
}

QString propose(const QSqlDatabase& db, Kind kind, qlonglong chosenAgencyId, const QDate& date)
{
    const NumberingRow row = numberingRow(db, chosenAgencyId);
    const QVariant counter = kind == Kind::Invoice ? row.invoiceCounter : row.dispatchCounter;
    QString number = build(date, row.consFor, counter);
    // The commit passes the numbers that exist already: so does the proposal.
    if (counter.isNull() || counter.toString().trimmed().isEmpty()) return number;
    for (qlonglong next = counterValue(counter) + 1; exists(db, kind, number) && next < counterValue(counter) + 10000; ++next)
        number = build(date, row.consFor, next);
    return number;
}

bool exists(const QSqlDatabase& db, Kind kind, const QString& number)
{
    const QVariantMap v{{"n", number}};
    if (kind == Kind::Dispatch)
        return queryValue(db, QStringLiteral("SELECT 1 FROM Inf_pres WHERE NO_ENVOI = :n"), v).isValid();
    for (const char* sql : {"SELECT 1 FROM Facture WHERE NUMERO = :n", "SELECT 1 FROM Banque_f WHERE NO_FACT = :n",
                            "SELECT 1 FROM Banque_h WHERE NO_FACT = :n"})
        if (queryValue(db, QString::fromLatin1(sql), v).isValid()) return true;
    return false;
}

Taken take(const QSqlDatabase& db, Kind kind, const NumberingRow& row, const QDate& date)
{
    return takeRow(db, kind, row.id, row.code, date);
}

void advance(const QSqlDatabase& db, Kind kind, const Taken& taken)
{
    // Every programme row of the code shares the counter.
    execSql(db, QStringLiteral("UPDATE Agence SET %1 = :next WHERE CODE = :code").arg(counterColumn(kind)),
            {{"next", taken.next}, {"code", taken.code}});
}

} // namespace InvoiceNumbering
