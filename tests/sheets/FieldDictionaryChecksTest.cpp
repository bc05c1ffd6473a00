/*
 * Checks, case by case, the field-dictionary rules that prescription and report validation apply,
 * comparing the exact list of error texts each run yields. For each case expectCases builds a
 * fresh ProvincialWorld and adds one dictionary row tying a program column to a provincial field.
 * It then adds a description row under program code 2011 whose caption 'Densité' starts every
 * expected message, optionally forces the column's kind, writes its value, runs the case's hook
 * and validates. The hook runs after all standard rows, so it can change or extend them; a report
 * table in the dictionary row selects the report run unless the case asks otherwise.
 */
#include <QSqlRecord>
#include <functional>
#include <gtest/gtest.h>

#include "ProvincialWorld.h"
#include "platform/Messages.h"

namespace {

// The exchange files' columns: F_TEXTE text, F_PETIT small integer, F_ENTIER integer, F_REEL real,
// F_DATE date (a kind no rule names, for the yes/no and per-cent tests alone).
struct DictionaryField {
    // Dictionary Table_res value; it also picks the program table through programTable and, when
    // it contains "RAP", the report description table and the report run.
    const char* tableRes;
    // Program column under test: stored as Champ_res and given the value; a name the program
    // record lacks gets no value and is reported missing.
    const char* champRes;
    // Provincial exchange-file field: stored as Champ_sig and as the description row's Nom_champ.
    const char* champSig;
    FieldKind valueKind = FieldKind::Unknown; // Unknown: as the schema says
    // Written with one UPDATE of the whole program table; a default QVariant leaves the column
    // NULL.
    QVariant value;
    // Dictionary Oui_non flag: the value must be a yes or no answer, else M3.
    bool ouiNon = false;
    // Dictionary Pct_on flag: the value may not exceed 100, else M4; exactly 100 passes.
    bool pctOn = false;
};

// One table row: the label streamed when the comparison fails, the field set-up, the expected
// messages and an optional hook run on the world just before validation.
struct Case {
    const char* what;
    DictionaryField field;
    // Expected error texts in order, duplicates included; an empty list means the run must report
    // nothing.
    QStringList errors;
    std::function<void(ProvincialWorld&)> more = {};
    bool prescriptionRun = false; // validate the prescription whatever the dictionary row's table
};

// Expected texts, all starting with the description row's caption: empty, not numeric, not yes/no,
// over 100 per cent.
const QString M1 = "Densité obligatoire est vide";
const QString M2 = "Densité doit contenir une valeur numérique";
const QString M3 = "Densité doit être répondu par OUI ou NON";
// The trailing space belongs to the expected text; EXPECT_EQ compares exactly.
const QString M4 = "Densité doit être inférieur à 100% ";

// A default QVariant, bound as SQL NULL when written.
const QVariant null;
using K = FieldKind;

// Maps a dictionary table name to the program table holding the column, e.g. "INF_PRES" gives
// "Inf_pres"; any other name, "RAP_MEM" included, falls through to "Rap_mem".
QString programTable(const QString& tableRes)
{
    if (tableRes == "INF_PRES") return "Inf_pres";
    if (tableRes == "PRES_MEM") return "Pres_mem";
    if (tableRes == "PRESC_INV") return "Presc_inv";
    if (tableRes == "INF_RAP") return "Inf_rap";
    return "Rap_mem";
}

void expectCases(const std::vector<Case>& cases)
{
    // Every case gets its own ProvincialWorld, so rows and kinds set by one case never reach the
    // next.
    for (const Case& c : cases) {
        ProvincialWorld world;
        const DictionaryField& f = c.field;
        // True for "INF_RAP" and "RAP_MEM"; false for "INF_PRES", "PRES_MEM" and "PRESC_INV".
        const bool report = QString(f.tableRes).contains("RAP");
        // The two flags are bound as booleans and stay false unless the case sets them.
        world.onValidation("INSERT INTO Dict_champ_v (Champ_res, Table_res, Champ_sig, Oui_non, Pct_on) VALUES (?, ?, ?, ?, ?)",
                           {f.champRes, f.tableRes, f.champSig, f.ouiNon, f.pctOn});
        // The description row goes to Rapforet for report rows and Preforet otherwise, matching
        // the run chosen below.
        world.onValidation(QString("INSERT INTO %1 (Code_pr, Nom_champ, Descriptio) VALUES ('2011', ?, 'Densité')")
                               .arg(report ? "Rapforet" : "Preforet"),
                           {f.champSig});
        const QString table = programTable(f.tableRes);
        // The kind is forced before the value is written; Unknown keeps the schema's own kind.
        if (f.valueKind != K::Unknown) world.setKind(table, f.champRes, f.valueKind);
        // Only a column the program record has is written; "PAS_LA" in WhichFieldsAreTested skips
        // this and is then reported missing from Inf_pres.
        if (world.main().record(table).contains(f.champRes))
            world.onMain(QString("UPDATE %1 SET %2 = ?").arg(table, f.champRes), {f.value});
        // Runs last, after the standard rows, so a hook can rewrite them (Code_pr to '5000') or
        // add lines.
        if (c.more) c.more(world);
        ValidationTexts texts;
        Messages::Recorder recorder;
        // A report row normally runs report validation; prescriptionRun forces the prescription
        // run to show such a row is not checked there.
        if (report && !c.prescriptionRun)
            world.validateReport(&texts);
        else
            world.validatePrescription(&texts);
        // Whole lists are compared, so order and count matter: {M2, M2} needs exactly two
        // messages.
        EXPECT_EQ(texts.errors, messages(c.errors)) << c.what;
    }
}

} // namespace

// Provincial kind against program kind on Inf_pres: nulls and empties give M1; "1a2b" in a numeric
// field gives one M2 per letter, two; blanks around " 12 " are tolerated; "12,5" fails a real
// while "12.5" passes; a real held as integer has no rule.
TEST(FieldDictionaryChecks, PrescriptionRecordByProvincialAndProgramKinds)
{
    expectCases({
        {"small integer held as small integer, null", {"INF_PRES", "COUV", "F_PETIT", K::SmallInteger, null}, {M1}},
        {"small integer held as text: one message per stray character",
         {"INF_PRES", "COUV", "F_PETIT", K::WideText, "1a2b"}, {M2, M2}},
        {"integer held as text, blanks around", {"INF_PRES", "COUV", "F_ENTIER", K::WideText, " 12 "}, {}},
        {"integer held as text with decimals: a whole number is asked",
         {"INF_PRES", "COUV", "F_ENTIER", K::WideText, "12.5"}, {"Densité doit être un nombre entier, sans décimales (12.5)"}},
        {"integer held as text with a period and a letter", {"INF_PRES", "COUV", "F_ENTIER", K::WideText, "12.a"}, {M2, M2}},
        {"real held as single-byte text with a comma", {"INF_PRES", "COUV", "F_REEL", K::Text, "12,5"}, {M2}},
        {"real held as single-byte text with a period", {"INF_PRES", "COUV", "F_REEL", K::Text, "12.5"}, {}},
        {"text held as a date, null", {"INF_PRES", "DATE_PRESC", "F_TEXTE", K::Unknown, null}, {M1}},
        {"text held as text, empty", {"INF_PRES", "COUV", "F_TEXTE", K::WideText, ""}, {M1}},
        {"integer held as real, null", {"INF_PRES", "COUV", "F_ENTIER", K::Real, null}, {M1}},
        {"real held as integer: no prescription rule", {"INF_PRES", "COUV", "F_REEL", K::Integer, null}, {}},
    });
}

TEST(FieldDictionaryChecks, YesNoAndPercent)
{
    // F_DATE is a kind no rule names, so only the Oui_non flag set here can raise a message.
    auto yesNo = [](const char* value) { return DictionaryField{"INF_PRES", "COUV", "F_DATE", K::WideText, value, true}; };
    // Same field with Pct_on set instead; the kind chosen decides whether the value is checked as
    // text or as a real.
    auto percent = [](FieldKind kind, QVariant value) { return DictionaryField{"INF_PRES", "COUV", "F_DATE", kind, value, false, true}; };
    // Yes/no accepts the non-empty pieces of "OoNn" ("O", "n", "Oo") and refuses "ON", which is
    // not one. A per-cent real is checked as a real and as its rounded whole number, so 150 fails
    // twice, 100.4 once (rounds to 100), 101.5 twice (rounds to 102); text is checked once, and
    // empty text or null passes.
    expectCases({
        {"O", yesNo("O"), {}},
        {"n", yesNo("n"), {}},
        {"Oo is a piece of OoNn", yesNo("Oo"), {}},
        {"empty", yesNo(""), {M3}},
        {"ON is not", yesNo("ON"), {M3}},
        {"X", yesNo("X"), {M3}},
        {"empty text", percent(K::WideText, ""), {}},
        {"text 150", percent(K::WideText, "150"), {M4}},
        {"text 12.5", percent(K::WideText, "12.5"), {}},
        {"text that is no number", percent(K::WideText, "beaucoup"), {M2}},
        {"real 150: as whole and as real", percent(K::Real, 150.0), {M4, M4}},
        {"real 100.4: as real only", percent(K::Real, 100.4), {M4}},
        {"real 100.5: the whole number is the even 100", percent(K::Real, 100.5), {M4}},
        {"real 101.5: the whole number is 102", percent(K::Real, 101.5), {M4, M4}},
        {"real 100", percent(K::Real, 100.0), {}},
        {"null", percent(K::Real, null), {}},
    });
}

TEST(FieldDictionaryChecks, TextRows)
{
    // Memo rows of Pres_mem and Rap_mem: DESCRIP, MOD_INTERV and JUST_PPMV carry their own message
    // besides the dictionary's; the prescription description adds M1 when null but not when empty,
    // the report description gives only its own, and a null report text passes when the provincial
    // field is numeric.
    expectCases({
        {"prescription description null", {"PRES_MEM", "DESCRIP", "F_TEXTE", K::Unknown, null},
         {"Description de intervention vide", M1}},
        {"prescription description empty", {"PRES_MEM", "DESCRIP", "F_TEXTE", K::Unknown, ""},
         {"Description de intervention vide"}},
        {"intervention text empty", {"PRES_MEM", "MOD_INTERV", "F_TEXTE", K::Unknown, ""},
         {"Texte modalité intervention vide", M1}},
        {"intervention text null, numeric provincial field", {"PRES_MEM", "MOD_INTERV", "F_ENTIER", K::Unknown, null},
         {"Texte modalité intervention vide", M1}},
        {"justification empty", {"PRES_MEM", "JUST_PPMV", "F_REEL", K::Unknown, ""}, {"Texte justification PPMV vide"}},
        {"justification given", {"PRES_MEM", "JUST_PPMV", "F_TEXTE", K::Unknown, "x"}, {}},
        {"another text empty", {"PRES_MEM", "TYPE_MOD", "F_TEXTE", K::Unknown, ""}, {M1}},
        {"report description null: no null test of its own", {"RAP_MEM", "DESCRIP", "F_TEXTE", K::Unknown, null},
         {"Description de intervention vide"}},
        {"report text null", {"RAP_MEM", "AJUST_PPMV", "F_TEXTE", K::Unknown, null}, {M1}},
        {"report text null, numeric provincial field", {"RAP_MEM", "AJUST_PPMV", "F_ENTIER", K::Unknown, null}, {}},
    });
}

TEST(FieldDictionaryChecks, SpeciesRowAndReportRecord)
{
    // Species rows of Presc_inv give one M1 on null whatever the provincial kind; the Inf_rap null
    // text cases give M1 twice, once more than the same case on Inf_pres.
    expectCases({
        {"species integer, null", {"PRESC_INV", "AGE", "F_ENTIER", K::Unknown, null}, {M1}},
        {"species real as text field, null", {"PRESC_INV", "SURFT_HA", "F_TEXTE", K::Unknown, null}, {M1}},
        {"species real held as integer, null", {"PRESC_INV", "AGE", "F_REEL", K::Unknown, null}, {M1}},
        {"species value given", {"PRESC_INV", "SURFT_HA", "F_PETIT", K::Unknown, 12.5}, {}},
        {"report real held as integer, null", {"INF_RAP", "NB_PLANT_T", "F_REEL", K::Integer, null}, {M1}},
        {"report real held as text with a comma", {"INF_RAP", "NB_PLANT_T", "F_REEL", K::WideText, "45,5"}, {M2}},
        {"report text held as a date, null", {"INF_RAP", "DATE_PL", "F_TEXTE", K::Unknown, null}, {M1, M1}},
        {"report text held as text, null", {"INF_RAP", "NB_PLANT_T", "F_TEXTE", K::WideText, null}, {M1, M1}},
    });
}

TEST(FieldDictionaryChecks, WhichFieldsAreTested)
{
    // An empty text density on Inf_pres: alone it yields one M1, the baseline the hooks below
    // change.
    const DictionaryField emptyDensity{"INF_PRES", "COUV", "F_TEXTE", K::WideText, ""};
    expectCases({
        {"required by no line's activity",
         emptyDensity, {},
         [](ProvincialWorld& w) { w.onValidation("UPDATE Preforet SET Code_pr = '5000'"); }},
        {"required by two lines: reported twice", emptyDensity, {M1, M1},
         [](ProvincialWorld& w) {
             // A second Banque_t line for this prescription, envelope AR-01, makes the density
             // required once more.
             w.onMain("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, CLASSE_T, ENV_BUDGET) VALUES (?, '2', '101', '1', 'AR-01')",
                      {w.noPresc()});
         }},
        {"a line of programme XX: nothing tested", emptyDensity, {},
         [](ProvincialWorld& w) {
             // With this envelope the expected list is empty, so even the first line's M1
             // disappears.
             w.onMain("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, CLASSE_T, ENV_BUDGET) VALUES (?, '2', '101', '1', 'XX-01')",
                      {w.noPresc()});
         }},
        {"a dictionary row of the report's table", {"INF_RAP", "COUV", "F_TEXTE", K::WideText, ""}, {},
         [](ProvincialWorld& w) { w.onValidation("INSERT INTO Preforet SELECT * FROM Rapforet"); }, true},
        {"provincial field missing from the exchange file: said, not fatal", {"INF_PRES", "COUV", "F_ABSENT", K::WideText, ""},
         {"Le champ F_ABSENT est introuvable dans foretpre.dbf."}},
        {"program field missing from the record", {"INF_PRES", "PAS_LA", "F_TEXTE", K::WideText, ""},
         {"Le champ PAS_LA est introuvable dans Inf_pres."}},
    });
}
