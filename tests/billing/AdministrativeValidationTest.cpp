// The administrative validation of a loaded invoice or dispatch on the provincial test world: one
// change per case, the exact messages with their record numbers.
#include <QFile>
#include <gtest/gtest.h>

#include "TransferWorld.h"
#include "platform/Messages.h"

namespace {

// Either statement list may be null, in which case that database is left as the world builds it.
struct Change {
    const char* main = nullptr;        // statements on the main database
    const char* validation = nullptr;  // statements on the validation database
};

// validate returns each message as "record|message". Every case here changes the world's single
// line, so each expected message gets record number 1.
QStringList rows(const QStringList& messages)
{
    QStringList out;
    for (const QString& m : messages) out << "1|" + m;
    return out;
}

} // namespace

TEST(AdministrativeValidation, CleanInvoiceAndDispatchPass)
{
    TransferWorld w;
    bool allowed = false;
    // An empty list with allowed set true means both a clean invoice and a clean dispatch may be
    // transferred.
    EXPECT_EQ(w.validate(w.invoice(), &allowed), QStringList());
    EXPECT_TRUE(allowed);
    const TransferSelection d = w.dispatch();
    // The world's dispatch holds exactly one line, so the empty result below covers a real line
    // rather than an empty selection.
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(w.validate(d, &allowed), QStringList());
    EXPECT_TRUE(allowed);
}

TEST(AdministrativeValidation, EachCheckGivesItsMessage)
{
    struct Case {
        Change change;
        QStringList expected;
    };
    // Each case makes one change to the world and lists its messages in the order validate gives
    // them, and the order matters here. An empty list means the change must pass. On plant counts,
    // 2500 plants on an area of 2.5 balance, and so do 1250 on 1.25, while 2400 and 2500.5 on 2.5
    // do not.
    const Case cases[] = {
        {{nullptr, "DELETE FROM Prod"}, {"Le no. de producteur P100 est introuvable"}},
        {{"UPDATE agence SET REGION_ADM = '02'"}, {"Région administrative incorrecte"}},
        {{nullptr, "DELETE FROM Region"}, {"Région administrative invalide"}},
        {{"UPDATE Inf_prop SET UNITE_A = '042'"}, {"Unité aménagement incorrecte"}},
        {{"UPDATE Inf_prop SET UNITE_A = NULL"}, {}}, // the cadastral unit's own
        {{nullptr, "DELETE FROM Uniam"}, {"Unité aménagement invalide"}},
        {{"UPDATE agence SET CONS_FOR = '08'"}, {"No. de conseiller incorrect"}},
        {{nullptr, "DELETE FROM Conseil"}, {"No. de conseiller invalide"}},
        {{"UPDATE Banque_f SET ENV_BUDGET = 'ZZZ'"},
         {"Correspondance programme-env.budg. introuvable", "Le code de travail 2011 est inexistant dans Taux.dbf"}},
        {{nullptr, "DELETE FROM Prog"}, {"Programme invalide"}},
        {{"UPDATE Inf_rap SET DATE_EXC = NULL"}, {"Rapport d'exécution sans date"}},
        {{"UPDATE Banque_f SET CLASSE_T = NULL"}, {"Classe de terrain vide"}},
        {{"UPDATE Banque_f SET CLASSE_T = '3'"}, {"Classe de terrain invalide"}},
        {{"UPDATE Banque_f SET CLASSE_T = 'A'"}, {"Classe de terrain invalide"}}, // not a number: not found
        {{"UPDATE Banque_f SET CLASSE_T = '2'"}, {"Classe de terrain incompatible avec un 2011"}},
        {{nullptr, "UPDATE Taux SET Annee = 2024"}, {"Le code de travail 2011 est inexistant dans Taux.dbf"}},
        {{"UPDATE Banque_f SET TAUX_EXEC = 100.6"}, {"Le taux exécution est incorrect "}},
        {{"UPDATE Banque_f SET TAUX_TECH = 20.26"}, {"Le taux technique est incorrect "}},
        {{"UPDATE Banque_f SET TAUX_EXEC = 0, TAUX_TECH = 0"}, {}},
        {{nullptr, "DELETE FROM Activite WHERE Code_pr = '2011'"},
         {"Le code de travail 2011 est inexistant", "Le code de travail 2011 est invalide"}},
        {{"UPDATE Inf_rap SET QUAL_PL = '0', EFF_TRAIT = NULL"}, {"Qualité du travail ou du reboisement obligatoire"}},
        {{"UPDATE Inf_rap SET QUAL_PL = '0'"}, {}},
        {{"UPDATE Inf_rap SET SUP_REB = '0'"}, {"Superficie reboisée doit être différente de zéro"}},
        {{"UPDATE Inf_pres SET OBJR = '7'"}, {"Objectif de reboisement non valide"}},
        {{"UPDATE Inf_pres SET OBJR = NULL"}, {"Objectif de reboisement non valide"}},
        {{"UPDATE Inf_rap SET CODE_PRE = NULL"}, {"Le champ obligatoire Code_pre(KYOTO) est vide"}},
        {{"UPDATE Inf_rap SET CODE_PRE = 'ZZZZ'"}, {"Code de préparation de terrain KYOTO invalide "}},
        {{"UPDATE Inf_rap SET CODE_PRE = 'AUCU'"}, {}},
        {{"UPDATE Inf_rap SET CODE_PRE = '5000'"}, {"Type activité pour préparation de terrain KYOTO invalide "}},
        {{"UPDATE Inf_rap SET AN_PREP = '0'"}, {"Annee de la préparation de terrain KYOTO obligatoire "}},
        {{"UPDATE Inf_rap SET AN_PREP = NULL"}, {"Le champ obligatoire An_prep(KYOTO) est vide"}},
        {{"UPDATE Banque_f SET TEX_BEN_T = NULL"}, {"Le champ obligatoire Beneficiaire de la technique est vide"}},
        {{"UPDATE Banque_f SET TEX_BEN_E = NULL"}, {"Le champ obligatoire Beneficiaire de l'exécution est vide"}},
        {{"UPDATE Banque_f SET TEX_TEG = NULL"}, {"Le champ obligatoire TEX_TEG est vide"}},
        {{"UPDATE Inf_rap SET TYPE_TERR = NULL, REG_KYO = NULL; UPDATE Inf_prop SET FEUILLET = NULL"},
         {"Le champ obligatoire Type_terr(KYOTO) est vide", "Le champ obligatoire Reg_kyo(KYOTO) est vide",
          "Le champ obligatoire Feuillet(KYOTO) est vide"}},
        {{"UPDATE Inf_pres SET PLOT1 = NULL"}, {"La prescription doit avoir au moins un lot!!!"}},
        {{"UPDATE Banque_t SET CLASSE_T = NULL"}, {"Classe de terrain prescrit vide"}},
        {{"UPDATE Banque_t SET CLASSE_T = '4'"}, {"Classe de terrain prescrit invalide"}},
        {{"UPDATE Banque_t SET CLASSE_T = '2'"}, {"Classe de terrain prescrit incompatible avec un 2011"}},
        {{"UPDATE Demande SET TYPE_PLANT = 'XX' WHERE NO_RAP = ''"}, {"Type de plant <> RC/RN/RS/NS/NT/"}},
        {{"UPDATE Demande SET TYPE_PLANT = NULL, ESSENCE = NULL WHERE NO_RAP = ''"}, {}}, // no species: not a request
        {{"UPDATE Demande SET CODE_STOCK = 'S9' WHERE NO_RAP = '1'"}, {"No. de code de stock inexistant"}},
        {{"UPDATE Demande SET ESSENCE = 'ZZZ' WHERE NO_RAP = '1'"}, {"Essence ZZZ invalide", "Essence incorrecte"}},
        {{"UPDATE Demande SET CODE_STOCK = 'S2' WHERE NO_RAP = '1'"}, {"Essence incorrecte", "Type de plant incorrect"}},
        {{"UPDATE Demande SET TYPE_PLANT = 'XX' WHERE NO_RAP = '1'"},
         {"Type de plant <> RC/RN/RS/NS/NT/", "Type de plant incorrect"}},
        {{"UPDATE Demande SET CODE_ACT = ' ' WHERE NO_RAP = '1'"},
         {"Code de travail inexistant dans le reboisement", "Le code de travail   est invalide",
          "Le nombre de plant pour le   ne balance pas"}},
        {{"UPDATE Demande SET DENSITE = 0 WHERE NO_RAP = '1'"}, {"Densite des plants doit être différent de zéro"}},
        {{"UPDATE Demande SET DENSITE = 2.5 WHERE NO_RAP = '1'"}, {"Densite des plants doit être différent de zéro"}},
        {{"UPDATE Demande SET CODE_ACT = '4000' WHERE NO_RAP = '1'"},
         {"Le code de travail 4000 est invalide pour le reboisement", "Le nombre de plant pour le 4000 ne balance pas"}},
        {{"UPDATE Demande SET QUANTITE_E = 2400 WHERE NO_RAP = '1'"}, {"Le nombre de plant pour le 2011 ne balance pas"}},
        // No plant reported at all: the line's own activity is named.
        {{"DELETE FROM Demande WHERE NO_RAP = '1'"}, {"Le nombre de plant pour le 2011 ne balance pas"}},
        {{"UPDATE Demande SET QUANTITE_E = 2500.5 WHERE NO_RAP = '1'"}, {"Le nombre de plant pour le 2011 ne balance pas"}},
        {{"UPDATE Banque_f SET SUPERFICIE = 1.25; UPDATE Demande SET QUANTITE_E = 1250 WHERE NO_RAP = '1'"}, {}},
    };
    // Each case gets a fresh world, so only its own change can raise messages.
    for (const Case& c : cases) {
        TransferWorld w;
        if (c.change.main) w.onMain(c.change.main);
        if (c.change.validation) w.onValidation(c.change.validation);
        // allowed starts true, so any case with messages proves that validate sets it to false.
        bool allowed = true;
        const QStringList got = w.validate(w.invoice(), &allowed);
        EXPECT_EQ(got, rows(c.expected)) << (c.change.main ? c.change.main : c.change.validation);
        // The transfer is allowed exactly when no message was given.
        EXPECT_EQ(allowed, c.expected.isEmpty());
    }
}

TEST(AdministrativeValidation, DispatchSkipsInvoiceChecksAndCriteriaAddTheirs)
{
    TransferWorld w;
    // These four changes each raise an invoice check: date, quality, KYOTO preparation code and
    // stock code. The dispatch must ignore all of them, while the invoice gives four messages.
    w.onMain("UPDATE Inf_rap SET DATE_EXC = NULL, QUAL_PL = '0', EFF_TRAIT = NULL, CODE_PRE = NULL; "
             "UPDATE Demande SET CODE_STOCK = 'S9' WHERE NO_RAP = '1'");
    EXPECT_EQ(w.validate(w.dispatch()), QStringList());
    EXPECT_EQ(w.validate(w.invoice()).size(), 4);

    TransferWorld c;
    c.onMain("UPDATE Inf_prop SET REG_ECOL = 'zz'; UPDATE Inf_rap SET EXECUTANT = 'p'");
    // The world's default criteria skip both checks, so these invalid values pass until the flags
    // are cleared below.
    EXPECT_EQ(c.validate(c.invoice()), QStringList()); // both ticked: neither checked
    c.criteria.skipEcoRegions = false;
    c.criteria.skipExecutants = false;
    EXPECT_EQ(c.validate(c.invoice()), rows({"Sous région écologique invalide", "Executant invalide"}));
    c.onMain("UPDATE Inf_prop SET REG_ECOL = '2A'; UPDATE Inf_rap SET EXECUTANT = 'Coopérative'");
    EXPECT_EQ(c.validate(c.invoice()), QStringList()); // located without regard to case
    // An executant left empty is not one of P, C, E, A.
    for (const char* empty : {"UPDATE Inf_rap SET EXECUTANT = NULL", "UPDATE Inf_rap SET EXECUTANT = ''"}) {
        // The same world c is reused, so NULL and then empty text are each set over the values
        // left by the earlier changes.
        c.onMain(empty);
        EXPECT_EQ(c.validate(c.invoice()), rows({"Executant invalide"})) << empty;
    }
}

TEST(AdministrativeValidation, LotTextsAreLookedUpAsReformedOrCadastralLots)
{
    // A lot that is not found brings all four messages; %1 takes the lot text as given.
    const QStringList missing = {"Le lot %1 est inexistant", "La ville no. 12345 est erronée",
                                 "La date de la prescription est supérieure à la date de fin du lot",
                                 "La date de la prescription est supérieure à la date du PAF"};
    // Only the first message holds %1; the other three are copied unchanged.
    auto missingRows = [&](const QString& lot) {
        QStringList out;
        for (const QString& m : missing) out << (m.contains("%1") ? m.arg(lot) : m);
        return out;
    };
    struct Case {
        QStringList plots;
        QStringList expected;
    };
    const Case cases[] = {
        {{"1234567"}, {}},
        {{"12345678"}, missingRows("12345678")},              // eight digits: by number alone
        {{"V1234567"}, {}},                                    // a V: a cadastral lot, found by canton and rang
        {{"14        B"}, {}},                                 // lot 14, part B
        {{"12        B"}, missingRows("12        B")},         // lot 12 has no part B
        {{"L'Heureux"}, missingRows("L'Heureux")},
        {{"   "}, {"La prescription doit avoir au moins un lot!!!"}},
        {{"1234567", "7654321"},
         {"Le lot 7654321 n appartient pas à ce propriétaire", "La ville no. 12345 est erronée",
          "La parcelle touche deux municipalités !!!"}},
        {{"1234567", "99999999"}, missingRows("99999999") << "La parcelle touche deux municipalités !!!"},
    };
    for (const Case& c : cases) {
        TransferWorld w;
        // Adds a cadastral lot V1234567 to the validation data, so that the "V" case has a lot to
        // be found by canton and rang.
        w.onValidation("INSERT INTO lot (Canton, Rang, Lot, Statut, Ville, debut_enr, Fin_enr, Date_exp) "
                       "VALUES ('1234', '03', 'V1234567', 'P100', '12345', '2000-01-01', '2030-12-31', '2030-12-31')");
        // All five plots are written for every case; those past the end of the list get the empty
        // text that value(i) returns, so no lot from the world remains.
        for (int i = 0; i < 5; ++i)
            w.onMain(QString("UPDATE Inf_pres SET PLOT%1 = ?").arg(i + 1), {c.plots.value(i)});
        EXPECT_EQ(w.validate(w.invoice()), rows(c.expected)) << c.plots.join(",").toStdString();
    }
}

// A second line copied from the first, with area 0, so that the prescription's lot check shows it
// is repeated once per line.
TEST(AdministrativeValidation, PrescriptionChecksRepeatForEveryLine)
{
    TransferWorld w;
    w.onMain("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_ACT, CODE_INT, ENV_BUDGET, ETAT, NO_FACT, CLASSE_T, "
             "TEX_BEN_T, TEX_BEN_E, TEX_TEG, TAUX_EXEC, TAUX_TECH, SUPERFICIE) "
             "SELECT NO_PRESC, NO_RAP, '2', CODE_ACT, CODE_INT, ENV_BUDGET, ETAT, NO_FACT, CLASSE_T, TEX_BEN_T, "
             "TEX_BEN_E, TEX_TEG, TAUX_EXEC, TAUX_TECH, 0 FROM Banque_f");
    w.onMain("UPDATE Inf_pres SET PLOT1 = NULL");
    // Exactly two messages, one for each line with its own record number; the zero-area line
    // raises nothing else here.
    EXPECT_EQ(w.validate(w.invoice()),
              QStringList({"1|La prescription doit avoir au moins un lot!!!", "2|La prescription doit avoir au moins un lot!!!"}));
}

// In these cases the agency itself is wrong, so validation stops before any line is checked.
TEST(AdministrativeValidation, AgencyProblemsStopWithTheirMessage)
{
    struct Case {
        const char* change;
        bool removePresc;
        const char* message;
    };
    const Case cases[] = {
        {"UPDATE agence SET CHEMIN_MRN = ''", false, "Agence introuvable"},
        {"UPDATE agence SET PROGRAMME = 'AI'", false, "Agence introuvable"},
        {nullptr, true, "Chemin SIGGA erroné!!!"},
        {"UPDATE agence SET NO_AGENCE = ''", false, "No. officiel de votre agence introuvable"},
    };
    for (const Case& c : cases) {
        TransferWorld w;
        if (c.change) w.onMain(c.change);
        // A missing Presc.DBF in the world's folder is reported as a wrong SIGGA path.
        if (c.removePresc) QFile::remove(w.folder() + "/Presc.DBF");
        // recorder.shown collects the messages shown during the run; exactly one is expected here.
        Messages::Recorder recorder;
        AdministrativeValidation validation(w.context);
        const auto result = validation.run(w.invoice(), w.criteria);
        EXPECT_TRUE(result.stopped);
        EXPECT_FALSE(result.transferAllowed());
        // A stop leaves no line rejection, so the single agency message is the only report.
        EXPECT_TRUE(result.rejections.isEmpty());
        EXPECT_EQ(recorder.shown, QStringList{c.message});
    }
}

// A programme year that is none is named before any line is read: with it every line was
// rejected as an unknown works code.
TEST(AdministrativeValidation, ProgrammeYearThatIsNoYearIsNamed)
{
    // The message quotes the text trimmed. "2026 " is trimmed to a year and accepted, while "26"
    // and the empty text are refused.
    for (const auto& [year, isYear] : {std::pair<const char*, bool>{"20x6", false}, {"", false}, {"26", false},
                                       {"2026 ", true}}) {
        TransferWorld w;
        w.criteria.programmeYear = year;
        Messages::Recorder recorder;
        AdministrativeValidation validation(w.context);
        const auto result = validation.run(w.invoice(), w.criteria);
        if (isYear) {
            EXPECT_FALSE(result.stopped) << year;
            EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join(" | ").toStdString();
            continue;
        }
        EXPECT_TRUE(result.stopped) << year;
        EXPECT_TRUE(result.rejections.isEmpty()) << year;
        ASSERT_EQ(recorder.shown.size(), 1) << year;
        // The year text is trimmed before comparing, so the case with a trailing space would quote
        // its trimmed form.
        EXPECT_TRUE(recorder.shown[0].startsWith(QString("« %1 » n'est pas une année").arg(QString(year).trimmed())))
            << recorder.shown[0].toStdString();
    }
}

TEST(AdministrativeValidation, NothingAdministrativeLoadedIsToldInFrench)
{
    TransferWorld w;
    Messages::Recorder recorder;
    AdministrativeValidation validation(w.context);
    // An empty selection stops with a message asking for a choice to be made first.
    EXPECT_TRUE(validation.run(TransferSelection(), w.criteria).stopped);
    // A dispatch loaded for the forestry destination has one entry in second. It is stopped with a
    // message pointing to another destination.
    const TransferSelection forest =
        TransferLoading::dispatch(w.main(), TransferWorld::DispatchNo, TransferSelection::Destination::Forestier);
    EXPECT_EQ(forest.second.size(), 1);
    EXPECT_TRUE(validation.run(forest, w.criteria).stopped);
    ASSERT_EQ(recorder.shown.size(), 2);
    EXPECT_TRUE(recorder.shown[0].startsWith("Choisissez d'abord"));
    EXPECT_TRUE(recorder.shown[1].contains("autre destination"));
}

TEST(AdministrativeValidation, WarningsAloneAllowTheTransfer)
{
    // Warnings, whose message starts with "Avertissement", do not block the transfer; one ordinary
    // rejection, here the third, does.
    AdministrativeValidationResult r;
    r.stopped = false;
    EXPECT_TRUE(r.transferAllowed());
    r.rejections = {{1, "p", "Avertissement - lot", "n"}, {2, "p", "Avertissement", "n"}};
    EXPECT_TRUE(r.transferAllowed());
    r.rejections.append({3, "p", "Classe de terrain vide", "n"});
    EXPECT_FALSE(r.transferAllowed());
}

TEST(AdministrativeValidation, LotReformeAcceptsItsThirtySevenCharacters)
{
    struct Case {
        const char* lot;
        bool reforme;
        bool reformedLot;
    };
    // From the table: LotReforme accepts the empty text, digits, letters other than V, "-" and
    // ".", and trailing spaces. It refuses V in either case, inner or leading spaces, and é.
    // isReformedLot holds only for eight characters once outer spaces are set aside, and not for a
    // V lot: " 1234567" and "12345678  " qualify, while "123456" and "1234567890" do not.
    const Case cases[] = {
        {"", true, false},          {"12345678", true, true},   {"AB-12.3Z", true, true},
        {"V1234567", false, false}, {"v1234567", false, false}, {"1 2 3 4 5", false, false},
        {"123456", true, false},    {"1234567890", true, false}, {" 1234567", false, true},
        {"12345678  ", true, true}, {"1234é678", false, false},
    };
    for (const Case& c : cases) {
        // The lot text is streamed with each check so that a failure names the lot.
        EXPECT_EQ(AdministrativeValidation::LotReforme(c.lot), c.reforme) << c.lot;
        EXPECT_EQ(AdministrativeValidation::isReformedLot(c.lot), c.reformedLot) << c.lot;
    }
}
