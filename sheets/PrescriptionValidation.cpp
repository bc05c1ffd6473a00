/*
 * Checks a prescription, its owner, its lot, its works lines and its plant requests against the
 * provincial reference tables opened for the lot's tenure and municipality, and gathers French
 * errors and warnings in texts_. run() resets those texts on each call and goes through the owner,
 * the prescription number, the works lines, the five plots, the plant requests and then the field
 * dictionary, in that order. Only errors decide the outcome; warnings are kept for display. A
 * DatasetError thrown by any lookup ends the checks early with one error.
 */
#include "sheets/PrescriptionValidation.h"

#include <QDate>
#include <limits>

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/TextTests.h"
#include "sheets/FieldDictionaryChecks.h"
#include "sheets/ProvincialReferences.h"
#include "sheets/ValidationRows.h"

using ValidationRows::current;
using ValidationRows::currentText;
using ValidationRows::textAt;

namespace {

// A missing date counts as earlier than any real date.
qint64 dateKey(const QVariant& value)
{
    // Dates become Julian day numbers, and a missing or invalid date becomes the smallest qint64.
    // So a valid prescription date compares as later than a missing lot date.
    const QDate d = Formats::toDate(value);
    return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min();
}

} // namespace

int PrescriptionValidation::prescriptionYear(const QString& noPresc)
{
    // mid(7, 2) takes the 8th and 9th characters. A number shorter than 9 characters gives fewer
    // than two, and the year is then 0.
    const QString digits = noPresc.mid(7, 2);
    if (digits.size() != 2 || !digits[0].isDigit() || !digits[1].isDigit()) return 0;
    const int y = digits.toInt();
    // The two digits pivot at 50: "49" gives 2049 and "50" gives 1950.
    return y >= 50 ? 1900 + y : 2000 + y;
}

ValidationOutcome PrescriptionValidation::run(const Inputs& in)
{
    // Without this reset, texts from an earlier run would add to this outcome.
    texts_ = ValidationTexts();
    ProvincialReferences refs(context_);
    try {
        const QString tenure = currentText(in.lot, "TENURE");
        const QString municip = currentText(in.lot, "MUNICIP");
        const QString uniteC = currentText(in.lot, "UNITE_C");
        // Stops before any text is gathered, so the caller gets Stopped rather than Valid or
        // Invalid.
        if (!refs.open(tenure, municip, true)) return ValidationOutcome::Stopped;
        const AgencyOfLot::Agency& agency = refs.agency();

        // Owner.
        const QString noProd = currentText(in.owner, "NO_PROD");
        // The owner is looked up by the Statut column of Prod, the same column each plot's lot is
        // compared with further down.
        if (!refs.has("Prod", {"Statut"}, {noProd}))
            texts_.warning(QStringLiteral("Le no. de producteur %1 est introuvable").arg(noProd));

        // Prescription number: region (1-2), management unit (3-5), adviser (6-7), year (8-9).
        const QString noPresc = currentText(in.prescription, "NO_PRESC");
        // Example: in "0312345…", region is "03", unit is "123" and adviser is "45".
        const QString region = noPresc.mid(0, 2), unit = noPresc.mid(2, 3), adviser = noPresc.mid(5, 2);
        const int year = prescriptionYear(noPresc);
        if (year == 0)
            texts_.error(QStringLiteral("L'année du no. de prescription %1 (caractères 8 et 9) est invalide").arg(noPresc));
        QString lotUnit = currentText(in.lot, "UNITE_A");
        // When the lot has no management unit, the first three characters of the cadastral unit's
        // UNITE_A are used instead.
        if (lotUnit.trimmed().isEmpty()) lotUnit = refs.mainLookup("U_cadast", "CODE_CADAS", uniteC, "UNITE_A").left(3);
        if (region != agency.regionAdm.left(2)) texts_.warning(QStringLiteral("Région administrative incorrecte"));
        if (!refs.has("Region", {"Code"}, {region})) texts_.warning(QStringLiteral("Région administrative invalide"));
        if (unit != lotUnit) texts_.warning(QStringLiteral("Unité aménagement incorrecte"));
        if (!refs.has("Uniam", {"uniam"}, {unit})) texts_.warning(QStringLiteral("Unité aménagement invalide"));
        if (adviser != agency.consFor) texts_.warning(QStringLiteral("No. de conseiller incorrect"));
        if (!refs.has("Conseil", {"NO"}, {adviser})) texts_.warning(QStringLiteral("No. de conseiller invalide"));
        if (!refs.has("Reg_Eco", {"Sous_regio"}, {currentText(in.lot, "REG_ECOL")}))
            texts_.warning(QStringLiteral("Sous région écologique invalide"));

        // Works lines. The first line whose envelope belongs to the programme "XX" ends the
        // provincial checks for itself, the later lines and the prescription's fields.
        bool provincialProgramme = true;
        QStringList activities;
        for (int r = 0; r < in.worksLines.recordCount(); ++r) {
            // Each line's activity is collected even after an "XX" line. They are only used by the
            // field dictionary checks, which run only when no line was "XX".
            const QString activity = refs.mainLookup("Travaux", "CODE_INT", textAt(in.worksLines, r, "CODE_INT"), "CODE_ACT");
            activities << activity;
            // Land class is checked only for activities listed in Terr_Act. It must be a whole
            // number found in Terrain and paired with the activity.
            if (refs.has("Terr_Act", {"Code_pr"}, {activity})) {
                const QString landClass = textAt(in.worksLines, r, "CLASSE_T").trimmed();
                bool numeric = false;
                const int number = landClass.toInt(&numeric);
                if (landClass.isEmpty())
                    texts_.error(QStringLiteral("Classe de terrain vide"));
                else if (!numeric || !refs.has("Terrain", {"Numero"}, {number}))
                    texts_.error(QStringLiteral("Classe de terrain invalide"));
                else if (!refs.has("Terr_Act", {"Code_pr", "NO_TERR"}, {activity, number}))
                    texts_.error(QStringLiteral("Classe de terrain incompatible avec un %1").arg(activity));
            }
            bool programmeFound = false;
            const QString programme = refs.mainLookup("Programme", "ENV_BUDGET", textAt(in.worksLines, r, "ENV_BUDGET"),
                                                      "PROGRAMME", &programmeFound);
            // The programme lookup errors are raised for every line, because they come before the
            // "XX" cut-off below.
            if (!programmeFound)
                texts_.error(QStringLiteral("Correspondance programme-env.budg. introuvable"));
            else if (programme != "XX" && !refs.has("Prog", {"prg_code"}, {programme}))
                texts_.error(QStringLiteral("Programme invalide"));
            // Once a line is "XX", the flag stays false, so each later line skips the rate,
            // activity and reforestation checks.
            if (programmeFound && programme == "XX") provincialProgramme = false;
            if (!provincialProgramme) continue;

            // Rates: only with a known programme and year (both already reported otherwise).
            if (programmeFound && year != 0 && !refs.has("Taux", {"Code_pr", "Prog", "Annee"}, {activity, programme, year}))
                texts_.warning(QStringLiteral("Le code de travail %1 est inexistant dans Taux.dbf").arg(activity));
            const QSqlRecord act = refs.find("Activite", {"Code_pr"}, {activity});
            // An activity missing from Activite only warns, and that line's reforestation checks
            // are then skipped.
            if (act.isEmpty()) {
                texts_.warning(QStringLiteral("Le code de travail %1 est inexistant dans la table ACTIVITE du SIGGA").arg(activity));
                continue;
            }
            // A reforestation activity requires the objective's first character to pass the
            // "1/2/3/4/5" test and at least one plant request.
            if (act.value("Type_activ").toString() == "REB") {
                if (!TextTests::isPieceOf(currentText(in.prescription, "OBJR").left(1), QStringLiteral("1/2/3/4/5")))
                    texts_.error(QStringLiteral("Objectif de reboisement non valide"));
                if (in.plants.recordCount() == 0)
                    texts_.error(QStringLiteral("Vous devez inscrire des plants pour cette prescription "));
            }
        }

        // Lots: found by cadastral number, else by canton, rang, lot and part lot.
        const QVariant datePresc = current(in.prescription, "DATE_PRESC");
        const QString rang = currentText(in.lot, "RANG");
        bool anyLot = false;
        QString town;
        // Each of PLOT1 to PLOT5 holds the lot in its first 10 characters and the part lot in
        // characters 11 to 15. Empty plots are skipped.
        for (int i = 1; i <= 5; ++i) {
            const QString plot = currentText(in.prescription, QStringLiteral("PLOT%1").arg(i));
            if (plot.trimmed().isEmpty()) continue;
            anyLot = true;
            QSqlRecord lot = refs.find("lot", {"No_cadas_n"}, {plot.trimmed()});
            // When no lot has the trimmed text as cadastral number, the lot is searched by canton,
            // the rang's first two characters and the lot. The part lot is added only when one is
            // given.
            if (lot.isEmpty()) {
                QStringList columns{"Canton", "Rang", "Lot"};
                QVariantList values{uniteC, rang.left(2), plot.left(10).trimmed()};
                const QString part = plot.mid(10, 5).trimmed();
                if (!part.isEmpty()) {
                    columns << "Partlot";
                    values << part;
                }
                lot = refs.find("lot", columns, values);
            }
            // A lot that is not found still goes through the town and date checks below with empty
            // values. The empty town then warns whenever the municipality is not empty.
            if (lot.isEmpty())
                texts_.warning(QStringLiteral("Le lot %1 est inexistant").arg(plot));
            else if (lot.value("Statut").toString() != noProd)
                texts_.warning(QStringLiteral("Le lot %1 n appartient pas à ce propriétaire").arg(plot));
            const QString ville = lot.value("Ville").toString();
            if (ville != municip) texts_.warning(QStringLiteral("La ville no. %1 est erronée").arg(municip));
            // Because of dateKey, a lot without Fin_enr or Date_exp warns whenever the
            // prescription has a date.
            if (dateKey(datePresc) > dateKey(lot.value("Fin_enr")))
                texts_.warning(QStringLiteral("La date de la prescription est supérieure à la date du lot"));
            if (dateKey(datePresc) < dateKey(lot.value("debut_enr")))
                texts_.warning(QStringLiteral("La date de la prescription est inférieure à la date de début du lot"), 2);
            if (dateKey(datePresc) > dateKey(lot.value("Date_exp")))
                texts_.warning(QStringLiteral("La date de la prescription est supérieure à la date du PAF"));
            // The first non-empty town found is kept. Each later lot in another town warns again.
            if (!ville.isEmpty()) {
                if (town.isEmpty())
                    town = ville;
                else if (ville != town)
                    texts_.warning(QStringLiteral("La parcelle touche deux municipalités !!!"));
            }
        }
        // An error is raised only when all five plots are blank.
        if (!anyLot) texts_.error(QStringLiteral("La prescription doit avoir au moins un lot!!!"));

        // Plant requests.
        for (int r = 0; r < in.plants.recordCount(); ++r)
            if (!textAt(in.plants, r, "ESSENCE").isEmpty() &&
                !TextTests::isPieceOf(textAt(in.plants, r, "TYPE_PLANT"), QStringLiteral("RC/RN/RS/NS/NT/")))
                texts_.error(QStringLiteral("Type de plant <> RC/RN/RS/NS/NT/"));

        // These checks run only when no works line belonged to the programme "XX".
        if (provincialProgramme) {
            if (!TextTests::isNumericText(currentText(in.prescription, "HAUT"))) texts_.error(QStringLiteral("Hauteur invalide"));
            if (!TextTests::isNumericText(currentText(in.prescription, "AGE"))) texts_.error(QStringLiteral("Age invalide"));
            FieldDictionaryChecks(refs, FieldDictionaryChecks::Variant::Prescription)
                .run(activities, {&in.prescription, &in.texts, &in.species}, texts_);
        }
    } catch (const DatasetError& e) {
        // A table or column the rules need is missing: the prescription cannot be declared valid.
        texts_.error(QStringLiteral("Validation incomplète : %1").arg(e.text));
    }
    // Warnings alone still give Valid.
    return texts_.errors.isEmpty() ? ValidationOutcome::Valid : ValidationOutcome::Invalid;
}
