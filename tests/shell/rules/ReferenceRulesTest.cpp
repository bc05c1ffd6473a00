// What the reference tables and works lines refuse to store because their readers could not use
// it: negative amounts, rates with a third decimal, a rate row still used, an agency without its
// adviser number. Each refusal leaves the database as it was.
#include <gtest/gtest.h>

#include "RulesFixture.h"
#include "TestSupport.h"

using TestSupport::SqliteDb;

namespace {
const QString kPresc = "0103207240015";
} // namespace

TEST(ReferenceAmounts, RatesAreAmountsOfDollars)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);  // rate row 57 / AR: tech 120, exec 800
        Dataset& works = f.ds("wwTravaux");
        works.open();
        ASSERT_TRUE(works.locate("CODE_INT", "57"));
        Dataset& rates = f.ds("Taux");
        rates.open();
        ASSERT_TRUE(rates.locate("ENV_BUDGET", "AR"));
        struct Case {
            const char* field;
            QVariant value;
            const char* refusal;  // "" when stored
        };
        const Case cases[] = {
            {"TAUX_TECH", -5.0, "« Tech.Ag » ne peut pas être négatif (-5) : rien n'a été enregistré."},
            {"TAUX_SUBV", 480.125, "« Exec. Ag. » a au plus 2 décimales (480.125) : rien n'a été enregistré."},
            {"TAUX_AR", "12,345", "« Taux » a au plus 2 décimales (12.345) : rien n'a été enregistré."},
            {"TAUX_SUBV", "480,5", ""},
            {"TAUX_TECH", 0.0, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.field + QString(" ") + c.value.toString());
            const QString before = f.value("SELECT TAUX_TECH || '/' || TAUX_SUBV FROM Taux").toString();
            ASSERT_TRUE(rates.edit());
            rates.field(c.field).setValue(c.value);
            f.messages->shown.clear();
            const bool stored = rates.post();
            EXPECT_EQ(stored, QString(c.refusal).isEmpty());
            if (!stored) {
                EXPECT_EQ(f.messages->shown, QStringList{c.refusal});
                rates.cancel();
                EXPECT_EQ(f.value("SELECT TAUX_TECH || '/' || TAUX_SUBV FROM Taux").toString(), before);
            }
        }
        EXPECT_DOUBLE_EQ(f.value("SELECT TAUX_SUBV FROM Taux").toDouble(), 480.5);

        // The work's own rates too.
        ASSERT_TRUE(works.edit());
        works.field("TAUX").setValue(-1);
        f.messages->shown.clear();
        EXPECT_FALSE(works.post());
        EXPECT_EQ(f.messages->shown, QStringList{"« Taux AF » ne peut pas être négatif (-1) : rien n'a été enregistré."});
        works.cancel();
    });
}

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
        for (const char* table : {"Banque_t", "Banque_f"}) {
            SCOPED_TRACE(table);
            f.exec(QString("INSERT INTO %1 (NO_PRESC, NO_LIGNE, CODE_INT, ENV_BUDGET) VALUES (:p, '1', '57', 'AR')").arg(table),
                   {{"p", kPresc}});
            ASSERT_TRUE(rates.locate("ENV_BUDGET", "AR"));
            f.messages->shown.clear();
            EXPECT_FALSE(rates.deleteRecord());
            EXPECT_EQ(f.messages->shown, QStringList{"Le taux du travail 57 pour l'enveloppe AR est utilisé par 1 ligne "
                                                     "de travaux : il ne peut pas être détruit. Rien n'a été modifié."});
            EXPECT_EQ(f.count("Taux"), 1);
            f.exec(QString("DELETE FROM %1").arg(table));
        }
        ASSERT_TRUE(rates.locate("ENV_BUDGET", "AR"));
        EXPECT_TRUE(rates.deleteRecord());
        EXPECT_EQ(f.count("Taux"), 0);
    });
}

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
        f.openReport(kPresc, "1");
        ASSERT_TRUE(f.ds("Inf_rap").edit());
        Dataset& lines = f.ds("Banque_f");
        ASSERT_TRUE(lines.edit());
        lines.field(c.field).setValue(c.value);
        f.messages->shown.clear();
        EXPECT_EQ(lines.post(), QString(c.refusal).isEmpty());
        EXPECT_EQ(f.messages->shown, QString(c.refusal).isEmpty() ? QStringList() : QStringList{c.refusal});
    }

    // A prescription's line: its area.
    SqliteDb sqlite;
    RulesFixture f(sqlite.db());
    f.addPrescription(kPresc);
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

TEST(ReferenceAgencies, ANewAgencyHasItsAdviserNumberAndCounters)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        Dataset& agencies = f.ds("wwAgence");
        agencies.open();
        const qlonglong before = f.count("agence");
        ASSERT_TRUE(agencies.append());
        agencies.field("CODE").setValue("04");
        f.messages->shown.clear();
        EXPECT_FALSE(agencies.post());
        ASSERT_EQ(f.messages->shown.size(), 1);
        EXPECT_TRUE(f.messages->shown.first().startsWith("Inscrivez le numéro de conseiller")) << f.messages->shown.first().toStdString();
        EXPECT_EQ(f.count("agence"), before);
        agencies.field("CONS_FOR").setValue("11");
        ASSERT_TRUE(agencies.post());
        const QString year = QString::number(QDate::currentDate().year() % 100);
        EXPECT_EQ(f.value("SELECT NO_FACTURE FROM agence WHERE CODE = '04'").toInt(), 1);
        EXPECT_EQ(f.value("SELECT NEXT_ENVOI FROM agence WHERE CODE = '04'").toInt(), 1);
        EXPECT_EQ(f.value("SELECT NEXT_PRESC FROM agence WHERE CODE = '04'").toString(), year + "0001");
    });
}
