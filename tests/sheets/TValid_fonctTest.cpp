/*
 * Checks the validator window's prescription and report checks against a fixture world. An invalid
 * height fills the error text and refuses, while a bad ecological region only adds a warning. A
 * missing agency number raises SilentAbort after showing one message. The window and the data
 * module are installed into the globals the validator reads, and they are cleared at the end so
 * later tests start from reset state.
 */
#include <gtest/gtest.h>

#include "ProvincialWorld.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "sheets/TValid_fonct.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"

namespace {

// The data module's main connection on the world's database, as the program has it.
struct DataModuleOn {
    // The member module is constructed before this body runs, so the global points at a live
    // object before the connection is opened under its name.
    explicit DataModuleOn(const ProvincialWorld& world)
    {
        DataModule1 = &module;
        DbConnection::openSqlite(TDataModule1::Kaldo, world.mainPath(), false);
    }
    // Clears the global so nothing reaches this module once it is destroyed.
    ~DataModuleOn() { DataModule1 = nullptr; }
    TDataModule1 module;
};

bool validatePrescription(ProvincialWorld& world)
{
    const auto r = world.prescriptionRecords();
    return Valid_fonct->Valid_pres_sigga(*r->record, *r->lot, *r->owner, *r->plants, *r->lines, *r->species, *r->memo, "P");
}

bool validateReport(ProvincialWorld& world)
{
    const auto r = world.reportRecords();
    return Valid_fonct->Valid_rap_exec_sigga(*r->record, *r->lot, *r->owner, *r->plants, *r->lines, *r->memo, "T");
}

} // namespace

TEST(TValid_fonct, WritesTheProgramTextsAndAbortsSilentlyOnAStop)
{
    ProvincialWorld world;
    DataModuleOn dataModule(world);
    TValid_fonct window;
    Valid_fonct = &window;
    Messages::Recorder recorder;

    // A comma decimal is refused as a height, matching Is_numeric_text below, while the region
    // code only warns.
    world.onMain("UPDATE Inf_pres SET HAUT = '12,5'; UPDATE Inf_prop SET REG_ECOL = '9z'");
    EXPECT_FALSE(validatePrescription(world));
    EXPECT_EQ(Global_v::Msg_erreur_sigga, "Hauteur invalide\r");
    EXPECT_EQ(Global_v::Msg_avert_sigga, "Avertissement - Sous région écologique invalide\r");

    world.onMain("UPDATE Inf_pres SET HAUT = '12.5'");
    EXPECT_TRUE(validatePrescription(world)) << "warnings do not refuse";
    EXPECT_TRUE(validateReport(world));
    EXPECT_EQ(Global_v::Msg_avert_sigga, "");

    // An emptied agency number stops the check with one shown message and leaves the error text
    // empty.
    world.onMain("UPDATE agence SET NO_AGENCE = ''");
    EXPECT_THROW(validatePrescription(world), SilentAbort);
    EXPECT_EQ(recorder.shown, QStringList{"No. officiel de votre agence introuvable"});
    EXPECT_EQ(Global_v::Msg_erreur_sigga, "");

    EXPECT_TRUE(TValid_fonct::Is_numeric_text("1.2.3"));
    EXPECT_FALSE(TValid_fonct::Is_numeric_text("12,5"));
    EXPECT_TRUE(window.LotReforme("n'importe"));
    Valid_fonct = nullptr;
    Global_v::reset();
}
