/*
 * Validates a loaded dispatch or invoice one record at a time. It first checks that something is
 * loaded and not empty, and that the first record's agency has a folder. Each prescription, or
 * each invoice line's report, then gets its own Records set of datasets bound by its numbers,
 * which goes to PrescriptionValidation or ExecutionReportValidation. An Invalid outcome adds a
 * memo block through addFailure, and keepFolder compares every record's agency folder with the
 * first one. A Stopped outcome returns at once, and result.stopped stays true unless the loop
 * finishes.
 */
#include "billing/ForestValidation.h"

#include <QDir>
#include <memory>
#include <vector>

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "sheets/ExecutionReportValidation.h"
#include "sheets/PrescriptionValidation.h"
#include "shell/AgencyOfLot.h"

namespace {

// The datasets of one record, each opened with its bound statement; nothing shared is re-pointed.
class Records {
public:
    // The Datasets live on the heap behind unique_ptr, so a reference returned by open stays valid
    // when all_ grows, and stays valid as long as this Records object lives.
    explicit Records(const QSqlDatabase& db) : db_(db) {}
    Dataset& open(const QString& sql, const QVariantMap& params)
    {
        all_.push_back(std::make_unique<Dataset>(db_));
        Dataset& ds = *all_.back();
        ds.setSql(sql);
        // Binds each map entry by name: {"p": no} fills every :p of the statement.
        for (auto it = params.cbegin(); it != params.cend(); ++it) ds.setParam(it.key(), it.value());
        ds.open();
        return ds;
    }

private:
    QSqlDatabase db_;
    std::vector<std::unique_ptr<Dataset>> all_;
};

// Left joins, so a lot with no matching municipality or cadastral unit still returns its row, with
// null names; :id is the lot's Id_prop.
const QString LotSql = QStringLiteral(
    "SELECT Inf_prop.*, Municipa.Nom_munic, U_cadast.Nom_cadas FROM ((Inf_prop "
    "LEFT JOIN Municipa ON Municipa.Code_munic = Inf_prop.Municip) "
    "LEFT JOIN U_cadast ON U_cadast.Code_cadas = Inf_prop.Unite_c) WHERE Inf_prop.Id_prop = :id");

// The error text is split on carriage returns and empty pieces are dropped. For example, "A\r\rB"
// gives the heading, "A", "B" and then the two empty separator lines.
void addFailure(QStringList& memo, const QString& noPresc, const QString& errors)
{
    memo << QStringLiteral("No. de prescription : ") + noPresc;
    for (const QString& line : errors.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) memo << line;
    memo << QString() << QString();
}

} // namespace

QStringList ForestValidation::dispatchPrescriptions(const QSqlDatabase& main, const QString& noEnvoi)
{
    const TransferLines rows = TransferLines::query(
        main, QStringLiteral("SELECT NO_PRESC FROM Inf_pres WHERE NO_ENVOI = ? ORDER BY NO_PRESC"), {noEnvoi});
    QStringList out;
    for (int i = 0; i < rows.size(); ++i) out << rows.text(i, QStringLiteral("NO_PRESC"));
    return out;
}

// Empty when AgencyOfLot finds no agency for the tenure and the municipality's agence; otherwise
// the agency's path with native separators.
QString ForestValidation::folderOfLot(const QString& tenure, const QString& codeMunic) const
{
    const AgencyOfLot::Agency agency =
        AgencyOfLot::find(context_.main, tenure, AgencyOfLot::municipalityAgence(context_.main, codeMunic));
    return agency.found ? Paths::native(agency.cheminMrn) : QString();
}

void ForestValidation::keepFolder(ForestValidationResult& result, const QString& noPresc, const Dataset& lot) const
{
    // The three files of one transfer lie in one folder: the first record's agency settles it, and
    // a record of another agency's folder would be written where that agency never reads it.
    const QString folder = folderOfLot(lot.value(QStringLiteral("TENURE")).toString(),
                                       lot.value(QStringLiteral("MUNICIP")).toString());
    // While no folder is settled, the record settles it and is not compared.
    if (result.folder.isEmpty()) {
        result.folder = folder;
        return;
    }
    // Both sides are normalised, so "C:\a\b\" and "C:/a/b" count as the same folder.
    if (QDir::cleanPath(QDir::fromNativeSeparators(folder)) == QDir::cleanPath(QDir::fromNativeSeparators(result.folder)))
        return;
    const QString agence = AgencyOfLot::municipalityAgence(context_.main, lot.value(QStringLiteral("MUNICIP")).toString());
    addFailure(result.memo, noPresc,
               QStringLiteral("Relève de l'agence %1 (dossier %2) : ce transfert va dans le dossier %3")
                   .arg(agence.left(2), folder.isEmpty() ? QStringLiteral("(dossier introuvable)") : folder, result.folder));
}

ForestValidationResult ForestValidation::run(const TransferSelection& selection) const
{
    ForestValidationResult result;
    // Returns with stopped still true and an empty memo, so transferAllowed is false.
    if (!selection.loaded) {
        Messages::show(QStringLiteral("Choisissez d'abord une facture ou un envoi de prescriptions."));
        return result;
    }
    const QSqlDatabase db = context_.main;
    // Only dispatch mode queries prescriptions; invoice mode walks selection.lines.
    const QStringList prescriptions =
        selection.modeEnvoi ? dispatchPrescriptions(db, selection.number) : QStringList();
    if (selection.modeEnvoi ? prescriptions.isEmpty() : selection.lines.isEmpty()) {
        Messages::show(selection.modeEnvoi
                           ? QStringLiteral("L'envoi %1 ne contient aucune prescription.").arg(selection.number)
                           : QStringLiteral("La facture %1 ne contient aucune ligne.").arg(selection.number));
        return result;
    }

    // The agency of the first record: without it nothing is validated.
    QString tenure, municip;
    // Dispatch mode finds the first prescription's lot by a join. If no row comes back, tenure and
    // municip stay empty and the folder lookup below fails.
    if (selection.modeEnvoi) {
        const TransferLines lot = TransferLines::query(
            db, QStringLiteral("SELECT L.TENURE, L.MUNICIP FROM Inf_pres P, Inf_prop L "
                               "WHERE P.ID_PROP = L.ID_PROP AND P.NO_PRESC = ?"), {prescriptions.first()});
        if (!lot.isEmpty()) {
            tenure = lot.text(0, QStringLiteral("TENURE"));
            municip = lot.text(0, QStringLiteral("MUNICIP"));
        }
    } else {
        tenure = selection.lines.text(0, QStringLiteral("Tenure"));
        municip = selection.lines.text(0, QStringLiteral("Municip"));
    }
    // A folder made only of spaces counts as missing.
    if (folderOfLot(tenure, municip).trimmed().isEmpty()) {
        Messages::show(QStringLiteral("Agence introuvable"));
        return result;
    }

    if (selection.modeEnvoi) {
        for (const QString& no : prescriptions) {
            // A fresh Records for each prescription, so its datasets are destroyed at the end of
            // each pass.
            Records r(db);
            const QVariantMap p{{QStringLiteral("p"), no}};
            Dataset& prescription = r.open(QStringLiteral("SELECT * FROM Inf_pres WHERE NO_PRESC = :p"), p);
            // The order is required: the lot is opened with the prescription's ID_PROP, and the
            // owner with the lot's NO_ACT.
            Dataset& lot = r.open(LotSql, {{QStringLiteral("id"), prescription.value(QStringLiteral("ID_PROP"))}});
            Dataset& owner = r.open(QStringLiteral("SELECT * FROM Inf_prod WHERE NO_ACT = :a"),
                                    {{QStringLiteral("a"), lot.value(QStringLiteral("NO_ACT"))}});
            Dataset& species = r.open(QStringLiteral("SELECT * FROM Presc_inv WHERE NO_PRESC = :p ORDER BY ID"), p);
            Dataset& texts = r.open(QStringLiteral("SELECT * FROM Pres_mem WHERE NO_PRESC = :p"), p);
            Dataset& lines = r.open(QStringLiteral("SELECT * FROM Banque_t WHERE NO_PRESC = :p ORDER BY ID"), p);
            // Requests not yet tied to a report: NO_RAP null, or empty as the main database stores it.
            Dataset& plants = r.open(QStringLiteral("SELECT * FROM Demande WHERE NO_PRESC = :p "
                                                    "AND (NO_RAP IS NULL OR NO_RAP = '') ORDER BY ID"), p);
            PrescriptionValidation validation(context_);
            const ValidationOutcome outcome =
                validation.run({prescription, lot, owner, plants, lines, species, texts});
            // Counts the call that stopped as well.
            ++result.validated;
            // Later records are not validated, and the memo keeps only the earlier failures.
            if (outcome == ValidationOutcome::Stopped) return result;
            if (outcome == ValidationOutcome::Invalid) addFailure(result.memo, no, validation.result().errors);
            // Runs for invalid records too, so one prescription can get two memo blocks.
            keepFolder(result, no, lot);
        }
    } else {
        const TransferLines& lines = selection.lines;
        // Lines read back from the archive have their works lines there too.
        const QString worksTable = selection.fromHistory ? QStringLiteral("Banque_h") : QStringLiteral("Banque_f");
        for (int i = 0; i < lines.size(); ++i) {
            const QString no = lines.text(i, QStringLiteral("No_presc"));
            // Both numbers are bound once here and reused by the report, works, requests and texts
            // queries.
            const QVariantMap pr{{QStringLiteral("p"), no}, {QStringLiteral("r"), lines.text(i, QStringLiteral("No_rap"))}};
            Records r(db);
            Dataset& lot = r.open(LotSql, {{QStringLiteral("id"), lines.value(i, QStringLiteral("Id_prop"))}});
            Dataset& report = r.open(QStringLiteral("SELECT * FROM Inf_rap WHERE NO_PRESC = :p AND NO_RAP = :r"), pr);
            Dataset& works = r.open(
                QStringLiteral("SELECT * FROM %1 WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY ID").arg(worksTable), pr);
            Dataset& plants = r.open(QStringLiteral("SELECT * FROM Demande WHERE NO_PRESC = :p AND NO_RAP = :r ORDER BY ID"), pr);
            Dataset& texts = r.open(QStringLiteral("SELECT * FROM Rap_mem WHERE NO_PRESC = :p AND NO_RAP = :r"), pr);
            // Opened after the lot because it reads the lot's NO_ACT.
            Dataset& owner = r.open(QStringLiteral("SELECT * FROM Inf_prod WHERE NO_ACT = :a"),
                                    {{QStringLiteral("a"), lot.value(QStringLiteral("NO_ACT"))}});
            ExecutionReportValidation validation(context_);
            const ValidationOutcome outcome = validation.run({report, lot, owner, plants, works, texts});
            ++result.validated;
            if (outcome == ValidationOutcome::Stopped) return result;
            if (outcome == ValidationOutcome::Invalid) addFailure(result.memo, no, validation.result().errors);
            keepFolder(result, no, lot);
        }
    }
    // Reached only when no validator stopped. Failed records still leave the memo non-empty, which
    // blocks the transfer.
    result.stopped = false;
    return result;
}
