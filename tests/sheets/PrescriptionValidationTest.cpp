/*
 * Checks the prescription validator against a ProvincialWorld whose records pass every rule by
 * default. Each case applies one change to the main database, the validation database or the
 * provincial folder, runs the validator, and compares the two lists of texts it returns. The small
 * helpers build those changes as callables on the world, so that a case can be stated in one line.
 * The stopping cases build a fresh world per change and read the shown messages instead of the
 * texts. The last test pins the year that prescriptionYear reads from a prescription number.
 */
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "ValidationCases.h"
#include "platform/Messages.h"
#include "sheets/PrescriptionValidation.h"

namespace {

using Case = ValidationCase;

// Every table-driven case in this file goes through validatePrescription, which opens the
// prescription's datasets fresh for each run.
void expectCases(const std::vector<Case>& cases) { expectValidationCases(cases, &ProvincialWorld::validatePrescription); }
auto onValidation(const char* sql, QVariantList values = {})
{
    // sql and values are captured by value, because the callable runs after this helper has
    // returned.
    return [sql, values](ProvincialWorld& w) { w.onValidation(sql, values); };
}
auto renumber(const char* noPresc)
{
    // In the numbers used below, changing the first two characters draws the region warnings,
    // characters 3 to 5 the management-unit ones, 6 and 7 the adviser ones, and 8 and 9 are the
    // year; the trailing 0001 is left alone.
    return [noPresc](ProvincialWorld& w) { w.renumber(noPresc); };
}
auto addLine(const char* noLigne, const char* codeInt, const char* envBudget)
{
    return [=](ProvincialWorld& w) {
        // w.noPresc() is read when the change runs, so an added line follows an earlier renumber;
        // the land class is fixed at '1', the one class allowed for activity 2011.
        w.onMain("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, CLASSE_T, ENV_BUDGET) VALUES (?, ?, ?, '1', ?)",
                 {w.noPresc(), noLigne, codeInt, envBudget});
    };
}
auto both(std::function<void(ProvincialWorld&)> a, std::function<void(ProvincialWorld&)> b)
{
    // a always runs before b, which matters when b updates rows that a inserted.
    return [a, b](ProvincialWorld& w) { a(w); b(w); };
}

// Texts shared by several lot cases; each one is expected once per failing lot.
const QString lotUnknown = W("La date de la prescription est supérieure à la date du lot");
const QString pafLater = W("La date de la prescription est supérieure à la date du PAF");
const QString townWrong = W("La ville no. 12345 est erronée");

} // namespace

TEST(PrescriptionValidation, RecordThatFollowsEveryRulePasses)
{
    // '14        B' is LOT '14' padded to its 10-character dBASE width followed by part lot 'B',
    // matching the second lot.dbf row, which has no cadastral number.
    expectCases({{"unchanged", [](ProvincialWorld&) {}, {}, {}},
                 {"the lot text found by canton, rang, lot and part lot",
                  onMain("UPDATE Inf_pres SET PLOT1 = '14        B'"), {}, {}},
                 {"Presc.dbf written in capitals",
                  [](ProvincialWorld& w) { QFile::rename(w.folder() + "/Presc.dbf", w.folder() + "/PRESC.DBF"); }, {}, {}},
                 {"an objective beginning with a slash", onMain("UPDATE Inf_pres SET OBJR = '/2'"), {}, {}},
                 {"an empty height passes, a plant request without species skips its type",
                  both(onMain("UPDATE Inf_pres SET HAUT = ''"),
                       onMain("INSERT INTO Demande (NO_PRESC, NO_RAP, ESSENCE, TYPE_PLANT) VALUES (?, '', '', '')",
                              {ProvincialWorld::NoPresc})),
                  {}, {}}});
}

// The cases here expect only the second list; none of these differences is an error.
TEST(PrescriptionValidation, OwnerAndPrescriptionNumberWarnings)
{
    expectCases({
        {"owner unknown, with an apostrophe", onMain("UPDATE Inf_prod SET NO_PROD = ?", {"L'Heureux"}), {},
         {W("Le no. de producteur L'Heureux est introuvable"), W("Le lot 1234567 n appartient pas à ce propriétaire")}},
        {"region neither the agency's nor known", renumber("0204107230001"), {},
         {W("Région administrative incorrecte"), W("Région administrative invalide")}},
        {"agency region changed", onMain("UPDATE agence SET REGION_ADM = '02'"), {}, {W("Région administrative incorrecte")}},
        {"management unit neither the lot's nor known", renumber("0105507230001"), {},
         {W("Unité aménagement incorrecte"), W("Unité aménagement invalide")}},
        {"lot without unit takes the cadastral unit's",
         both(onMain("UPDATE Inf_prop SET UNITE_A = ''"), onMain("UPDATE U_cadast SET UNITE_A = '042'")), {},
         {W("Unité aménagement incorrecte")}},
        {"adviser neither the agency's nor known", renumber("0104108230001"), {},
         {W("No. de conseiller incorrect"), W("No. de conseiller invalide")}},
        {"ecological subregion unknown", onMain("UPDATE Inf_prop SET REG_ECOL = '9z'"), {},
         {W("Sous région écologique invalide")}},
    });
}

TEST(PrescriptionValidation, WorksLineRules)
{
    // Terr_Act.dbf allows only class 1 for activity 2011 and Terrain.dbf knows classes 1 and 2, so
    // '2' is valid but incompatible, while '3' and 'X' are invalid.
    expectCases({
        {"land class empty", onMain("UPDATE Banque_t SET CLASSE_T = ''"), {"Classe de terrain vide"}, {}},
        {"land class not a class", onMain("UPDATE Banque_t SET CLASSE_T = '3'"), {"Classe de terrain invalide"}, {}},
        {"land class not a number", onMain("UPDATE Banque_t SET CLASSE_T = 'X'"), {"Classe de terrain invalide"}, {}},
        {"land class not allowed for the activity", onMain("UPDATE Banque_t SET CLASSE_T = '2'"),
         {"Classe de terrain incompatible avec un 2011"}, {}},
        {"activity without land-class rules nor rate", onMain("UPDATE Banque_t SET CODE_INT = '103', CLASSE_T = ''"), {},
         {W("Le code de travail 5000 est inexistant dans Taux.dbf")}},
        {"envelope without programme: reported, no rate read", onMain("UPDATE Banque_t SET ENV_BUDGET = 'NOPE'"),
         {"Correspondance programme-env.budg. introuvable"}, {}},
        {"programme unknown to the province", onMain("UPDATE Banque_t SET ENV_BUDGET = 'ZZ-01'"), {"Programme invalide"},
         {W("Le code de travail 2011 est inexistant dans Taux.dbf")}},
        {"activity unknown to the province", onMain("UPDATE Banque_t SET CODE_INT = '104'"), {},
         {W("Le code de travail 9999 est inexistant dans Taux.dbf"),
          W("Le code de travail 9999 est inexistant dans la table ACTIVITE du SIGGA")}},
        {"year 97 is 1997, without rate", renumber("0104107970001"), {},
         {W("Le code de travail 2011 est inexistant dans Taux.dbf")}},
        {"year not numeric: reported, validation goes on", renumber("01041072A0001"),
         {"L'année du no. de prescription 01041072A0001 (caractères 8 et 9) est invalide"}, {}},
        {"reforestation without objective", onMain("UPDATE Inf_pres SET OBJR = ''"), {"Objectif de reboisement non valide"}, {}},
        {"reforestation objective out of the list", onMain("UPDATE Inf_pres SET OBJR = '7'"),
         {"Objectif de reboisement non valide"}, {}},
        {"reforestation without plants", onMain("DELETE FROM Demande"),
         {"Vous devez inscrire des plants pour cette prescription "}, {}},
        {"two reforestation lines repeat their errors",
         both(addLine("2", "101", "AR-01"), onMain("UPDATE Inf_pres SET OBJR = ''")),
         {"Objectif de reboisement non valide", "Objectif de reboisement non valide"}, {}},
        {"a line of programme XX ends the checks of itself, later lines and the fields",
         [](ProvincialWorld& w) {
             w.onMain("UPDATE Banque_t SET CODE_INT = '104'");
             addLine("2", "101", "XX-01")(w);
             addLine("3", "104", "AR-01")(w);
             w.onMain("UPDATE Inf_pres SET OBJR = '', HAUT = '12,5'");
         },
         {},
         {W("Le code de travail 9999 est inexistant dans Taux.dbf"),
          W("Le code de travail 9999 est inexistant dans la table ACTIVITE du SIGGA")}},
    });
}

TEST(PrescriptionValidation, LotRules)
{
    // lot.dbf holds 1234567 and the canton-rang-lot '14 B' for owner P100 in town 12345, and
    // 7654321 for P200 in town 54321, all running from 2000 to 2030.
    expectCases({
        {"no lot at all", onMain("UPDATE Inf_pres SET PLOT1 = ''"), {"La prescription doit avoir au moins un lot!!!"}, {}},
        {"lot found neither way", onMain("UPDATE Inf_pres SET PLOT1 = '14        C'"), {},
         {W("Le lot 14        C est inexistant"), townWrong, lotUnknown, pafLater}},
        {"lot text with an apostrophe", onMain("UPDATE Inf_pres SET PLOT1 = ?", {"12'A"}), {},
         {W("Le lot 12'A est inexistant"), townWrong, lotUnknown, pafLater}},
        {"lot of another owner in another town", onMain("UPDATE Inf_pres SET PLOT1 = '7654321'"), {},
         {W("Le lot 7654321 n appartient pas à ce propriétaire"), townWrong}},
        {"prescription before the lot's start", onMain("UPDATE Inf_pres SET DATE_PRESC = '1999-05-01'"), {},
         {W("La date de la prescription est inférieure à la date de début du lot\r")}},
        {"prescription after the lot's end and the plan's", onMain("UPDATE Inf_pres SET DATE_PRESC = '2031-01-01'"), {},
         {lotUnknown, pafLater}},
        {"prescription without date: earlier than any date", onMain("UPDATE Inf_pres SET DATE_PRESC = NULL"), {},
         {W("La date de la prescription est inférieure à la date de début du lot\r")}},
        {"two lots in two towns: once, for the second",
         onMain("UPDATE Inf_pres SET PLOT2 = '7654321', PLOT3 = '1234567'"), {},
         {W("Le lot 7654321 n appartient pas à ce propriétaire"), townWrong,
          W("La parcelle touche deux municipalités !!!")}},
        {"a first lot without town leaves the town to the next",
         onMain("UPDATE Inf_pres SET PLOT1 = '99', PLOT2 = '1234567'"), {},
         {W("Le lot 99 est inexistant"), townWrong, lotUnknown, pafLater}},
    });
}

TEST(PrescriptionValidation, PlantTypeHeightAndAge)
{
    // 'T/' occurs inside the list text and passes; the empty type and 'XX' are both refused.
    expectCases({
        {"empty plant type", onMain("UPDATE Demande SET TYPE_PLANT = ''"), {"Type de plant <> RC/RN/RS/NS/NT/"}, {}},
        {"plant type out of the list", onMain("UPDATE Demande SET TYPE_PLANT = 'XX'"), {"Type de plant <> RC/RN/RS/NS/NT/"}, {}},
        {"a piece of the list passes", onMain("UPDATE Demande SET TYPE_PLANT = 'T/'"), {}, {}},
        {"height with a comma", onMain("UPDATE Inf_pres SET HAUT = '12,5'"), {"Hauteur invalide"}, {}},
        {"negative age", onMain("UPDATE Inf_pres SET AGE = '-3'"), {"Age invalide"}, {}},
    });
}

TEST(PrescriptionValidation, StopsWhenTheAgencyOrItsFolderIsUnusable)
{
    // One condition that must stop validation before any rule runs, with the single message it
    // must show.
    struct Stop {
        const char* what;
        std::function<void(ProvincialWorld&)> change;
        QString shown;
    };
    const Stop stops[] = {
        {"tenure 4 needs the AI agency", onMain("UPDATE Inf_prop SET TENURE = '4A'"), "Agence introuvable"},
        {"municipality of another agency", onMain("UPDATE Municipa SET AGENCE = '02'"), "Agence introuvable"},
        {"agency without provincial folder", onMain("UPDATE agence SET CHEMIN_MRN = ''"), "Agence introuvable"},
        {"folder without Presc.dbf", [](ProvincialWorld& w) { QFile::remove(w.folder() + "/Presc.dbf"); },
         "Chemin SIGGA erroné!!!"},
        {"agency without official number", onMain("UPDATE agence SET NO_AGENCE = ''"),
         "No. officiel de votre agence introuvable"},
    };
    // A fresh world for each stop, so that one change never leaks into the next case.
    for (const Stop& s : stops) {
        ProvincialWorld world;
        s.change(world);
        Messages::Recorder recorder;
        ValidationTexts texts;
        EXPECT_EQ(world.validatePrescription(&texts), ValidationOutcome::Stopped) << s.what;
        EXPECT_EQ(recorder.shown, QStringList{s.shown}) << s.what;
        // A stopped run must leave both text lists empty, not half filled.
        EXPECT_TRUE(texts.errors.isEmpty() && texts.warnings.isEmpty()) << s.what;
    }

    // A provincial folder without its validation database: the reason is shown, nothing else.
    ProvincialWorld world;
    // Renaming rather than deleting leaves the folder and its dBASE files in place, so only the
    // missing database file can be the reason.
    QFile::rename(world.folder() + "/valid/Sigga_valid.mdb", world.folder() + "/valid/ancienne.mdb");
    Messages::Recorder recorder;
    ValidationTexts texts;
    EXPECT_EQ(world.validatePrescription(&texts), ValidationOutcome::Stopped);
    ASSERT_EQ(recorder.shown.size(), 1);
    // Only containment is checked, since the shown text may also carry the folder path.
    EXPECT_TRUE(recorder.shown[0].contains("Sigga_valid.mdb")) << recorder.shown[0];
}

TEST(PrescriptionValidation, PrescriptionYearTable)
{
    // year 0 marks a number whose year cannot be read.
    struct Year { const char* noPresc; int year; };
    const Year years[] = {{"0104107230001", 2023}, {"0104107970001", 1997}, {"0104107490001", 2049},
                          {"0104107500001", 1950}, {"0104107000001", 2000}, {"01041072A0001", 0},
                          {"0104107", 0}, {"", 0}};
    // Characters 8 and 9 of the number give the year: 00 to 49 map to 2000 to 2049 and 50 to 99 to
    // 1950 to 1999, so 49 gives 2049 and 50 gives 1950; a non-digit, a short number or an empty
    // one give 0.
    for (const Year& y : years) EXPECT_EQ(PrescriptionValidation::prescriptionYear(y.noPresc), y.year) << y.noPresc;
}
