/*
 * Checks an execution report against the provincial references and returns whether it is valid.
 * Warnings and errors are gathered into texts_, which is reset at each run. The report's dates
 * come first. Each works line is then checked for its beneficiaries, programme, rates and activity
 * rules, and a reforestation activity also has its Kyoto fields and plantation rows checked
 * against the stock and the expected plant count. When no line's programme is "XX", the numeric
 * report fields and the field-dictionary checks follow. A DatasetError becomes an error instead of
 * ending the run.
 */
#include "sheets/ExecutionReportValidation.h"

#include <QDate>
#include <utility>

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/Rounding.h"
#include "platform/TextTests.h"
#include "sheets/FieldDictionaryChecks.h"
#include "sheets/ProvincialReferences.h"
#include "sheets/ValidationRows.h"

using ValidationRows::at;
using ValidationRows::current;
using ValidationRows::currentText;
using ValidationRows::textAt;

namespace {

// Report fields that must hold digits and periods only, with their messages, in checking order.
const std::pair<const char*, const char*> numericFields[] = {
    {"OCC_AND", "Andain invalide"},
    {"BAND_COUP", "Largeur des Bandes coupées invalide"},
    {"BAND_PIED", "Largeur des Bandes non coupées invalide"},
    {"BLESSURE", "Blessure invalide"},
    {"QTE_CHIC", "Chicots invalide"},
    {"COEFF_DIST", "Coefficient Distribution invalide"},
    {"DIAM_C", "Diamètre des couronnes invalide"},
    {"ESPA_CH", "Espacement - Chemin de débardage invalide"},
    {"LARG_CH", "Largeur - Chemin de débardage invalide"},
    {"DIST_FOS", "Distance entre les fossés invalide"},
    {"EFF_TRAIT", "Efficacité du traitement invalide"},
    {"HAUT_ELAG", "Hauteur élagage invalide"},
    {"LARG_EMP", "Emprise invalide"},
    {"QTE_ARBF", "Arbre Fruitier invalide"},
    {"NBR_T_E_F", "Tiges éclaircies ou dégagées Feuillus invalide"},
    {"NBR_T_E_R", "Tiges éclaircies ou dégagées Résineux invalide"},
    {"NB_M_SITE", "Nombre de microsites invalide"},
    {"NBR_TIG_T", "Nombre de tiges traitées invalide"},
    {"POT_ENTAIL", "Potentiel Entailles invalide"},
    {"RG_ENL", "Prélèvement des rangées invalide"},
    {"PROF_PR", "Protection des faussés principaux invalide"},
    {"PROF_SE", "Protection des faussés secondaires invalide"},
    {"NBR_SEMAN", "Nombre de semenciers invalide"},
    {"P_TIG_E_F", "Tiges éclaircies ou dégagées Feuillus invalide"},
    {"P_TIG_E_R", "Tiges éclaircies ou dégagées Résineux invalide"},
    {"P_TIG_E_T", "Tiges éclaircies ou dégagées Total invalide"},
    {"SURF_RES_F", "Surface terrière résiduelle Feuillu invalide"},
    {"SURF_RES_R", "Surface terrière résiduelle Résineux invalide"},
    {"SURF_RL", "Surface de roulement Largeur invalide"},
    {"TIGES_1M", "Tiges de - de 1m invalide"},
    {"NBTIGEFR", "Tiges choisies Résineuses invalide"},
    {"NBR_TOT_F", "Tiges Totales (éclaircies ou non) Feuillues invalide"},
    {"NBR_TOT_R", "Tiges Totales (éclaircies ou non) Résineuses invalide"},
    {"COMP_H", "Végétation éliminée Herbacée invalide"},
    {"COMP_L", "Végétation éliminée Ligneuse invalide"},
    {"VOL_ABAND", "Volume marchand abandonné invalide"},
};

// Text that is blank or exactly "0" after trimming counts as unset. Example: " 0 " is unset, while
// "00" is not.
bool zeroOrEmpty(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == "0";
}

// The line's rate and the reference rate both pass through Rounding::toHundredths before the !=
// comparisons below, so they are compared by the hundredths each rounds to.
double cents(const QVariant& rate) { return Rounding::toHundredths(rate.toDouble()); }

} // namespace

ValidationOutcome ExecutionReportValidation::run(const Inputs& in)
{
    // Both texts start empty: a report's warnings are its own, not those of the previous one.
    texts_ = ValidationTexts();
    // The references are read through this run's context and are opened for the lot's tenure and
    // municipality.
    ProvincialReferences refs(context_);
    try {
        // When the references cannot be opened, the run returns Stopped with no outcome of the
        // checks.
        if (!refs.open(currentText(in.lot, "TENURE"), currentText(in.lot, "MUNICIP"), false))
            return ValidationOutcome::Stopped;

        if (currentText(in.report, "DATE_EXC").isEmpty()) texts_.error(QStringLiteral("Date du rapport obligatoire"));
        const QDate treated = Formats::toDate(current(in.report, "DATE_TRAIT"));
        if (!treated.isValid())
            texts_.error(QStringLiteral("Vous devez saisir une date de réalisation des traitements "));
        // The provincial rates are those of the year the works were done.
        QDate worksDate = treated.isValid() ? treated : Formats::toDate(current(in.report, "DATE_EXC"));
        // With neither date valid the year is 0, and the rate comparison below is skipped for
        // every line.
        const int worksYear = worksDate.isValid() ? worksDate.year() : 0;

        // Becomes false at the first line whose envelope maps to programme "XX". That line and
        // every later line skip the programme, rate and activity checks, and the final numeric and
        // dictionary checks are skipped too; errors already raised by earlier lines stay.
        bool provincialProgramme = true;
        QStringList activities;
        for (int r = 0; r < in.worksLines.recordCount(); ++r) {
            if (textAt(in.worksLines, r, "TEX_BEN_T").trimmed().isEmpty())
                texts_.error(QStringLiteral(" Bénéficiaire de la technique est vide"));
            if (textAt(in.worksLines, r, "TEX_BEN_E").trimmed().isEmpty())
                texts_.error(QStringLiteral(" Bénéficiaire de l'exécution est vide"));
            if (textAt(in.worksLines, r, "TEX_TEG").trimmed().isEmpty())
                texts_.error(QStringLiteral(" Champ TEX_TEG est vide"));
            const QString activity = textAt(in.worksLines, r, "CODE_ACT");
            // Every line's activity is collected, even after the provincial checks have been
            // turned off, and the dictionary checks receive them all.
            activities << activity;
            if (!provincialProgramme) continue;

            bool programmeFound = false;
            const QString programme = refs.mainLookup("Programme", "ENV_BUDGET", textAt(in.worksLines, r, "ENV_BUDGET"),
                                                      "PROGRAMME", &programmeFound);
            if (programmeFound && programme == "XX") {
                provincialProgramme = false;
                continue;
            }
            // An envelope with no programme is an error, and the rate check is skipped for that
            // line.
            if (!programmeFound) {
                texts_.error(QStringLiteral("Correspondance programme-env.budg. introuvable"));
            } else if (worksYear != 0) {
                // The reference rate is looked up by activity, programme and works year.
                const QSqlRecord rate = refs.find("Taux", {"Code_pr", "Prog", "Annee"}, {activity, programme, worksYear});
                if (rate.isEmpty()) {
                    texts_.warning(QStringLiteral("Le code de travail %1 est inexistant dans Taux.dbf").arg(activity));
                } else {
                    // A rate left at 0 on the line is never compared; only a non-zero rate that
                    // differs from the reference rate is an error.
                    const double execution = cents(at(in.worksLines, r, "TAUX_EXEC"));
                    const double technical = cents(at(in.worksLines, r, "TAUX_TECH"));
                    if (execution != 0 && execution != cents(rate.value("EXECUTION")))
                        texts_.error(QStringLiteral("Le taux exécution est incorrect "));
                    if (technical != 0 && technical != cents(rate.value("TECHNIQUE")))
                        texts_.error(QStringLiteral("Le taux technique est incorrect "));
                }
            }

            // An unknown activity is only a warning, but the line skips the remaining rules.
            const QSqlRecord act = refs.find("Activite", {"Code_pr"}, {activity});
            if (act.isEmpty()) { // an unknown activity gets none of the activity's own rules
                texts_.warning(QStringLiteral("Le code de travail %1 est inexistant dans la table ACTIVITE du Sigga").arg(activity));
                continue;
            }
            // An activity with a positive Note needs either QUAL_PL or EFF_TRAIT set to something
            // other than blank or "0".
            if (act.value("Note").toDouble() > 0 && zeroOrEmpty(currentText(in.report, "QUAL_PL")) &&
                zeroOrEmpty(currentText(in.report, "EFF_TRAIT")))
                texts_.error(QStringLiteral("Qualité du travail ou du reboisement obligatoire"));
            // Only activities of type "REB" go on to the reforestation checks.
            if (act.value("Type_activ").toString() != "REB") continue;

            // Reforestation.
            const qlonglong expected =
                activity == "7600" ? 0 : qlonglong(Rounding::halfEven(at(in.worksLines, r, "SUPERFICIE").toDouble() * 1000, 0));
            if (Formats::toNumber(currentText(in.report, "SUP_REB")) == 0)
                texts_.error(QStringLiteral("Superficie reboisée doit être différente de zéro"));
            const QString codePre = currentText(in.report, "CODE_PRE");
            const QString anPrep = currentText(in.report, "AN_PREP");
            // A blank CODE_PRE is an error. A code absent from Activite is accepted only when it
            // is "AUCU". A code present there must be of type "PRE", and then AN_PREP may not be
            // "0". Example: the defaults "AUCU" and "0", with "AUCU" absent from Activite, raise
            // no error here.
            if (codePre.trimmed().isEmpty()) {
                texts_.error(QStringLiteral(" Le champ obligatoire Code_pre(KYOTO) est vide"));
            } else {
                const QSqlRecord preparation = refs.find("Activite", {"Code_pr"}, {codePre});
                if (preparation.isEmpty()) {
                    if (codePre != "AUCU") texts_.error(QStringLiteral(" Code de préparation de terrain KYOTO invalide "));
                } else if (preparation.value("Type_activ").toString() != "PRE") {
                    texts_.error(QStringLiteral(" Type activité pour préparation de terrain KYOTO invalide "));
                } else if (anPrep == "0") {
                    texts_.error(QStringLiteral(" Annee de la préparation de terrain KYOTO obligatoire "));
                }
            }
            if (anPrep.trimmed().isEmpty()) texts_.error(QStringLiteral(" Le champ obligatoire An_prep(KYOTO) est vide"));
            if (currentText(in.report, "TYPE_TERR").trimmed().isEmpty())
                texts_.error(QStringLiteral(" Le champ obligatoire Type_terr(KYOTO) est vide"));
            if (currentText(in.report, "REG_KYO").trimmed().isEmpty())
                texts_.error(QStringLiteral(" Le champ obligatoire Reg_kyo(KYOTO) est vide"));
            if (currentText(in.report, "FEUILLET").trimmed().isEmpty())
                texts_.error(QStringLiteral(" Le champ obligatoire Feuillet(KYOTO) est vide"));

            // The plant total is counted again for each reforestation line, over every plantation
            // row.
            qlonglong total = 0;
            for (int p = 0; p < in.plants.recordCount(); ++p) {
                const QString species = textAt(in.plants, p, "ESSENCE");
                const QString plantType = textAt(in.plants, p, "TYPE_PLANT");
                const QString plantActivity = textAt(in.plants, p, "CODE_ACT");
                // The species and plant-type checks run only when the row's stock code is found.
                const QSqlRecord stock = refs.find("Stock", {"No_stock"}, {textAt(in.plants, p, "CODE_STOCK")});
                if (stock.isEmpty()) {
                    texts_.error(QStringLiteral("No. de code de stock inexistant"));
                } else {
                    if (!refs.has("Essence", {"abrev"}, {species}))
                        texts_.error(QStringLiteral("Essence %1 invalide").arg(species));
                    if (stock.value("ESSENCE").toString() != species) texts_.error(QStringLiteral("Essence incorrecte"));
                    if (!TextTests::isPieceOf(plantType, QStringLiteral("RC/RN/RS/NS/NT/")))
                        texts_.error(QStringLiteral("Type de plant <> RC/RN/RS/NS/NT/"));
                    if (stock.value("Type").toString() != plantType) texts_.error(QStringLiteral("Type de plant incorrect"));
                }
                if (plantActivity.trimmed().isEmpty())
                    texts_.error(QStringLiteral("Code de travail inexistant dans le reboisement"));
                if (ValidationRows::toWhole(at(in.plants, p, "DENSITE")) == 0)
                    texts_.error(QStringLiteral("Densite des plants doit être différent de zéro"));
                // A plantation row with an unknown activity is reported and skipped, so its
                // quantity is not added to the total.
                const QSqlRecord plantAct = refs.find("Activite", {"Code_pr"}, {plantActivity});
                if (plantAct.isEmpty()) {
                    texts_.error(QStringLiteral("Avertissement - Le code de travail %1 est inexsitant dans la table "
                                                "ACTIVITE du Sigga").arg(plantActivity));
                    continue;
                }
                if (plantAct.value("Type_activ").toString().isEmpty())
                    texts_.error(QStringLiteral("Avertissement - Le code de travail %1 est invalide pour le reboisement")
                                     .arg(plantActivity));
                // Only rows of this line's activity add to the total, and none do for activity
                // "7600"; a quantity that is not a whole number is reported with its text.
                if (activity != "7600" && plantActivity == activity) {
                    bool whole = false;
                    total += ValidationRows::toWhole(at(in.plants, p, "QUANTITE_E"), &whole);
                    if (!whole) texts_.error(QStringLiteral("Quantité de plants invalide : %1").arg(textAt(in.plants, p, "QUANTITE_E")));
                }
            }
            // The expected count is the line's SUPERFICIE × 1000, rounded half-even, or 0 for
            // activity "7600", and 0 skips this check. Example: 1.25 expects 1250 plants, and rows
            // summing to 1200 give the error.
            if (expected != 0 && expected != total)
                texts_.error(QStringLiteral("Le nombre de plant pour le %1 ne balance pas").arg(activity));
        }

        if (provincialProgramme) {
            // Each listed report field is checked in table order, and each failure adds its own
            // message.
            for (const auto& [field, message] : numericFields)
                if (!TextTests::isNumericText(currentText(in.report, field))) texts_.error(QString::fromUtf8(message));
            // The dictionary checks get every activity collected, the report and its text dataset,
            // and add their findings to the same texts.
            FieldDictionaryChecks(refs, FieldDictionaryChecks::Variant::Report)
                .run(activities, {&in.report, &in.texts, nullptr}, texts_);
        }
    } catch (const DatasetError& e) {
        // A table or column the rules need is missing: the report cannot be declared valid.
        texts_.error(QStringLiteral("Validation incomplète : %1").arg(e.text));
    }
    // Only errors make the report invalid; warnings alone still give Valid.
    return texts_.errors.isEmpty() ? ValidationOutcome::Valid : ValidationOutcome::Invalid;
}
