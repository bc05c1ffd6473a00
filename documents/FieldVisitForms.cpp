/*
 * Fills the scratch table paf_visi with the rows of one session key, for printing field-visit
 * forms. search() writes one row per owner, lot and parcel found among the archived works lines of
 * the chosen groups and years, and adds works, plant and visit slots from three detail queries.
 * visitsDone() writes one row per follow-up visit within a date range. Each command clears the
 * session's rows first, in the same transaction as its inserts, and returns the number written.
 * Rows are gathered in a VisiRow and emitted in the column order given to the RowInserter;
 * rowsStatement() gives the query that reads them back.
 */
#include "documents/FieldVisitForms.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/NameOrder.h"
#include "platform/QueryColumns.h"
#include "platform/RowInserter.h"

namespace {

// ":prefix0, :prefix1, …" for the codes, each bound; the statement's in-list.
QString inList(const QString& prefix, const QStringList& codes, QVariantMap* values)
{
    // For prefix "g" and codes ["01", "07"] this returns ":g0, :g1" and binds g0 = "01" and g1 =
    // "07". Each list takes its own prefix, so several lists can share one value map.
    QStringList marks;
    for (int i = 0; i < codes.size(); ++i) {
        const QString name = prefix + QString::number(i);
        marks << QLatin1Char(':') + name;
        values->insert(name, codes[i]);
    }
    return marks.join(QStringLiteral(", "));
}

// For the item "0122 Reboisement", from 2 and length 2 give "22". An item too short to reach the
// offset gives "", which is dropped.
QStringList codesOf(const QStringList& items, int from, int length)
{
    QStringList codes;
    for (const QString& item : items) {
        const QString code = item.mid(from, length);
        // An empty item is no choice: it would match the empty values of the data.
        if (!code.isEmpty()) codes << code;
    }
    return codes;
}

// One paf_visi row under construction: values by column, written in the inserter's order.
class VisiRow {
public:
    // Column names are upper-cased both here and in ordered(), so case does not matter, and
    // setting a column twice keeps the last value.
    void set(const QString& column, const QVariant& value) { values_.insert(column.toUpper(), value); }
    QVariantList ordered(const QStringList& columns) const
    {
        QVariantList list;
        list.reserve(columns.size());
        // A column that was never set comes out as a default QVariant.
        for (const QString& column : columns) list << values_.value(column.toUpper());
        return list;
    }

private:
    QHash<QString, QVariant> values_;
};

// The current row of a query, its columns read by name.
class Row {
public:
    // Only a reference to the query is kept, so a call reads whatever row the query is on at that
    // moment, and the Row must not outlive the query.
    explicit Row(const QSqlQuery& query) : query_(query), columns_(query) {}
    QVariant operator()(const char* name) { return columns_(query_, name); }
    // The name is converted to Latin-1 for the char-pointer lookup.
    QVariant operator()(const QString& name) { return (*this)(name.toLatin1().constData()); }

private:
    const QSqlQuery& query_;
    QueryColumns columns_;
};

// Owner and lot columns, shared by both commands.
void setOwnerAndLot(VisiRow& row, Row& q)
{
    // The names read here are the aliases in ownerAndLotColumns, such as OWNER_TOWN and
    // LOT_UNITE_A, not the raw table columns.
    row.set("NO_PROD", q("NO_PROD"));
    row.set("NOM_PROD", q("NOM_PROD"));
    row.set("ADR_PROD", q("ADRESSE"));
    // The owner's town on every row: the printed form's address has it.
    row.set("VIL_PROD", q("OWNER_TOWN"));
    row.set("CODE_PROD", q("CODE_POST"));
    row.set("TELB_PROD", q("TEL_BUR"));
    row.set("TELR_PROD", q("TEL_RES"));
    row.set("NAS_PROD", q("NAS"));
    row.set("REPRESENT", q("REPRES"));
    row.set("TEL_REPRE", q("TEL_REP"));
    row.set("UNITE_MRN", q("LOT_UNITE_A"));
    row.set("REG_ECOL", q("LOT_REG_ECOL"));
    row.set("UN_EVAL", q("U_EVAL"));
    row.set("TENURE", q("TENURE"));
    row.set("CADS_CODE", q("UNITE_C"));
    row.set("CADS_NOM", q("NOM_CADAS"));
    row.set("MUN_CODE", q("CODE_MUNIC"));
    row.set("MUN_NOM", q("NOM_MUNIC"));
    // The rang is stored as a two-character code, a blank and the name.
    const QString rang = q("RANG").toString();
    // For "AB Name", the code is "AB" and the name starts after the blank at index 3, cut to 20
    // characters.
    row.set("RANG_CODE", rang.left(2));
    row.set("RANG_NOM", rang.mid(3, 20));
    row.set("NO_PROP", q("NO_PROP"));
    row.set("NO_PHOTO", q("NO_PHOTO1"));
    row.set("ECHELLE", q("ECHELLE"));
    row.set("FEUILLET", q("FEUILLET"));
    row.set("ALTITUDE", q("ALTITUDE"));
}

// The joined tables share column names (UNITE_A, REG_ECOL, MUNICIP): each is read from the table
// it is meant to come from, under its own alias.
const char* ownerAndLotColumns =
    "P.NO_ACT, P.NO_PROD, P.NOM_PROD, P.ADRESSE, P.CODE_POST, P.TEL_BUR, P.TEL_RES, P.NAS, P.REPRES, P.TEL_REP, "
    "P.MUNICIP AS OWNER_TOWN, L.ID_PROP, L.NO_PROP, L.UNITE_A AS LOT_UNITE_A, L.REG_ECOL AS LOT_REG_ECOL, L.U_EVAL, "
    "L.TENURE, L.UNITE_C, L.RANG, L.LOT, L.NO_PHOTO1, L.ECHELLE, L.FEUILLET, L.ALTITUDE, M.CODE_MUNIC, M.NOM_MUNIC, "
    "U.NOM_CADAS";

// Names repeat slot by slot: ({"A", "B"}, 2) gives A1, B1, A2, B2.
QStringList slotColumns(const QStringList& names, int count)
{
    QStringList columns;
    for (int n = 1; n <= count; ++n)
        for (const QString& name : names) columns << name + QString::number(n);
    return columns;
}

// The first visit slot (DATE_VIS1 to STOCKING1) is part of this list, because both commands write
// it.
QStringList commonColumns()
{
    return {"CLE_SESSION", "NO_PROD", "NOM_PROD", "ADR_PROD", "VIL_PROD", "CODE_PROD", "TELB_PROD", "TELR_PROD",
            "NAS_PROD", "REPRESENT", "TEL_REPRE", "UNITE_MRN", "REG_ECOL", "UN_EVAL", "TENURE", "CADS_CODE", "CADS_NOM",
            "NO_PARC", "MUN_CODE", "MUN_NOM", "RANG_CODE", "RANG_NOM", "LOT1", "NO_PROP", "NO_PHOTO", "ECHELLE",
            "FEUILLET", "ALTITUDE", "DATE_VIS1", "POUR_SV1", "HAUTEUR1", "POUSS_ANN1", "STOCKING1"};
}

void setVisitSlot(VisiRow& row, int n, Row& visit)
{
    const QString s = QString::number(n);
    row.set("DATE_VIS" + s, visit("DATE_V"));
    row.set("POUR_SV" + s, visit("SURVIE"));
    row.set("HAUTEUR" + s, visit("HAUT_MOY"));
    row.set("POUSS_ANN" + s, visit("POUSSE_ANN"));
    row.set("STOCKING" + s, visit("STOCK_PARC"));
}

} // namespace

FieldVisitForms::FieldVisitForms(const QSqlDatabase& db, const QString& sessionKey) : db_(db), session_(sessionKey) {}

// For 2024 this lists "2024" down to "1975", newest first; a year before 1975 gives an empty list.
QStringList FieldVisitForms::yearItems(int currentYear)
{
    QStringList years;
    for (int year = currentYear; year >= 1975; --year) years << QString::number(year);
    return years;
}

// A list item carries its group code in characters 0–1, its year code in characters 2–3 and its
// tenure code in characters 0–2.
QStringList FieldVisitForms::groupCodes(const QStringList& items) { return codesOf(items, 0, 2); }
QStringList FieldVisitForms::yearCodes(const QStringList& items) { return codesOf(items, 2, 2); }
QStringList FieldVisitForms::tenureCodes(const QStringList& items) { return codesOf(items, 0, 3); }

void FieldVisitForms::clearSession(const QSqlDatabase& db, const QString& sessionKey)
{
    // Static, so a session can be cleared without building an instance.
    execSql(db, QStringLiteral("DELETE FROM paf_visi WHERE CLE_SESSION = :k"), {{"k", sessionKey}});
}

void FieldVisitForms::clear() const { clearSession(db_, session_); }

// Both forms bind :k to the session key, and the typed form also binds :type. Rows come back
// ordered by ID.
QString FieldVisitForms::rowsStatement(bool byVisitType)
{
    return byVisitType ? QStringLiteral("SELECT * FROM paf_visi WHERE CLE_SESSION = :k AND TYPE_RAP = :type ORDER BY ID")
                       : QStringLiteral("SELECT * FROM paf_visi WHERE CLE_SESSION = :k ORDER BY ID");
}

int FieldVisitForms::search(const SearchChoice& choice) const
{
    // Every column set on a VisiRow below must appear in this list; otherwise ordered() never
    // emits it.
    QStringList columns = commonColumns();
    columns << QStringList{"SUPERF_P", "LOT2", "LOT3", "LOT4", "LOT5", "RELIEF", "TEXTURE", "PROFOND", "PIERRER",
                           "DRAINAGE", "ARB_RES", "DENS_T", "CLASSE_S", "NO_ACT"}
            << slotColumns({"CODE_ACT", "CODE_TRA", "UNITE", "ETAT", "NO_PRESC"}, WorkSlots)
            << slotColumns({"ESS", "NB_PLANT", "TYPE", "DENSITE"}, PlantSlots);
    // Slot 1 of the visits is among the common columns.
    columns << slotColumns({"DATE_VIS", "POUR_SV", "HAUTEUR", "POUSS_ANN", "STOCKING"}, VisitSlots).mid(5);

    int written = 0;
    inTransaction(db_, [&] {
        // The clearing shares the transaction with the inserts, so the old rows and the new rows
        // are never both in place.
        clear();
        const QStringList groups = choice.groups;
        const QStringList years = choice.years;
        // With no group or no year chosen, the session is left empty and the count stays 0.
        // Tenures are optional, and an empty list means no tenure filter.
        if (groups.isEmpty() || years.isEmpty()) return;

        QVariantMap values;
        QString sql = QStringLiteral("SELECT %1, C.PNO_PARC, C.PUNITE, C.PLOT1, C.PLOT2, C.PLOT3, C.PLOT4, C.PLOT5, "
                                     "C.RELIEF, C.TEXTURE, C.PROFOND, C.PIERRER, C.DRAIN, C.ARB_R, C.DENS_T, "
                                     "C.CLASSE_S, T.NO_PRESC, T.NO_RAP "
                                     "FROM Banque_h T, Inf_pres C, Inf_prop L, Inf_prod P, Municipa M, U_cadast U, "
                                     "Travaux D "
                                     "WHERE T.NO_PRESC = C.NO_PRESC AND C.ID_PROP = L.ID_PROP AND L.NO_ACT = P.NO_ACT "
                                     "AND L.MUNICIP = M.CODE_MUNIC AND L.UNITE_C = U.CODE_CADAS "
                                     "AND T.CODE_INT = D.CODE_INT ")
                          .arg(QLatin1String(ownerAndLotColumns));
        sql += QStringLiteral("AND D.GROUPE IN (%1) ").arg(inList(QStringLiteral("g"), groups, &values));
        sql += QStringLiteral("AND T.ETAT IN (%1) ").arg(inList(QStringLiteral("y"), years, &values));
        if (!choice.tenures.isEmpty())
            sql += QStringLiteral("AND L.TENURE IN (%1) ").arg(inList(QStringLiteral("t"), choice.tenures, &values));
        // The sort keeps each owner, lot and parcel together, and within one the lowest T.ID comes
        // first; the grouping below relies on this.
        sql += QStringLiteral("ORDER BY L.NO_ACT, L.NO_PROP, C.PNO_PARC, T.ID");

        QSqlQuery found(db_);
        // The PostgreSQL driver drops a forward-only result when another statement runs meanwhile.
        found.setForwardOnly(!DatasetSql::isPostgres(db_));
        DatasetSql::run(found, sql, values);
        Row f(found);
        RowInserter rows(db_, QStringLiteral("paf_visi"), columns);
        QSqlQuery detail(db_);
        detail.setForwardOnly(true);
        QString previous;
        bool any = false;
        while (found.next()) {
            // The QChar(1) separator keeps keys apart that plain joining would merge, such as "1"
            // + "23" and "12" + "3".
            const QString group = f("NO_ACT").toString() + QChar(1) + f("NO_PROP").toString() +
                                  QChar(1) + f("PNO_PARC").toString();
            // Only the first found row of a group is used, and its NO_PRESC and NO_RAP choose the
            // report whose works and plants fill the slots.
            if (any && group == previous) continue;
            any = true;
            previous = group;

            VisiRow row;
            row.set("CLE_SESSION", session_);
            setOwnerAndLot(row, f);
            row.set("NO_ACT", f("NO_ACT"));
            row.set("NO_PARC", f("PNO_PARC"));
            row.set("SUPERF_P", f("PUNITE"));
            for (int n = 1; n <= 5; ++n)
                row.set("LOT" + QString::number(n), f(QStringLiteral("PLOT%1").arg(n)));
            row.set("RELIEF", f("RELIEF"));
            row.set("TEXTURE", f("TEXTURE"));
            row.set("PROFOND", f("PROFOND"));
            row.set("PIERRER", f("PIERRER"));
            row.set("DRAINAGE", f("DRAIN"));
            row.set("ARB_RES", f("ARB_R"));
            row.set("DENS_T", f("DENS_T"));
            row.set("CLASSE_S", f("CLASSE_S"));

            const QVariantMap report{{"p", f("NO_PRESC")}, {"r", f("NO_RAP")}};
            // Works slots: the archived lines of the group's first report, in the order written.
            DatasetSql::run(detail,
                            QStringLiteral("SELECT CODE_ACT, CODE_TRAV, SUPERFICIE, ETAT, NO_PRESC FROM Banque_h "
                                           "WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY ID, NO_PRESC, NO_RAP, NO_LIGNE"),
                            report);
            Row line(detail);
            // At most WorkSlots lines are taken; extra lines are ignored, and missing ones leave
            // their slots unset.
            for (int n = 1; n <= WorkSlots && detail.next(); ++n) {
                const QString s = QString::number(n);
                row.set("CODE_ACT" + s, line("CODE_ACT"));
                row.set("CODE_TRA" + s, line("CODE_TRAV"));
                row.set("UNITE" + s, line("SUPERFICIE"));
                row.set("ETAT" + s, line("ETAT"));
                row.set("NO_PRESC" + s, line("NO_PRESC"));
            }
            // Plant slots: each plant request of that report once.
            DatasetSql::run(detail,
                            QStringLiteral("SELECT ESSENCE, QUANTITE_E, TYPE_PLANT, DENSITE FROM Demande "
                                           "WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY ID"),
                            report);
            Row plant(detail);
            // As with works, up to PlantSlots requests are taken in ID order, and the rest are
            // ignored.
            for (int n = 1; n <= PlantSlots && detail.next(); ++n) {
                const QString s = QString::number(n);
                row.set("ESS" + s, plant("ESSENCE"));
                row.set("NB_PLANT" + s, plant("QUANTITE_E"));
                row.set("TYPE" + s, plant("TYPE_PLANT"));
                row.set("DENSITE" + s, plant("DENSITE"));
            }
            // Visit slots: the sixth visit goes back to slot 1, and so on.
            DatasetSql::run(detail,
                            QStringLiteral("SELECT DATE_V, SURVIE, HAUT_MOY, POUSSE_ANN, STOCK_PARC FROM Suivie_p "
                                           "WHERE ID_PROP = :lot AND NO_PARC = :parc ORDER BY ID"),
                            {{"lot", f("ID_PROP")}, {"parc", f("PNO_PARC")}});
            Row visit(detail);
            // Visits are read in ID order and wrap around the slots, so a later visit overwrites
            // an earlier one in the same slot; the slots end up holding the latest visits.
            for (int i = 0; detail.next(); ++i) setVisitSlot(row, i % VisitSlots + 1, visit);

            // The values are emitted in the inserter's column order.
            rows.add(row.ordered(columns));
        }
        written = rows.count();
    });
    return written;
}

int FieldVisitForms::visitsDone(const VisitsChoice& choice) const
{
    // One visit goes into slot 1 of the common columns, plus these visit details and the four
    // herbaceous and four woody competitor species.
    QStringList columns = commonColumns();
    columns << QStringList{"TECHNICIEN", "DRAINAGE_P", "DEGAGEMENT", "ETAT_SANTE", "COMP_HERB",
                           "COMP_LIGN", "POURC_DEG", "POURC_OPP", "NBR_TIGE_H", "REMARQUE", "TYPE_RAP", "PEUPL_VIS"}
            << QStringList{"ESS1_COMPH", "ESS2_COMPH", "ESS3_COMPH", "ESS4_COMPH"}
            << QStringList{"ESS1_COMPL", "ESS2_COMPL", "ESS3_COMPL", "ESS4_COMPL"};

    int written = 0;
    inTransaction(db_, [&] {
        clear();
        // Both dates are inclusive bounds on DATE_V.
        QVariantMap values{{"first", choice.first}, {"last", choice.last}};
        QString sql = QStringLiteral("SELECT %1, T.NO_PARC, T.DATE_V, T.SURVIE, T.HAUT_MOY, T.POUSSE_ANN, "
                                     "T.STOCK_PARC, T.TECH_RESP, T.DRAINAGE, T.DEGAGEMENT, T.SANTE, T.ESS_HERB1, "
                                     "T.ESS_HERB2, T.ESS_HERB3, T.ESS_HERB4, T.ESS_ARB1, T.ESS_ARB2, T.ESS_ARB3, "
                                     "T.ESS_ARB4, T.COMP_HERB, T.COMP_ARB, T.PC_DEGAGE, T.PC_OPPRIME, T.NB_TIGE_HA, "
                                     "T.REMARQUE, T.TYPE_RAP, T.PEUPL_VIS "
                                     "FROM Suivie_p T, Inf_prop L, Inf_prod P, Municipa M, U_cadast U "
                                     "WHERE T.ID_PROP = L.ID_PROP AND L.NO_ACT = P.NO_ACT AND L.MUNICIP = M.CODE_MUNIC "
                                     "AND L.UNITE_C = U.CODE_CADAS AND T.DATE_V >= :first AND T.DATE_V <= :last ")
                          .arg(QLatin1String(ownerAndLotColumns));
        if (!choice.tenures.isEmpty())
            sql += QStringLiteral("AND L.TENURE IN (%1) ").arg(inList(QStringLiteral("t"), choice.tenures, &values));
        // A yes/no column reads true for any value but 0.
        sql += choice.worksToDo ? QStringLiteral("AND T.TRAV_A_F <> 0 ") : QStringLiteral("AND T.TRAV_A_F = 0 ");
        // NAME_ORDER_COLLATE is joined by literal concatenation, so owners are sorted by name
        // under that collation, then by lot, parcel and visit.
        sql += QStringLiteral("ORDER BY P.NOM_PROD " NAME_ORDER_COLLATE ", L.NO_PROP, T.NO_PARC, T.ID");

        QSqlQuery found(db_);
        // The PostgreSQL driver drops a forward-only result when another statement runs meanwhile.
        found.setForwardOnly(!DatasetSql::isPostgres(db_));
        DatasetSql::run(found, sql, values);
        Row f(found);
        RowInserter rows(db_, QStringLiteral("paf_visi"), columns);
        // No grouping here: every matching visit becomes its own row.
        while (found.next()) {
            VisiRow row;
            row.set("CLE_SESSION", session_);
            setOwnerAndLot(row, f);
            row.set("NO_PARC", f("NO_PARC"));
            // LOT1 takes the lot's LOT column; the other four lot columns are not set by this
            // command.
            row.set("LOT1", f("LOT"));
            // The visit's columns are part of the main query, so slot 1 is filled from the found
            // row itself.
            setVisitSlot(row, 1, f);
            row.set("TECHNICIEN", f("TECH_RESP"));
            row.set("DRAINAGE_P", f("DRAINAGE"));
            row.set("DEGAGEMENT", f("DEGAGEMENT"));
            row.set("ETAT_SANTE", f("SANTE"));
            for (int n = 1; n <= 4; ++n) {
                const QString s = QString::number(n);
                // Visit columns ESS_HERBn and ESS_ARBn go to ESSn_COMPH and ESSn_COMPL for n from
                // 1 to 4.
                row.set("ESS" + s + "_COMPH", f(QStringLiteral("ESS_HERB%1").arg(n)));
                row.set("ESS" + s + "_COMPL", f(QStringLiteral("ESS_ARB%1").arg(n)));
            }
            row.set("COMP_HERB", f("COMP_HERB"));
            row.set("COMP_LIGN", f("COMP_ARB"));
            row.set("POURC_DEG", f("PC_DEGAGE"));
            row.set("POURC_OPP", f("PC_OPPRIME"));
            row.set("NBR_TIGE_H", f("NB_TIGE_HA"));
            row.set("REMARQUE", f("REMARQUE"));
            row.set("TYPE_RAP", f("TYPE_RAP"));
            row.set("PEUPL_VIS", f("PEUPL_VIS"));
            rows.add(row.ordered(columns));
        }
        written = rows.count();
    });
    return written;
}
