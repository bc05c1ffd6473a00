// The data module's prescription rule with the program's provincial validation: a prescription
// the province would refuse is not saved, nor are the rows typed with it.
#include <gtest/gtest.h>

#include "ProvincialWorld.h"
#include "platform/DbConnection.h"
#include "platform/Messages.h"
#include "sheets/TValid_fonct.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/rules/RecordRules.h"

TEST(PrescriptionPost, RefusedByTheProvincialValidation)
{
    ProvincialWorld world;
    TDataModule1 module;
    // The rules reach the module and the validation window through these globals, which are
    // cleared at the end.
    DataModule1 = &module;
    DbConnection::openSqlite(TDataModule1::Kaldo, world.mainPath(), false);
    module.createCatalogue(&module, module.ADOConnection_kaldo());
    RuleContext context = RecordRules::programContext(); // validation through Valid_fonct
    RecordRules::attach(module, context);
    TValid_fonct window;
    Valid_fonct = &window;
    Messages::Recorder recorder;
    // Switches the provincial validation on for the post below.
    Global_v::Valid_sigga_actif = true;

    const QString number = ProvincialWorld::NoPresc;
    // The producer and property are located first, then each detail dataset is opened on the
    // prescription number.
    module.wwInf_prod->open();
    ASSERT_TRUE(module.wwInf_prod->locate("NO_ACT", "0001"));
    module.wwInf_prop->open();
    ASSERT_TRUE(module.wwInf_prop->locate("ID_PROP", "LOT0000001"));
    for (Dataset* ds : {module.Inf_pres, module.Banque_t, module.Demande, module.wwPresc_inv, module.Pres_memo}) {
        ds->setParam("Pno_presc", number);
        ds->open();
    }
    // Counts every stored line in the table, not only those of this prescription.
    const auto lines = [&] { return queryValue(world.main(), "SELECT COUNT(*) FROM Banque_t").toInt(); };

    Dataset& presc = *module.Inf_pres;
    ASSERT_TRUE(presc.edit());
    // The height with a comma, which the provincial validation refuses.
    presc.field("HAUT").setValue("12,5");
    ASSERT_TRUE(module.Banque_t->append());
    for (const auto& [field, value] : {std::pair<const char*, const char*>{"CODE_INT", "101"}, {"CLASSE_T", "1"},
                                       {"ENV_BUDGET", "AR-01"}})
        module.Banque_t->field(field).setValue(value);
    EXPECT_FALSE(presc.post());
    EXPECT_EQ(recorder.shown, QStringList{"Hauteur invalide\r"});
    // The stored height keeps its earlier value, and the table still has its single line. The
    // appended line is still pending in insert.
    EXPECT_EQ(queryValue(world.main(), "SELECT HAUT FROM Inf_pres").toString(), "12.5");
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(module.Banque_t->state(), Dataset::State::Insert);

    // The same height with a dot passes. The pending line is then stored with the prescription,
    // making two.
    presc.field("HAUT").setValue("12.5");
    recorder.shown.clear();
    EXPECT_TRUE(presc.post()) << recorder.shown.join('\n').toStdString();
    EXPECT_EQ(lines(), 2);

    // Cleared so that later tests do not reach this module or window.
    Valid_fonct = nullptr;
    DataModule1 = nullptr;
    Global_v::reset();
}
