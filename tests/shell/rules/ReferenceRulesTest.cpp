// What the reference tables and works lines refuse to store because their readers could not use
// it: negative amounts, rates with a third decimal, a rate row still used, an agency without its
// adviser number or with a programme no envelope knows, two active pick-list items of one code.
// Each refusal leaves the database as it was.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "TestSupport.h"

using TestSupport::SqliteDb;

namespace {
// The prescription number the tests insert by SQL and then open. The datasets are opened on the
// same string, so the inserted rows are the ones they show.
const QString kPresc = "0103207240015";
} // namespace

// The cases run in order on the fixture's one rate row, so an accepted value stays for the next
// case: TAUX_SUBV is 480.125 after the fourth case and 480.5 after the sixth, which is what the
// end checks.
TEST(ReferenceAmounts, RatesKeepTheirDecimalsBudgetsAreDollars)
{
    // The fixture is built inside the lambda, so each engine run gets its own rows and catalogue.
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);  // rate row 57 / AR: tech 120, exec 800
        Dataset& works = f.ds("wwTravaux");
        works.open();
        // The works dataset is positioned on code 57 now but is only edited after the rate cases.
        ASSERT_TRUE(works.locate("CODE_INT", "57"));
        Dataset& rates = f.ds("Taux");
        rates.open();
        ASSERT_TRUE(rates.locate("ENV_BUDGET", "AR"));
        struct Case {
            const char* field;
            QVariant value;
            const char* refusal;  // "" when stored
        };
        // Budgets are refused past 2 decimals while the TAUX_ fields keep 3. A text value with a
        // decimal comma is read as a number: "-1,5" is reported as -1.5 and "12,825" is stored as
        // 12.825.
        const Case cases[] = {
            {"TAUX_TECH", -5.0, "« Tech.Ag » ne peut pas être négatif (-5) : rien n'a été enregistré."},
            {"BUDGET_AR", 125.555, "« Budget AR » a au plus 2 décimales (125.555) : rien n'a été enregistré."},
            {"BUDGET_AI", "-1,5", "« Budget AI » ne peut pas être négatif (-1.5) : rien n'a été enregistré."},
            // a rate per unit keeps the decimals it is given
            {"TAUX_SUBV", 480.125, ""},
            {"TAUX_TECH_", "12,825", ""},
            {"TAUX_SUBV", "480,5", ""},
            {"TAUX_TECH", 0.0, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.field + QString(" ") + c.value.toString());
            // Only TAUX_TECH and TAUX_SUBV are snapshotted, joined as text such as "120/800", so a
            // refused budget case is checked through these two columns.
            const QString before = f.value("SELECT TAUX_TECH || '/' || TAUX_SUBV FROM Taux").toString();
            ASSERT_TRUE(rates.edit());
            rates.field(c.field).setValue(c.value);
            // The list is cleared before each post, so the comparison sees only what this post
            // showed.
            f.messages->shown.clear();
            const bool stored = rates.post();
            // A post succeeds exactly when the case expects no refusal.
            EXPECT_EQ(stored, QString(c.refusal).isEmpty());
            if (!stored) {
                EXPECT_EQ(f.messages->shown, QStringList{c.refusal});
                // The refused record is still in edit. Cancelling drops the typed value, so the
                // next case's edit starts from the stored row.
                rates.cancel();
                EXPECT_EQ(f.value("SELECT TAUX_TECH || '/' || TAUX_SUBV FROM Taux").toString(), before);
            }
        }
        // The 480.5 from the sixth case replaced the 480.125 stored by the fourth.
        EXPECT_DOUBLE_EQ(f.value("SELECT TAUX_SUBV FROM Taux").toDouble(), 480.5);
        EXPECT_DOUBLE_EQ(f.value("SELECT TAUX_TECH_ FROM Taux").toDouble(), 12.825);

        // The work's own rates too.
        ASSERT_TRUE(works.edit());
        // The work's TAUX column is refused under the label « Taux AF », checked like the rate
        // table's fields.
        works.field("TAUX").setValue(-1);
        f.messages->shown.clear();
        EXPECT_FALSE(works.post());
        EXPECT_EQ(f.messages->shown, QStringList{"« Taux AF » ne peut pas être négatif (-1) : rien n'a été enregistré."});
        works.cancel();
    });
}

// A Taux row cannot be deleted while a planned line (Banque_t) or an executed line (Banque_f) has
// its CODE_INT and ENV_BUDGET. The message counts the lines that use it.
TEST(ReferenceAmounts, ARateRowThatLinesUseStays)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        f.addPrescription(kPresc);
        Dataset& works = f.ds("wwTravaux");
        works.open();
        ASSERT_TRUE(works.locate("CODE_INT", "57"));
        Dataset& rates = f.ds("Taux");
        rates.open();
        // The check runs for each line table in turn. The inserted line is deleted by SQL at the
        // end of the pass, so each refusal counts exactly 1 line.
        for (const char* table : {"Banque_t", "Banque_f"}) {
            SCOPED_TRACE(table);
            f.exec(QString("INSERT INTO %1 (NO_PRESC, NO_LIGNE, CODE_INT, ENV_BUDGET) VALUES (:p, '1', '57', 'AR')").arg(table),
                   {{"p", kPresc}});
            // The AR row is located again before each delete attempt.
            ASSERT_TRUE(rates.locate("ENV_BUDGET", "AR"));
            f.messages->shown.clear();
            EXPECT_FALSE(rates.deleteRecord());
            EXPECT_EQ(f.messages->shown, QStringList{"Le taux du travail 57 pour l'enveloppe AR est utilisé par 1 ligne "
                                                     "de travaux : il ne peut pas être détruit. Rien n'a été modifié."});
            // The refused delete left the row in the table.
            EXPECT_EQ(f.count("Taux"), 1);
            f.exec(QString("DELETE FROM %1").arg(table));
        }
        // With no line left in either table, the same row deletes.
        ASSERT_TRUE(rates.locate("ENV_BUDGET", "AR"));
        EXPECT_TRUE(rates.deleteRecord());
        EXPECT_EQ(f.count("Taux"), 0);
    });
}

// Runs on SQLite only, with a new database and fixture per case, so a refused post leaves nothing
// for the next case. The 10.05 case shows that two decimals are accepted on a reduction.
TEST(ReferenceAmounts, WorksLinesRefuseNegativeAreasAndReductions)
{
    struct Case {
        const char* field;
        QVariant value;
        const char* refusal;
    };
    const Case cases[] = {
        {"SUPERFICIE", -2.5, "« Unité » ne peut pas être négatif (-2.5) : rien n'a été enregistré."},
        {"TEX_RED_T", -50, "« Réd. T $ » ne peut pas être négatif (-50) : rien n'a été enregistré."},
        {"TEX_RED_E", 10.005, "« Réd. E $ » a au plus 2 décimales (10.005) : rien n'a été enregistré."},
        {"TEX_RED_E", 10.05, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        SqliteDb sqlite;
        RulesFixture f(sqlite.db());
        f.addPrescription(kPresc);
        f.exec("INSERT INTO Inf_rap (NO_PRESC, NO_RAP) VALUES (:p, '1')", {{"p", kPresc}});
        f.exec("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, CODE_INT, ENV_BUDGET, ETAT, SUPERFICIE) "
               "VALUES (:p, '1', '1', '57', 'AR', 'PE', 3)",
               {{"p", kPresc}});
        // A report's lines are only editable while the report is in edit, so Inf_rap is put in
        // edit before the line.
        f.openReport(kPresc, "1");
        ASSERT_TRUE(f.ds("Inf_rap").edit());
        Dataset& lines = f.ds("Banque_f");
        ASSERT_TRUE(lines.edit());
        lines.field(c.field).setValue(c.value);
        f.messages->shown.clear();
        EXPECT_EQ(lines.post(), QString(c.refusal).isEmpty());
        // A stored line shows no message at all.
        EXPECT_EQ(f.messages->shown, QString(c.refusal).isEmpty() ? QStringList() : QStringList{c.refusal});
    }

    // A prescription's line: its area.
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    f.addPrescription(kPresc);
    // The planned line starts with area 4, so the check after the cancel proves the refused -4
    // never reached the table.
    f.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT, ENV_BUDGET, SUPERF_P) VALUES (:p, '1', '57', 'AR', 4)",
           {{"p", kPresc}});
    f.openPrescription(kPresc);
    Dataset& planned = f.ds("Banque_t");
    ASSERT_TRUE(planned.edit());
    planned.field("SUPERF_P").setValue(-4);
    EXPECT_FALSE(planned.post());
    EXPECT_EQ(f.messages->shown, QStringList{"« Unité » ne peut pas être négatif (-4) : rien n'a été enregistré."});
    planned.cancel();
    EXPECT_DOUBLE_EQ(f.value("SELECT SUPERF_P FROM Banque_t").toDouble(), 4);
}

// An agency appended with only its code is refused and nothing is inserted. Once it has an adviser
// number and a known programme, it posts and the rules fill its counters.
TEST(ReferenceAgencies, ANewAgencyHasItsAdviserNumberAndCounters)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        // The new agency's programme must be one the Programme table holds for an envelope, so AR
        // is added before the append.
        f.exec("INSERT INTO Programme (PROGRAMME, ENV_BUDGET) VALUES ('AR', 'PAMV-AR')");
        Dataset& agencies = f.ds("wwAgence");
        agencies.open();
        const qlonglong before = f.count("agence");
        ASSERT_TRUE(agencies.append());
        agencies.field("CODE").setValue("04");
        f.messages->shown.clear();
        EXPECT_FALSE(agencies.post());
        ASSERT_EQ(f.messages->shown.size(), 1);
        // Only the start of the refusal is fixed. The stream prints the whole text if it differs.
        EXPECT_TRUE(f.messages->shown.first().startsWith("Inscrivez le numéro de conseiller")) << f.messages->shown.first().toStdString();
        EXPECT_EQ(f.count("agence"), before);
        // The same appended record is completed and posted again, with no second append.
        agencies.field("CONS_FOR").setValue("11");
        agencies.field("PROGRAMME").setValue("AR");
        ASSERT_TRUE(agencies.post()) << f.messages->shown.join(" | ").toStdString();
        // This is the last two digits of the current year, as a number. A year ending in 31 makes
        // NEXT_PRESC "310001".
        const QString year = QString::number(QDate::currentDate().year() % 100);
        EXPECT_EQ(f.value("SELECT NO_FACTURE FROM agence WHERE CODE = '04'").toInt(), 1);
        EXPECT_EQ(f.value("SELECT NEXT_ENVOI FROM agence WHERE CODE = '04'").toInt(), 1);
        EXPECT_EQ(f.value("SELECT NEXT_PRESC FROM agence WHERE CODE = '04'").toString(), year + "0001");
    });
}

// An agency row's programme ("Aide regroupée") is one an envelope belongs to: the lots' agencies and
// the invoicing find the row by it. Typed in other letters, it is stored as the envelopes write it.
TEST(ReferenceAgencies, TheProgrammeIsOneAnEnvelopeBelongsTo)
{
    // The fixture's agency 01 starts with programme AR. The Programme table gets three rows, and
    // the refusal lists their programmes sorted (AI, AR, XX).
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);  // agency 01, programme AR
        f.exec("INSERT INTO Programme (PROGRAMME, ENV_BUDGET) VALUES ('AR', 'PAMV-AR'), ('AI', 'PAMV-AI'), "
               "('XX', 'FONDS-REG')");
        Dataset& agencies = f.ds("wwAgence");
        agencies.open();
        const QString refusal = "Le programme « %1 » (« Aide regroupée ») n'est celui d'aucune enveloppe budgétaire : "
                                "inscrivez un programme de la liste des enveloppes (AI, AR, XX). Rien n'a été enregistré.";
        struct Case {
            QString typed, refusal, stored;
        };
        // Refused cases leave the stored AR, and the empty string is refused like an unknown code.
        // "ai" is stored upper-cased as AI, then XX replaces it.
        const Case cases[] = {
            {"ZZ", refusal.arg("ZZ"), "AR"},
            {"", refusal.arg(""), "AR"},
            {"ai", "", "AI"},
            {"XX", "", "XX"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            ASSERT_TRUE(agencies.locate("CODE", "01"));
            ASSERT_TRUE(agencies.edit());
            agencies.field("PROGRAMME").setValue(c.typed);
            f.messages->shown.clear();
            EXPECT_EQ(agencies.post(), c.refusal.isEmpty());
            EXPECT_EQ(f.messages->shown, c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
            // cancel is called only when the post left the record in edit, so each case starts its
            // edit from the row as stored.
            if (agencies.isEditing()) agencies.cancel();
            EXPECT_EQ(f.value("SELECT PROGRAMME FROM agence WHERE CODE = '01'").toString(), c.stored);
        }
        // A row whose programme is not typed keeps it, whatever else changes.
        f.exec("UPDATE agence SET PROGRAMME = 'Q9'");
        // The row was changed by SQL behind the dataset, so it is reread before the edit. The post
        // then succeeds with Q9, which no Programme row holds.
        agencies.refresh();
        ASSERT_TRUE(agencies.edit());
        agencies.field("NOM_AGENCE").setValue("Agence de l'Est");
        EXPECT_TRUE(agencies.post()) << f.messages->shown.join(" | ").toStdString();
    });
}

// A pick-list item written "code - meaning" (a tenure: its first three characters) gives the records
// its code: a second active item with that code, whatever its letters' case, is refused; an
// inactive one, or an item kept whole, is not concerned.
TEST(ReferenceChoices, NoTwoActiveItemsOfAListGiveOneCode)
{
    // The code each item gives differs by list. In TENURE it is the first three characters, in
    // CHOIX_D the part before " - " ("B"), and a STATUT item is kept whole, so "Particulier
    // retraité" does not clash with "Particulier".
    onEachEngine([](const QSqlDatabase& db) {
        struct Case {
            const char* name;
            const char* dictionary;
            const char* renamed;  // the item edited, nullptr for a new item
            QString description;
            int actif;
            QString refusal;  // "" when stored
        };
        const QString tenure = "Le code « %1 » est déjà celui de l'élément actif « 2A1 Producteur regroupé » : deux "
                               "éléments actifs de la liste ne peuvent pas avoir le même code. Changez le code ou "
                               "décochez « Actif ». Rien n'a été enregistré.";
        // "2a1" clashes with "2A1" despite the case, and the message quotes the code as typed.
        // Renaming 2B1 onto 2A1 clashes, while renaming the 2A1 item itself does not. An inactive
        // new item is stored, and so is an active 4A1 whose only other holder is inactive.
        const Case cases[] = {
            {"second active 2A1", "TENURE", nullptr, "2A1 Autre producteur", 1, tenure.arg("2A1")},
            {"in lower case", "TENURE", nullptr, "2a1 autre", 1, tenure.arg("2a1")},
            {"renamed onto 2A1", "TENURE", "2B1 Organisme de gestion en commun", "2A1 Organisme", 1, tenure.arg("2A1")},
            {"its own item renamed", "TENURE", "2A1 Producteur regroupé", "2A1 Producteurs regroupés", 1, ""},
            {"inactive", "TENURE", nullptr, "2A1 Ancien producteur", 0, ""},
            {"the code of an inactive item", "TENURE", nullptr, "4A1 Producteur seul", 1, ""},
            {"code - meaning", "CHOIX_D", nullptr, "B - autre", 1,
             "Le code « B » est déjà celui de l'élément actif « B - 61 à 80 % » : deux éléments actifs de la liste ne "
             "peuvent pas avoir le même code. Changez le code ou décochez « Actif ». Rien n'a été enregistré."},
            {"an item kept whole", "STATUT", nullptr, "Particulier retraité", 1, ""},
        };
        // One fixture per engine serves all the cases, so the list table is emptied and refilled
        // by hand at the start of each.
        RulesFixture f(db);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            f.exec("DELETE FROM Liste_choix_dict");
            f.messages->shown.clear();
            f.exec("INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION, ACTIF) VALUES "
                   "('TENURE', '2A1 Producteur regroupé', 1), ('TENURE', '2B1 Organisme de gestion en commun', 1), "
                   "('TENURE', '4A1 Producteur individuel', 0), ('CHOIX_D', 'B - 61 à 80 %', 1), "
                   "('STATUT', 'Particulier', 1)");
            Dataset& d = f.ds("ADODict_list");
            d.close();
            // The list dataset is reopened on the case's dictionary only, ordered by description,
            // so locate finds the item by its text.
            d.setSql("SELECT * FROM Liste_choix_dict WHERE DICTIONNAIRE = :Pdict ORDER BY DESCRIPTION");
            d.setParam("Pdict", c.dictionary);
            d.open();
            const qlonglong before = f.count("Liste_choix_dict");
            if (c.renamed) {
                ASSERT_TRUE(d.locate("DESCRIPTION", c.renamed));
                ASSERT_TRUE(d.edit());
            } else {
                ASSERT_TRUE(d.append());
            }
            d.field("DESCRIPTION").setValue(c.description);
            d.field("ACTIF").setValue(c.actif);
            EXPECT_EQ(d.post(), c.refusal.isEmpty());
            EXPECT_EQ(f.messages->shown, c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
            // A stored description is found once, and a refused one is not in the table.
            EXPECT_EQ(f.count("Liste_choix_dict", "DESCRIPTION = :d", {{"d", c.description}}), c.refusal.isEmpty() ? 1 : 0);
            // Only an accepted new item adds a row. An accepted rename keeps the count.
            EXPECT_EQ(f.count("Liste_choix_dict"), before + (c.refusal.isEmpty() && !c.renamed ? 1 : 0));
            // A refused post leaves the record in edit, so it is cancelled before the list is
            // refilled.
            if (d.isEditing()) d.cancel();
        }
    });
}
