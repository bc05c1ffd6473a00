// Program starts share one prepared demonstration (a data root copied, on the server databases
// copied from an earlier carry-over): each start must still have a demonstration of its own,
// whole, naming its own folders, untouched by what an earlier start wrote.
#include <gtest/gtest.h>

#include "RunningProgram.h"

namespace {

class ProgramStarts : public testing::TestWithParam<Engine> {};

TEST_P(ProgramStarts, EachStartHasAWholeDemonstrationOfItsOwn)
{
    QString firstRoot;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        RunningProgram p(GetParam());
        if (p.noServer()) GTEST_SKIP() << "no PostgreSQL test server";
        ASSERT_TRUE(p.ready());
        EXPECT_NE(p.dataRoot(), firstRoot);
        // The agencies' provincial folders are those of this start's data root.
        const QString folders = p.readElsewhere("SELECT CHEMIN_MRN FROM agence ORDER BY ID");
        ASSERT_FALSE(folders.isEmpty());
        for (const QString& folder : folders.split('\n'))
            EXPECT_TRUE(folder.startsWith(p.dataRoot() + "/SIGGA/")) << folder.toStdString();
        EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Inf_prod"), "4");
        EXPECT_NE(p.readQuotesElsewhere("SELECT COUNT(*) FROM Devis_Presc"), "0");
        // What the first start wrote is not in the second's.
        EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Inf_prod WHERE NOM_PROD = 'Écrit au premier départ'"), "0");
        ASSERT_TRUE(p.writeElsewhere({{"UPDATE Inf_prod SET NOM_PROD = 'Écrit au premier départ' WHERE NO_ACT = '0001'", {}}}));
        firstRoot = p.dataRoot();
    }
}

ON_BOTH_ENGINES(ProgramStarts);

} // namespace
