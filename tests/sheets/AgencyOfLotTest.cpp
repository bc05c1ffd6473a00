/*
 * Tests how a lot's agency is chosen from its tenure and its municipality's agency code, and that
 * validation then uses the chosen agency's folder. addAiAgency builds a second provincial folder
 * by copying the main folder's prescription file and validation DBF files. It swaps in a Prod.dbf
 * that knows only owner P999, builds that folder's validation database, and registers it in the
 * agence table as programme AI, number 456, under code 01. A tenure starting with "4" selects this
 * row; the other cases in the first test select agency 123 in the world's own folder.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "DbfFixture.h"
#include "ProvincialWorld.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "sheets/ValidationDatabase.h"
#include "shell/AgencyOfLot.h"

namespace {

// A second provincial folder for the agency's "AI" row, whose province does not know the owner.
QString addAiAgency(ProvincialWorld& world)
{
    const QString ai = world.path("SIGGA/Agence01-AI");
    const QString dbf = ai + "/valid/dbf/";
    QDir().mkpath(dbf);
    QFile::copy(world.folder() + "/Presc.dbf", ai + "/Presc.dbf");
    const QDir source(world.folder() + "/valid/dbf");
    for (const QString& file : source.entryList(QDir::Files)) QFile::copy(source.filePath(file), dbf + file);
    // Only P999 is listed, so the owner known to the main folder is unknown in this one, and the
    // second test sees the warning there.
    DbfFixture::writeText(dbf + "Prod.dbf", {"STATUT"}, {{"P999"}});
    {
        // The scope ends before closeConnection, so no handle to the connection is still alive
        // when it is removed.
        const QSqlDatabase db = DbConnection::openSqlite("ai_agency", ai + "/valid/Sigga_valid.mdb", true);
        QString error;
        EXPECT_TRUE(ValidationDatabase::createTables(db, &error)) << error.toStdString();
        EXPECT_GT(ValidationDatabase::refreshFromDbf(db, dbf, &error), 0) << error.toStdString();
    }
    DbConnection::closeConnection("ai_agency");
    world.onMain("INSERT INTO agence (CODE, PROGRAMME, CHEMIN_MRN, NO_AGENCE, REGION_ADM, CONS_FOR) "
                 "VALUES ('01', 'AI', ?, '456', '01', '07')",
                 {ai});
    return ai;
}

} // namespace

TEST(AgencyOfLot, TenureChoosesBetweenTheAgencysProgrammeRows)
{
    ProvincialWorld world;
    const QString ai = addAiAgency(world);
    struct Case {
        const char* tenure;
        const char* municipalityAgence;
        bool found;
        const char* noAgence;
    };
    // A tenure beginning with "4" picks the AI row (456). "1", an empty tenure and " 4" with a
    // leading space pick 123. Agency codes "02 Autre" and "0" match no row, so nothing is found.
    const Case cases[] = {
        {"4123", "01 Agence de l'Est", true, "456"},
        {"4", "01", true, "456"},
        {"1", "01", true, "123"},
        {"", "01", true, "123"},
        {" 4", "01", true, "123"},
        {"4", "02 Autre", false, ""},
        {"1", "0", false, ""},
    };
    for (const Case& c : cases) {
        const AgencyOfLot::Agency agency = AgencyOfLot::find(world.main(), c.tenure, c.municipalityAgence);
        EXPECT_EQ(agency.found, c.found) << c.tenure << " " << c.municipalityAgence;
        EXPECT_EQ(agency.noAgence, c.noAgence) << c.tenure << " " << c.municipalityAgence;
        // A found agency's folder is the AI folder for 456 and the world's own folder for 123.
        if (agency.found) EXPECT_EQ(agency.cheminMrn, QString(c.noAgence) == "456" ? ai : world.folder());
    }
    EXPECT_EQ(AgencyOfLot::municipalityAgence(world.main(), "12345"), "01 Agence de l'Est");
    // A municipality containing a quote yields an empty result instead of breaking the lookup.
    EXPECT_EQ(AgencyOfLot::municipalityAgence(world.main(), "1'2"), "");
}

TEST(AgencyOfLot, EachValidationOpensTheDatabaseOfItsLotsAgency)
{
    ProvincialWorld world;
    addAiAgency(world);
    const QString unknownOwner = messages({"Avertissement - Le no. de producteur P100 est introuvable"});
    // Alternating 4, 1, 4 shows each validation opens the database of the lot's current agency
    // instead of reusing the previous one. Only the AI folder lacks owner P100, so only tenure 4
    // warns.
    for (const char* tenure : {"4", "1", "4"}) {
        world.onMain("UPDATE Inf_prop SET TENURE = ?", {tenure});
        ValidationTexts texts;
        EXPECT_EQ(world.validatePrescription(&texts), ValidationOutcome::Valid) << tenure;
        EXPECT_EQ(texts.warnings, QString(tenure) == "4" ? unknownOwner : QString()) << tenure;
    }
}
