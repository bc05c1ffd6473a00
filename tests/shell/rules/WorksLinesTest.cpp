// Works lines: defaults, rates by rate type, subtotal, state and the lock on invoiced lines.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "TestSupport.h"
#include "shell/Global_v.h"

using TestSupport::SqliteDb;

namespace {
// The same number as in the reference tests. The lines inserted and the datasets opened both use
// it.
const QString kPresc = "0103207240015";
} // namespace

// The line is stored as type G with rates 5 and 6, and each case changes its envelope and type. It
// then compares the rates read while editing with those stored after the post. The catalogue rates
// come from the fixture's Taux row 57/AR: 120, and 800, the value held in its TAUX_SUBV.
TEST(PlannedLines, StoredRatesFollowTheRateType)
{
    struct Case {
        const char* type;
        const char* envelope;
        QVariant tech, exec;          // stored after the save
        QVariant techR, execR;        // catalogue rates shown for the line
    };
    // A null QVariant. Same counts it equal only to null, so the last two cases require the
    // catalogue rates to be empty.
    const QVariant none;
    const Case cases[] = {
        {"T", "ar", 120.0, 0.0, 120.0, 0.0},  // envelope compared without regard to case
        {"E", "AR", 0.0, 800.0, 0.0, 800.0},
        {"G", "AR", 120.0, 800.0, 120.0, 800.0},
        {"X", "AR", 5.0, 6.0, none, none},     // another rate type keeps the stored rates
        {"G", "ZZ", 5.0, 6.0, none, none},     // no rate row: the stored rates are not blanked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.envelope);
        // A new SQLite database and fixture per case, so each case starts from the stored G line
        // with rates 5 and 6.
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        f.addPrescription(kPresc);
        f.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, ENV_BUDGET, TEX_TEG, TAUX_TECH, TAUX_EXEC) "
               "VALUES (:p, '1', '57', 'AR', 'G', 5, 6)",
               {{"p", kPresc}});
        f.openPrescription(kPresc);
        Dataset& lines = f.ds("Banque_t");
        ASSERT_TRUE(lines.edit());
        lines.field("ENV_BUDGET").setValue(c.envelope);
        lines.field("TEX_TEG").setValue(c.type);
        // Read before the post, so these are the rates shown while the line is edited.
        EXPECT_TRUE(Same(lines.value("taux_tech_r"), c.techR));
        EXPECT_TRUE(Same(lines.value("taux_exec_r"), c.execR));
        ASSERT_TRUE(lines.post());
        EXPECT_DOUBLE_EQ(f.value("SELECT TAUX_TECH FROM Banque_t").toDouble(), c.tech.toDouble());
        EXPECT_DOUBLE_EQ(f.value("SELECT TAUX_EXEC FROM Banque_t").toDouble(), c.exec.toDouble());
    }
}

TEST(PlannedLines, NewLineBelongsToTheRecordBeingEdited)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    f.addPrescription(kPresc);
    for (const char* n : {"1", "3"}) // line 2 was deleted
        f.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ETAT) VALUES (:p, :n, 'PS')", {{"p", kPresc}, {"n", n}});
    f.openPrescription(kPresc);
    Dataset& lines = f.ds("Banque_t");

    // The prescription is not being edited: the grid simply adds nothing.
    EXPECT_FALSE(lines.append());
    EXPECT_FALSE(lines.isEditing());
    EXPECT_FALSE(f.ds("Demande").append()); // nor a plant request
    EXPECT_TRUE(f.messages->shown.isEmpty());

    ASSERT_TRUE(f.ds("Inf_pres").edit());
    ASSERT_TRUE(lines.append());
    EXPECT_EQ(lines.field("NO_PRESC").asString(), kPresc);
    EXPECT_EQ(lines.field("NO_LIGNE").asString(), "4");
    EXPECT_EQ(lines.field("ETAT").asString(), "PS");
    EXPECT_EQ(lines.field("TEX_TEG").asString(), "G");
    for (const char* zero : {"SUPERF_P", "SUPERF_E", "SUPERF_F", "S_PROGRAM", "TAUX_TECH", "TAUX_EXEC"})
        EXPECT_TRUE(Same(lines.field(zero).value(), 0)) << zero;
    lines.cancel();

    // A stand being edited takes the line as a plan line, even from the prescription sheet.
    f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP) VALUES ('PEUP000001', 'LOT0000001')");
    Dataset& stands = f.ds("Inf_peup");
    stands.open();
    ASSERT_TRUE(stands.edit());
    ASSERT_TRUE(lines.append());
    EXPECT_EQ(lines.field("ID_PEUP").asString(), "PEUP000001");
    EXPECT_EQ(lines.field("ID_PROP").asString(), "LOT0000001");
    EXPECT_EQ(lines.field("ETAT").asString(), "PG");
    EXPECT_TRUE(lines.field("NO_PRESC").asString().isEmpty());
    lines.cancel();
    // The stand is cancelled, so the last part appends with neither record in edit.
    stands.cancel();

    // An import that posts lines without opening the prescription in edit says so.
    f.ds("Inf_pres").cancel();
    // With Inf_pres cancelled, the context flag alone lets the append through. The number is still
    // 4 because the cancelled lines were never stored.
    f.context.prescriptionEnEdition = true;
    ASSERT_TRUE(lines.append());
    EXPECT_EQ(lines.field("NO_LIGNE").asString(), "4");
}

// Rates 120 and 800, reductions 10 and 20 and area 2.5 give these subtotals: G is 2.5 × (120 +
// 800) − (10 + 20) = 2270, E is 2.5 × 800 − 20 = 1980, and T is 2.5 × 120 − 10 = 290. Type X, or
// no area, gives an empty subtotal. Whatever the type, the stored TAUX is 120 + 800 = 920 and R_D
// is 10 + 20 = 30.
TEST(ExecutedLines, SubtotalRatesAndState)
{
    struct Case {
        const char* type;
        QVariant superficie;
        QVariant sousTotal;
    };
    const Case cases[] = {
        {"G", 2.5, 2270.0},
        {"E", 2.5, 1980.0},
        {"T", 2.5, 290.0},
        {"X", 2.5, QVariant()},
        {"G", QVariant(), QVariant()}, // an empty operand empties the subtotal
    };
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    f.addPrescription(kPresc);
    f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", kPresc}});
    f.openReport(kPresc, "1");
    Dataset& report = f.ds("Inf_rap");
    Dataset& lines = f.ds("Banque_f");
    EXPECT_FALSE(lines.append()); // the report is not being edited
    ASSERT_TRUE(report.edit());
    // The five cases append five lines to the same report and all of them are stored. The count at
    // the end checks them together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(lines.append());
        EXPECT_EQ(lines.field("NO_PRESC").asString(), kPresc);
        EXPECT_EQ(lines.field("NO_RAP").asString(), "1");
        // The five default values are compared joined as one string.
        EXPECT_EQ(lines.field("ETAT").asString() + lines.field("CHEQUE_C").asString() + lines.field("TEX_BEN_T").asString() +
                      lines.field("TEX_BEN_E").asString() + lines.field("REJETE").asString(),
                  "PEAAAN");
        lines.field("CODE_INT").setValue("57");
        lines.field("ENV_BUDGET").setValue("AR");
        lines.field("TEX_TEG").setValue(c.type);
        lines.field("SUPERFICIE").setValue(c.superficie);
        lines.field("TAUX_TECH").setValue(120);
        lines.field("TAUX_EXEC").setValue(800);
        lines.field("TEX_RED_T").setValue(10);
        lines.field("TEX_RED_E").setValue(20);
        // Read before the post: the subtotal follows the fields as they are typed.
        EXPECT_TRUE(Same(lines.value("SOUS_TOTAL"), c.sousTotal));
        ASSERT_TRUE(lines.post());
        EXPECT_DOUBLE_EQ(lines.field("TAUX").asFloat(), 920);
        EXPECT_DOUBLE_EQ(lines.field("R_D").asFloat(), 30);
        // The line is still in state PE after the post.
        EXPECT_EQ(lines.field("ETAT").asString(), "PE");
    }
    EXPECT_EQ(f.count("Banque_f", "TAUX = 920 AND R_D = 30 AND ETAT = 'PE'"), 5);
}

// The line is stored invoiced (NO_FACT set, state PF). Outside administrator mode, both edit and
// delete are refused with one message naming the line's CODE_ACT and invoice number.
TEST(ExecutedLines, InvoicedLineLockedOutsideAdministratorMode)
{
    struct Case {
        bool administrateur;
        bool deleting;
        bool allowed;
    };
    const Case cases[] = {{false, false, false}, {false, true, false}, {true, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.administrateur ? "admin " : "user ") + (c.deleting ? "delete" : "edit"));
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        f.addPrescription(kPresc);
        f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", kPresc}});
        f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, CODE_ACT, ENV_BUDGET, NO_FACT, ETAT) "
               "VALUES (:p, '1', '1', '57', 'PLRE', 'AR', '2024070001', 'PF')",
               {{"p", kPresc}});
        f.openReport(kPresc, "1");
        // Set after openReport and before any edit. Each case's fixture starts by resetting
        // Global_v.
        Global_v::Mode_administrateur = c.administrateur;
        ASSERT_TRUE(f.ds("Inf_rap").edit());
        Dataset& lines = f.ds("Banque_f");
        if (c.deleting) {
            EXPECT_EQ(lines.deleteRecord(), c.allowed);
            // A refused delete leaves the line in the table.
            EXPECT_EQ(f.count("Banque_f"), c.allowed ? 0 : 1);
        } else {
            EXPECT_EQ(lines.edit(), c.allowed);
            if (c.allowed) { // the administrator clears the invoice: the line goes back to executed
                lines.field("NO_FACT").setValue("");
                ASSERT_TRUE(lines.post());
                EXPECT_EQ(f.value("SELECT ETAT FROM Banque_f").toString(), "PE");
            }
        }
        // The message's last word depends on the refused action.
        const QString refusal = QStringLiteral("La ligne de travaux PLRE est facturée (facture 2024070001) : seul le mode "
                                               "administrateur permet de la ") + (c.deleting ? "supprimer." : "modifier.");
        EXPECT_EQ(f.messages->shown, c.allowed ? QStringList() : QStringList{refusal});
    }
}

// A line in state PE that is given an invoice number is stored in state PF.
TEST(ExecutedLines, SavedWithInvoiceNumberBecomesInvoiced)
{
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    f.addPrescription(kPresc);
    f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", kPresc}});
    f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, ENV_BUDGET, ETAT) VALUES (:p, '1', '1', '57', 'AR', 'PE')",
           {{"p", kPresc}});
    f.openReport(kPresc, "1");
    Dataset& lines = f.ds("Banque_f");
    EXPECT_FALSE(lines.edit()); // the report is not being edited
    // The refusal is silent: no message is shown.
    EXPECT_TRUE(f.messages->shown.isEmpty());
    ASSERT_TRUE(f.ds("Inf_rap").edit());
    ASSERT_TRUE(lines.edit());
    lines.field("NO_FACT").setValue("2024070001");
    ASSERT_TRUE(lines.post());
    EXPECT_EQ(f.value("SELECT ETAT FROM Banque_f").toString(), "PF");
}

// A line is a work done under an envelope: one without either is refused, named by its place in
// the report's lines and its area, and nothing of it is stored. Blank lines are the sheet's to drop.
TEST(ExecutedLines, ALineWithoutItsWorkOrEnvelopeIsRefusedByName)
{
    struct Case {
        const char* name;
        const char* code;
        const char* envelope;
        QString refusal;  // empty: stored
    };
    const Case cases[] = {
        {"area only", "", "", "La ligne 2 des travaux exécutés (Unité 2.5) n'a pas de travail : choisissez-le dans la colonne "
                              "« Act. », ou videz la ligne. Rien n'a été enregistré."},
        {"no envelope", "57", " ", "La ligne 2 des travaux exécutés (Unité 2.5) n'a pas d'enveloppe budgétaire : choisissez-la "
                                   "dans la colonne « Env.Bud », ou videz la ligne. Rien n'a été enregistré."},
        {"no work", "", "AR", "La ligne 2 des travaux exécutés (Unité 2.5) n'a pas de travail : choisissez-le dans la colonne "
                              "« Act. », ou videz la ligne. Rien n'a été enregistré."},
        {"complete", "57", "AR", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        f.addPrescription(kPresc);
        f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", kPresc}});
        f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, ENV_BUDGET, ETAT) VALUES (:p, '1', '1', '57', 'AR', 'PE')",
               {{"p", kPresc}});
        f.openReport(kPresc, "1");
        ASSERT_TRUE(f.ds("Inf_rap").edit());
        Dataset& lines = f.ds("Banque_f");
        ASSERT_TRUE(lines.append());
        lines.field("CODE_INT").setValue(c.code);
        lines.field("ENV_BUDGET").setValue(c.envelope);
        lines.field("SUPERFICIE").setValue(2.5);
        EXPECT_EQ(lines.post(), c.refusal.isEmpty());
        EXPECT_EQ(f.messages->shown, c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        EXPECT_EQ(f.count("Banque_f"), c.refusal.isEmpty() ? 2 : 1);
        if (!c.refusal.isEmpty()) EXPECT_TRUE(lines.isEditing()) << "the line keeps what was typed";
    }
}
