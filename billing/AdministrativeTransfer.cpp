/*
 * Builds the seven DBF tables of an administrative transfer from the selected invoice lines and
 * the main database, then writes them into the folder in one commit. run checks that the selection
 * is administrative, lets build clear and refill every table, and commits only when build
 * succeeds, so a failure part-way leaves the files as they were. build walks the lines once: the
 * first line of each prescription adds its prescription, lot, requested-plant and planned-work
 * records. Unless the selection is in envoi mode, the first line of each report adds report and
 * delivered-plant records, and every line adds one executed-work record. Field layouts come from
 * layout, and build relies on the order of fileNames.
 */
#include "billing/AdministrativeTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/LineAmounts.h"
#include "billing/TransferReferences.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/Decimal.h"

const QStringList& AdministrativeTransfer::fileNames()
{
    // build takes the tables by position in this list (t[0] is Presc, t[6] is Traitex), so
    // reordering it reorders the tables build fills.
    static const QStringList names = {QStringLiteral("Presc.DBF"),   QStringLiteral("Sur.DBF"),
                                      QStringLiteral("PLANTPR.DBF"), QStringLiteral("TRAITPR.DBF"),
                                      QStringLiteral("Rapport.DBF"), QStringLiteral("Plantex.DBF"),
                                      QStringLiteral("Traitex.DBF")};
    return names;
}

QVector<DbfField> AdministrativeTransfer::layout(const QString& fileName)
{
    // c makes a character field of width w; n makes a numeric field of width w with d decimals, 0
    // by default.
    auto c = [](const char* n, int w) { return DbfField{QString::fromLatin1(n), 'C', w, 0}; };
    auto n = [](const char* name, int w, int d = 0) { return DbfField{QString::fromLatin1(name), 'N', w, d}; };
    const DbfField date{QStringLiteral("DATE"), 'D', 8, 0};
    // Names are matched case-insensitively; a name not listed gives an empty layout.
    const QString f = fileName.toLower();
    if (f == "presc.dbf")
        return {c("NOPRESC", 13), c("STATUT", 12), n("RG_ECO", 4),    c("NOPARC", 3),   n("SUPERF_P", 10, 2), c("NOPHOTO", 19),
                c("NOPHOTO2", 19), c("AGENCE", 10), c("TYPE_ECO", 10), c("FEUILLET", 19), c("ECHELLE", 5),     date};
    if (f == "sur.dbf")
        return {c("NOPRESC", 13), c("UNITE", 3), c("VILLE", 5),  c("NO_CADAS_N", 10),
                c("CANTON", 4),   c("RANG", 2),  c("LOT", 10),   c("PARTLOT", 10)};
    if (f == "plantpr.dbf")
        return {c("NOPRESC", 13), c("ESSENCE", 3), n("QTE_DEM", 8), n("DENSITE", 6), c("ESPACE", 10), c("TYPE", 2),
                c("OBJ_REB", 2)};
    if (f == "traitpr.dbf")
        return {c("NOPRESC", 13), c("CODE_PR", 4), c("PROGRAMME", 6), n("ANNEE", 4), n("NBR_UNI", 10, 3), c("TYPE_TERR", 1)};
    if (f == "rapport.dbf")
        return {c("NOPRESC", 13), c("NOFACT", 10), DbfField{QStringLiteral("DATEFACT"), 'D', 8, 0}, n("SUPERF_R", 10, 2),
                c("REALISE", 1), c("DATE_R", 6)};
    if (f == "plantex.dbf")
        return {c("NOPRESC", 13), c("CODE_PR", 4), c("PROGRAMME", 6), n("ANNEE", 4),   c("DATE_R", 6),
                c("NO_STOCK", 12), c("ESSENCE", 3), n("QTE_LIV", 8),   c("ESPACE", 10), n("DENSITE", 6)};
    if (f == "traitex.dbf")
        return {c("NOPRESC", 13),  c("CODE_PR", 4),    c("PROGRAMME", 6),  n("ANNEE", 4),        c("DATE_R", 6),
                n("NBR_UNI", 10, 3), n("TEX_RED_EX", 10, 2), n("TEX_RED_TE", 10, 2), c("TEX_BEN_TE", 1),
                c("TEX_BEN_EX", 1), c("TEX_TEG", 1),   n("TOT", 12, 2),    c("QUALITE", 3),      c("CHEQUE_C", 1),
                c("FEUILLET", 19),  c("CODE_PRE", 4),  c("TYPE_TERR", 1),  c("AN_PREP", 4),      c("REG_KYO", 1),
                n("DATUM", 4),      n("LONG_DEC", 12, 6), n("LATI_DEC", 12, 6)};
    return {};
}

QString AdministrativeTransfer::reportDateCode(const QVariant& dateExc, const QString& noRap)
{
    // The date is rendered as yyyy-MM-dd when it parses, e.g. 2023-05-14 with report "1" gives
    // "23" + "05" + "1" = "23051". Text that does not parse is used as is, with characters 0–1 and
    // 3–4 taken, e.g. "23-05" gives "2305" before the report number.
    const QDate d = TransferText::date(dateExc);
    const QString text = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : dateExc.toString();
    return (text.size() == 10 ? text.mid(2, 2) + text.mid(5, 2) : text.mid(0, 2) + text.mid(3, 2)) + noRap;
}

QString AdministrativeTransfer::doneMessage(const QStringList& renamedIndexes) const
{
    // Only file names of the renamed indexes are listed, not their folders; alterations_ is the
    // notice kept by the last successful run.
    QString message = QStringLiteral("Transfert terminé, vos fichiers sont dans ") + QDir::toNativeSeparators(folder_);
    if (!renamedIndexes.isEmpty()) {
        QStringList names;
        for (const QString& p : renamedIndexes) names << QFileInfo(p).fileName();
        message += QStringLiteral("\n\nLes fichiers d'index qui ne correspondaient plus aux tables ont été renommés : %1")
                       .arg(names.join(QStringLiteral(", ")));
    }
    if (!alterations_.isEmpty()) message += QStringLiteral("\n\n") + alterations_;
    return message;
}

namespace {

QVector<QSqlRecord> select(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Values are bound by position to the ? marks, in order; the query reads forward only, and
    // every row is copied out before returning.
    DatasetSql::runPositional(q, sql, values);
    QVector<QSqlRecord> out;
    while (q.next()) out << q.record();
    return out;
}

QVariant number(const QVariant& v)
{
    // A value that does not parse as a decimal becomes a null variant, leaving the field empty
    // instead of zero.
    const auto d = Decimal::fromVariant(v);
    return d ? QVariant(d->toDouble()) : QVariant();
}

// The quantity as the amounts are made from it; the file keeps as many of its decimals as the
// field holds.
QVariant quantity(const QVariant& v) { return Decimal::fromVariant(v) ? QVariant(LineAmounts::quantity(v).toDouble()) : QVariant(); }

QString objective(const QString& objr)
{
    // Only the first character of objr counts; anything outside 1–5, empty included, gives an
    // empty code.
    static const QHash<QString, QString> codes = {{"1", "ML"}, {"2", "ER"}, {"3", "BV"}, {"4", "RE"}, {"5", "AU"}};
    return codes.value(objr.left(1));
}

// One record: each field set in turn, the first failure kept.
class Record {
public:
    // The record is appended as soon as the object is built, so a Record is added even if none of
    // its fields can be set.
    Record(DbfTable* table, bool* ok) : table_(table), ok_(ok) { table_->append(); }
    Record& operator()(const char* field, const QVariant& value)
    {
        // After the first failed set, the remaining fields of every Record sharing the same flag
        // are skipped.
        if (*ok_ && !table_->set(QString::fromLatin1(field), value)) *ok_ = false;
        return *this;
    }
private:
    DbfTable* table_;
    bool* ok_;
};

} // namespace

bool AdministrativeTransfer::build(DbfFileSet& files, const TransferSelection& s, const TransferCriteria& criteria)
{
    error_.clear();
    QVector<DbfTable*> t;
    for (const QString& name : fileNames()) {
        DbfTable* table = files.add(name);
        if (!table) {
            error_ = files.error();
            return false;
        }
        // Tables start empty, so every run rebuilds all seven files from the selection alone.
        table->clearRecords();
        t << table;
    }
    DbfTable *presc = t[0], *sur = t[1], *plantpr = t[2], *traitpr = t[3], *rapport = t[4], *plantex = t[5],
             *traitex = t[6];
    bool ok = true;
    DbfTable* failed = nullptr;
    // Called after each table's records; the first call that sees ok false names that table as the
    // one whose error is reported.
    auto check = [&](DbfTable* table) {
        if (!ok && !failed) failed = table;
        return ok;
    };
    try {
        TransferReferences refs;
        refs.readMain(main_);
        // The provincial references are read only when eco-regions are wanted, the only case where
        // RG_ECO is filled.
        if (!criteria.skipEcoRegions) refs.readProvincial(validation_);
        const TransferLines& lines = s.lines;
        // The agency number: the last agency row of the first line's municipality, whatever its programme.
        QString agencyNumber;
        if (!lines.isEmpty())
            for (const auto* a : refs.agenciesOfMunicipality(lines.text(0, "Municip"))) agencyNumber = a->noAgence;
        const QString year = criteria.programmeYear;
        QSet<QString> prescriptions, reports;
        // The loop stops at the first failed field; each break inside the row also ends the whole
        // loop.
        for (int row = 0; row < lines.size() && ok; ++row) {
            auto v = [&](const char* column) { return lines.value(row, QLatin1String(column)); };
            auto txt = [&](const char* column) { return lines.text(row, QLatin1String(column)); };
            const QString noPresc = txt("No_presc");
            // Prescription-level records are written once, at the first line of each prescription
            // number.
            if (!prescriptions.contains(noPresc)) {
                prescriptions.insert(noPresc);
                Record p(presc, &ok);
                p("NOPRESC", noPresc)("STATUT", v("No_prod"));
                if (!criteria.skipEcoRegions) p("RG_ECO", refs.ecoRegionSeq.value(TransferReferences::key(txt("Reg_ecol"))));
                p("NOPARC", v("Pno_parc"))("SUPERF_P", v("Punite"))("NOPHOTO", v("No_photo1"))("NOPHOTO2", v("No_photo2"))
                 ("AGENCE", agencyNumber)("TYPE_ECO", v("Type_ecol"))("FEUILLET", v("Feuillet"))
                 ("ECHELLE", txt("Echelle").mid(2, 5))("DATE", v("Date_presc"));
                if (!check(presc)) break;
                for (const char* plot : {"Plot1", "Plot2", "Plot3", "Plot4", "Plot5"}) {
                    const QString lot = txt(plot);
                    // Blank plot columns are skipped, so a prescription has from zero to five Sur
                    // records.
                    if (lot.trimmed().isEmpty()) continue;
                    Record r(sur, &ok);
                    // UNITE is characters 2–4 of the prescription number, e.g. "0103207230012"
                    // gives "032".
                    r("NOPRESC", noPresc)("UNITE", noPresc.mid(2, 3))("VILLE", v("Municip"));
                    // A reformed lot goes whole into NO_CADAS_N; any other lot is split, first 10
                    // characters into LOT and the next 10 into PARTLOT.
                    if (AdministrativeValidation::isReformedLot(lot)) r("NO_CADAS_N", lot.trimmed());
                    else r("CANTON", v("Unite_c"))("RANG", txt("Rang").left(2))("LOT", lot.left(10))("PARTLOT", lot.mid(10, 10));
                }
                if (!check(sur)) break;
                for (const QSqlRecord& d : select(main_, QStringLiteral("SELECT * FROM Demande WHERE NO_PRESC = ? AND "
                                                                        "COALESCE(NO_RAP, '') = '' ORDER BY ID"), {noPresc})) {
                    // Requested plants are the Demande rows with no report number yet; rows
                    // without a species are left out.
                    if (d.value("ESSENCE").toString().isEmpty()) continue;
                    Record(plantpr, &ok)("NOPRESC", noPresc)("ESSENCE", d.value("ESSENCE"))("QTE_DEM", d.value("QUANTITE_P"))
                        ("DENSITE", d.value("DENSITE"))("ESPACE", d.value("ESPACEMENT"))("TYPE", d.value("TYPE_PLANT"))
                        ("OBJ_REB", objective(txt("Objr")));
                }
                if (!check(plantpr)) break;
                for (const QSqlRecord& b : select(main_, QStringLiteral("SELECT * FROM Banque_t WHERE NO_PRESC = ? ORDER BY ID"),
                                                  {noPresc})) {
                    const QString env = TransferReferences::key(b.value("ENV_BUDGET").toString());
                    const QString work = TransferReferences::key(b.value("CODE_INT").toString());
                    // A planned work is written only when both its envelope and its work code are
                    // found in the references; the others are dropped without error.
                    if (!refs.programmeOfEnvelope.contains(env) || !refs.activityOfWork.contains(work)) continue;
                    Record(traitpr, &ok)("NOPRESC", b.value("NO_PRESC"))("CODE_PR", refs.activityOfWork.value(work))
                        ("PROGRAMME", refs.programmeOfEnvelope.value(env))("ANNEE", year)("NBR_UNI", number(b.value("SUPERF_P")))
                        ("TYPE_TERR", b.value("CLASSE_T").toString().left(1));
                }
                if (!check(traitpr)) break;
            }
            // In envoi mode only the prescription-level tables are filled; no report,
            // delivered-plant or executed-work record is made.
            if (s.modeEnvoi) continue;
            const QString noRap = txt("No_rap");
            const QString dateCode = reportDateCode(v("Date_exc"), noRap);
            const QString programme = refs.programmeOfEnvelope.value(TransferReferences::key(txt("Env_budget")));
            // The report key is the prescription and report numbers joined, so each report is
            // written once however many lines it has.
            if (!reports.contains(noPresc + noRap)) {
                reports.insert(noPresc + noRap);
                Record r(rapport, &ok);
                r("NOPRESC", noPresc)("NOFACT", v("No_fact"))("DATEFACT", s.factureDate)("SUPERF_R", v("Sup_reb"));
                if (!criteria.skipExecutants) r("REALISE", txt("Executant").left(1));
                r("DATE_R", dateCode);
                if (!check(rapport)) break;
                for (const QSqlRecord& d : select(main_, QStringLiteral("SELECT * FROM Demande WHERE NO_PRESC = ? AND NO_RAP = ? "
                                                                        "ORDER BY ID"), {noPresc, noRap}))
                    Record(plantex, &ok)("NOPRESC", noPresc)("CODE_PR", d.value("CODE_ACT"))("PROGRAMME", programme)
                        ("ANNEE", year)("DATE_R", dateCode)("NO_STOCK", d.value("CODE_STOCK"))("ESSENCE", d.value("ESSENCE"))
                        ("QTE_LIV", d.value("QUANTITE_E"))("ESPACE", d.value("ESPACEMENT"))("DENSITE", d.value("DENSITE"));
                if (!check(plantex)) break;
            }
            // The line's total as its invoice prints it.
            const Decimal total = LineAmounts::amount(v("Superficie"), v("Taux_tech"), v("Taux_exec"), v("Tex_red_e"),
                                                      v("Tex_red_t"));
            const auto quality = Decimal::fromVariant(v("Qual_pl"));
            // QUALITE takes Qual_pl only when it parses and is above zero; otherwise Eff_trait is
            // used.
            const bool hasQuality = quality && Decimal() < *quality;
            Record(traitex, &ok)("NOPRESC", noPresc)("CODE_PR", v("Code_Act"))("PROGRAMME", programme)("ANNEE", year)
                ("DATE_R", dateCode)("NBR_UNI", quantity(v("Superficie")))("TEX_RED_EX", number(v("Tex_red_e")))
                ("TEX_RED_TE", number(v("Tex_red_t")))("TEX_BEN_TE", v("Tex_ben_t"))("TEX_BEN_EX", v("Tex_ben_e"))
                ("TEX_TEG", v("Tex_teg"))("TOT", total.toDouble())("QUALITE", hasQuality ? v("Qual_pl") : v("Eff_trait"))
                ("CHEQUE_C", txt("Cheque_c").isEmpty() ? QStringLiteral("A") : txt("Cheque_c"))("FEUILLET", v("Feuillet"))
                ("CODE_PRE", v("CODE_PRE"))("TYPE_TERR", v("TYPE_TERR"))("AN_PREP", v("AN_PREP"))("REG_KYO", v("REG_KYO"))
                ("DATUM", TransferText::wholeNumber(v("DATUM")) ? QVariant(*TransferText::wholeNumber(v("DATUM"))) : v("DATUM"))
                ("LONG_DEC", number(v("Long_dec")))("LATI_DEC", number(v("Lati_dec")));
            // Failure here is caught by the loop condition, which stops at the next row.
            check(traitex);
        }
    } catch (const DatasetError& e) {
        // Reference and query errors are thrown as DatasetError and end the build with their text,
        // before anything is committed.
        error_ = e.text;
        return false;
    }
    if (!ok) {
        // No commit has happened at this point, which the message tells the user; with no table
        // named, the message has only that sentence.
        error_ = (failed ? failed->error() : QString()) + QStringLiteral(" Aucun fichier n'a été modifié.");
        return false;
    }
    return true;
}

bool AdministrativeTransfer::run(const TransferSelection& s, const TransferCriteria& criteria, QStringList* renamedIndexes,
                                 DbfFileSet::FileOps* ops)
{
    if (!s.administrative()) {
        error_ = QStringLiteral("Choisissez d'abord une facture ou un envoi « Sigga - Administratif » à transférer.");
        return false;
    }
    DbfFileSet files(folder_);
    // ops replaces the file operations used by the set, when one is given.
    if (ops) files.setFileOps(*ops);
    if (!build(files, s, criteria)) return false;
    // Files are written only after every table was built; the commit is stamped with today's date
    // and reports the index files it renamed.
    if (!files.commit(QDate::currentDate(), renamedIndexes)) {
        error_ = files.error();
        return false;
    }
    // The notice is kept only after a successful commit, for doneMessage to append.
    alterations_ = files.alterationNotice();
    return true;
}
