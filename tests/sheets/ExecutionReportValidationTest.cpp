/*
 * Runs the provincial report validation against a prepared world. Each case changes the world's
 * data, then lists the messages and the warnings it expects; the unchanged world passes with
 * neither. The cases cover dates, beneficiaries and rates, reforestation and its plant balance,
 * and numeric fields. Separate tests check that warnings do not build up across runs, and which
 * missing resources stop validation before its checks.
 */
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "ValidationCases.h"
#include "platform/Messages.h"

namespace {

using Case = ValidationCase;

// Every case is validated through ProvincialWorld::validateReport.
void expectCases(const std::vector<Case>& cases) { expectValidationCases(cases, &ProvincialWorld::validateReport); }

// A second works line like the first one.
void copyLine(ProvincialWorld& w)
{
    // Each existing row is copied under NO_LIGNE '2'. Run once on a world with a single line, it
    // makes the second line.
    w.onMain("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, ENV_BUDGET, TEX_BEN_T, TEX_BEN_E, TEX_TEG, "
             "TAUX_EXEC, TAUX_TECH, SUPERFICIE) SELECT NO_PRESC, NO_RAP, '2', CODE_ACT, ENV_BUDGET, TEX_BEN_T, "
             "TEX_BEN_E, TEX_TEG, TAUX_EXEC, TAUX_TECH, SUPERFICIE FROM Banque_f");
}

// Expected whenever a case upsets the count of plants against the area.
const QString noBalance = "Le nombre de plant pour le 2011 ne balance pas";

} // namespace

TEST(ExecutionReportValidation, ReportThatFollowsEveryRulePasses)
{
    // 100.504 and 20.2549 pass while 100.51 fails below, so rates are compared only to the cent.
    // Requests of activity 7600 are left out of the balance.
    expectCases({{"unchanged", [](ProvincialWorld&) {}, {}, {}},
                 {"rates equal to the cent", onMain("UPDATE Banque_f SET TAUX_EXEC = 100.504, TAUX_TECH = 20.2549"), {}, {}},
                 {"rates of 0 are not compared", onMain("UPDATE Banque_f SET TAUX_EXEC = 0, TAUX_TECH = 0"), {}, {}},
                 {"quality given by the efficiency alone", onMain("UPDATE Inf_rap SET QUAL_PL = ''"), {}, {}},
                 {"no site preparation", onMain("UPDATE Inf_rap SET CODE_PRE = 'AUCU'"), {}, {}},
                 {"line of area 0 expects no plants", onMain("UPDATE Banque_f SET SUPERFICIE = 0"), {}, {}},
                 {"requests of another activity do not count",
                  onMain("INSERT INTO Demande (NO_PRESC, NO_RAP, CODE_STOCK, ESSENCE, TYPE_PLANT, CODE_ACT, DENSITE, "
                         "QUANTITE_E) VALUES (?, '1', 'S2', 'SAB', 'RN', '7600', 1000, 300)",
                         {ProvincialWorld::NoPresc}),
                  {}, {}}});
}

TEST(ExecutionReportValidation, DatesBeneficiariesAndRates)
{
    // A blank ' ', an empty string and NULL all count as an empty beneficiary. Trailing and
    // leading spaces are part of the expected texts. A line of programme XX gets only the
    // beneficiary check.
    expectCases({
        {"no report date", onMain("UPDATE Inf_rap SET DATE_EXC = NULL"), {"Date du rapport obligatoire"}, {}},
        {"no treatment date: the report date's year gives the rates", onMain("UPDATE Inf_rap SET DATE_TRAIT = NULL"),
         {"Vous devez saisir une date de réalisation des traitements "}, {}},
        {"beneficiaries and rate type empty",
         onMain("UPDATE Banque_f SET TEX_BEN_T = ' ', TEX_BEN_E = '', TEX_TEG = NULL"),
         {" Bénéficiaire de la technique est vide", " Bénéficiaire de l'exécution est vide", " Champ TEX_TEG est vide"}, {}},
        {"works done in a year without rates", onMain("UPDATE Inf_rap SET DATE_TRAIT = '2022-09-15'"), {},
         {W("Le code de travail 2011 est inexistant dans Taux.dbf")}},
        {"execution rate off by a cent", onMain("UPDATE Banque_f SET TAUX_EXEC = 100.51"),
         {"Le taux exécution est incorrect "}, {}},
        {"technical rate differs", onMain("UPDATE Banque_f SET TAUX_TECH = 20"), {"Le taux technique est incorrect "}, {}},
        {"envelope without programme: reported, no rate read", onMain("UPDATE Banque_f SET ENV_BUDGET = 'NOPE'"),
         {"Correspondance programme-env.budg. introuvable"}, {}},
        {"activity unknown: none of the activity's rules", onMain("UPDATE Banque_f SET CODE_ACT = '9999'"), {},
         {W("Le code de travail 9999 est inexistant dans Taux.dbf"),
          W("Le code de travail 9999 est inexistant dans la table ACTIVITE du Sigga")}},
        {"quality required and missing", onMain("UPDATE Inf_rap SET QUAL_PL = '0', EFF_TRAIT = ''"),
         {"Qualité du travail ou du reboisement obligatoire"}, {}},
        {"a line of programme XX skips the provincial checks but not the beneficiaries",
         onMain("UPDATE Banque_f SET ENV_BUDGET = 'XX-01', TEX_BEN_T = '', TAUX_EXEC = 1; "
                "UPDATE Inf_rap SET SUP_REB = '0', OCC_AND = 'a'"),
         {" Bénéficiaire de la technique est vide"}, {}},
    });
}

TEST(ExecutionReportValidation, ReforestationAndItsPlantBalance)
{
    // An area of 0 and an empty area give the same message. An unknown stock shows one message and
    // skips the stock's other tests. A blank works code appears as-is in its warning text. Works
    // code 7600 skips the balance but not the area check.
    expectCases({
        {"planted area 0", onMain("UPDATE Inf_rap SET SUP_REB = '0'"), {"Superficie reboisée doit être différente de zéro"}, {}},
        {"planted area empty", onMain("UPDATE Inf_rap SET SUP_REB = ''"), {"Superficie reboisée doit être différente de zéro"}, {}},
        {"no site preparation code", onMain("UPDATE Inf_rap SET CODE_PRE = ''"),
         {" Le champ obligatoire Code_pre(KYOTO) est vide"}, {}},
        {"site preparation code unknown", onMain("UPDATE Inf_rap SET CODE_PRE = '8888'"),
         {" Code de préparation de terrain KYOTO invalide "}, {}},
        {"site preparation code not a preparation", onMain("UPDATE Inf_rap SET CODE_PRE = '5000'"),
         {" Type activité pour préparation de terrain KYOTO invalide "}, {}},
        {"site preparation without its year", onMain("UPDATE Inf_rap SET AN_PREP = '0'"),
         {" Annee de la préparation de terrain KYOTO obligatoire "}, {}},
        {"no preparation, empty fields",
         onMain("UPDATE Inf_rap SET CODE_PRE = 'AUCU', AN_PREP = '', TYPE_TERR = '', REG_KYO = NULL, FEUILLET = ' '"),
         {" Le champ obligatoire An_prep(KYOTO) est vide", " Le champ obligatoire Type_terr(KYOTO) est vide",
          " Le champ obligatoire Reg_kyo(KYOTO) est vide", " Le champ obligatoire Feuillet(KYOTO) est vide"},
         {}},
        {"stock unknown: the stock's tests are skipped", onMain("UPDATE Demande SET CODE_STOCK = 'S9', ESSENCE = 'X'"),
         {"No. de code de stock inexistant"}, {}},
        {"species unknown and not the stock's", onMain("UPDATE Demande SET ESSENCE = ? WHERE NO_RAP = '1'", {"D'X"}),
         {"Essence D'X invalide", "Essence incorrecte"}, {}},
        {"plant type of the list but not the stock's", onMain("UPDATE Demande SET TYPE_PLANT = 'RN' WHERE NO_RAP = '1'"),
         {"Type de plant incorrect"}, {}},
        {"empty plant type", onMain("UPDATE Demande SET TYPE_PLANT = '' WHERE NO_RAP = '1'"),
         {"Type de plant <> RC/RN/RS/NS/NT/", "Type de plant incorrect"}, {}},
        {"request without works code", onMain("UPDATE Demande SET CODE_ACT = ' ' WHERE NO_RAP = '1'"),
         {"Code de travail inexistant dans le reboisement",
          "Avertissement - Le code de travail   est inexsitant dans la table ACTIVITE du Sigga", noBalance},
         {}},
        {"density 0", onMain("UPDATE Demande SET DENSITE = 0 WHERE NO_RAP = '1'"),
         {"Densite des plants doit être différent de zéro"}, {}},
        {"request of an activity without type",
         onMain("UPDATE Demande SET CODE_ACT = '4000' WHERE NO_RAP = '1'"),
         {"Avertissement - Le code de travail 4000 est invalide pour le reboisement", noBalance}, {}},
        {"plants short of the area", onMain("UPDATE Demande SET QUANTITE_E = 2400 WHERE NO_RAP = '1'"), {noBalance}, {}},
        {"works code 7600: no balance, the other checks run",
         onMain("UPDATE Banque_f SET CODE_ACT = '7600', TAUX_EXEC = 0, TAUX_TECH = 0; UPDATE Inf_rap SET SUP_REB = '0'"),
         {"Superficie reboisée doit être différente de zéro"}, {}},
        {"two reforestation lines repeat the area and request checks",
         [](ProvincialWorld& w) {
             // The line is copied before the changes, so both lines see them, and each line
             // repeats the two messages.
             copyLine(w);
             w.onMain("UPDATE Inf_rap SET SUP_REB = '0'");
             w.onMain("UPDATE Demande SET DENSITE = 0 WHERE NO_RAP = '1'");
         },
         {"Superficie reboisée doit être différente de zéro", "Densite des plants doit être différent de zéro",
          "Superficie reboisée doit être différente de zéro", "Densite des plants doit être différent de zéro"},
         {}},
    });
}

TEST(ExecutionReportValidation, NumericReportFields)
{
    // '1,5' and 'beaucoup' are refused while '12.5' passes, so only a dot is taken as the decimal
    // mark.
    expectCases({
        {"comma and letters", onMain("UPDATE Inf_rap SET OCC_AND = '1,5', VOL_ABAND = 'beaucoup', DIAM_C = '12.5'"),
         {"Andain invalide", "Volume marchand abandonné invalide"}, {}},
        {"two fields share a message", onMain("UPDATE Inf_rap SET NBR_T_E_F = 'x', P_TIG_E_F = 'y'"),
         {"Tiges éclaircies ou dégagées Feuillus invalide", "Tiges éclaircies ou dégagées Feuillus invalide"}, {}},
    });
}

TEST(ExecutionReportValidation, WarningsBelongToOneReport)
{
    ProvincialWorld world;
    // The same world is validated twice; the second run's warnings must equal the first run's.
    world.onMain("UPDATE Inf_rap SET DATE_TRAIT = '2022-09-15'");
    ValidationTexts first, second;
    world.validateReport(&first);
    world.validateReport(&second);
    EXPECT_EQ(second.warnings, messages({W("Le code de travail 2011 est inexistant dans Taux.dbf")}));
    EXPECT_EQ(first.warnings, second.warnings);
}

TEST(ExecutionReportValidation, StopsWithoutAgencyOrProvincialFolderOnly)
{
    struct Stop {
        const char* what;
        std::function<void(ProvincialWorld&)> change;
        QStringList shown;
    };
    const Stop stops[] = {
        {"no agency for the tenure", onMain("UPDATE Inf_prop SET TENURE = '4'"), {"Agence introuvable"}},
        {"folder without Presc.dbf", [](ProvincialWorld& w) { QFile::remove(w.folder() + "/Presc.dbf"); },
         {"Chemin SIGGA erroné!!!"}},
        {"the official number is not required", onMain("UPDATE agence SET NO_AGENCE = NULL"), {}},
    };
    // Each stop runs on a fresh world, so one change never carries into the next. A case with no
    // shown message must be Valid; a shown message means Stopped.
    for (const Stop& s : stops) {
        ProvincialWorld world;
        s.change(world);
        Messages::Recorder recorder;
        ValidationTexts texts;
        EXPECT_EQ(world.validateReport(&texts), s.shown.isEmpty() ? ValidationOutcome::Valid : ValidationOutcome::Stopped)
            << s.what;
        EXPECT_EQ(recorder.shown, s.shown) << s.what;
    }
}
