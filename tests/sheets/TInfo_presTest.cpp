// The prescription sheet itself, offscreen on a small database: its tabs, the opening entry,
// the species footer, the management-plan list, the required-field marking and the checks of
// the print and field-form buttons. With KALDO_SHOT_DIR set, it also leaves pictures of the
// sheet there.
#include <QApplication>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "../shell/rules/RulesFixture.h"
#include "shell/FieldSearch.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/rules/RecordRules.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/Form_tools_g.h"
#include "sheets/SheetWidgets.h"
#include "sheets/TInfo_pres.h"

namespace {

// Each test opens prescription 0103207000001 on a small database. The database holds a stand
// S000000003 with a PG works line of code 57, a PS line of the prescription, a species row for the
// footer, a Presc_ty row for code 57, and two DENSITE dictionary items.
class TInfo_presTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<RulesFixture>(sqlite.db());
        RulesFixture& f = *fixture;
        f.addPrescription("0103207000001");
        f.exec("UPDATE Inf_pres SET PNO_PARC = '4', HAUT = '12', RELIEF = 'A' WHERE NO_PRESC = '0103207000001'");
        f.exec("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, NOM_P) VALUES ('S000000003', 'LOT0000001', '3', 'SAB')");
        f.exec("INSERT INTO Banque_t (ID_PROP, ID_PEUP, ETAT, CODE_INT, SUPERF_P) VALUES ('LOT0000001', 'S000000003', "
               "'PG', '57', 2.5)");
        f.exec("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, ETAT, CODE_INT, TEX_TEG) VALUES ('0103207000001', '1', 'PS', "
               "'57', 'G')");
        f.exec("INSERT INTO Presc_inv (NO_PRESC, ESSENCE, TNM_NB_HA, SURFT_HA) VALUES ('0103207000001', 'SAB', 1234.5, 12)");
        f.exec("INSERT INTO Presc_ty (CODE_INT, AGENCE, HAUT, RELIEF) VALUES ('57', '01', 1, 1)");
        f.exec("INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION, ACTIF) VALUES ('DENSITE', 'A - 81 % et plus', 1), "
               "('DENSITE', 'B - 61 à 80 %', 1)");
        module.createCatalogue(&module, sqlite.db());
        RecordRules::attach(module, f.context);
        // DataModule1 is the global through which the sheet reaches the module, so it points at
        // this test's module. It is reset to null in TearDown before the module's catalogue is
        // destroyed.
        DataModule1 = &module;
        sheet = std::make_unique<TInfo_pres>();
        sheet->build();
        // InitInfo_pres sets the current lot and property globals that the first test checks, and
        // must succeed before any test runs.
        ASSERT_TRUE(TInfo_pres::InitInfo_pres(module, "0103207000001"));
    }
    void TearDown() override
    {
        sheet.reset();
        DataModule1 = nullptr;
        module.destroyCatalogue();
        fixture.reset();
    }
    void shot(const char* name)
    {
        // Pictures are taken only when KALDO_SHOT_DIR is set. The sheet is shown and pending
        // events processed so it is laid out before grab.
        const QString dir = qEnvironmentVariable("KALDO_SHOT_DIR");
        if (dir.isEmpty()) return;
        sheet->show();
        QApplication::processEvents();
        sheet->grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
    }
    TestSupport::SqliteDb sqlite;
    std::unique_ptr<RulesFixture> fixture;
    TDataModule1 module;
    std::unique_ptr<TInfo_pres> sheet;
};

TEST_F(TInfo_presTest, OpensOnThePrescriptionWithItsTabsFooterAndPlan)
{
    EXPECT_EQ(Global_v::Id_prop_courant, "LOT0000001");
    EXPECT_EQ(Global_v::Cle_propriete, "004101");
    EXPECT_EQ(module.wwMunicipa->value("CODE_MUNIC").toString(), "12345");
    EXPECT_EQ(qobject_cast<QLineEdit*>(sheet->control("E_1"))->text(), "4");
    auto* tabs = qobject_cast<QTabWidget*>(sheet->control("TabbedNotebook2"));
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Parcelle", "Plants", "Récolte", "Autres", "Autres2", "Volume/essence", "Faunique",
                                     "Ppmv1", "Ppmv2", "Bandes", "Paf"}));
    // Only viewing the prescription must not create its Pres_mem row.
    EXPECT_EQ(fixture->count("Pres_mem", "NO_PRESC = '0103207000001'"), 0) << "looking at it writes no text row";
    shot("parcelle");

    // Tab 5 is "Volume/essence". The footer formats TNM_NB_HA 1234.5 as "1 234.50" and SURFT_HA 12
    // as "12.00".
    tabs->setCurrentIndex(5);
    auto* footer = qobject_cast<QTableWidget*>(sheet->control("wwDBGrid3_footer"));
    ASSERT_TRUE(footer->item(0, 1));
    EXPECT_EQ(footer->item(0, 1)->text(), "1 234.50");
    EXPECT_EQ(footer->item(0, 6)->text(), "12.00");
    shot("volume");

    // Tab 10 is "Paf". Button4Click fills the plan list from the lot's PG lines, here stand 3,
    // SAB, and shows GroupBox5.
    tabs->setCurrentIndex(10);
    sheet->Button4Click();
    auto* plan = qobject_cast<QListWidget*>(sheet->control("List_trav_paf"));
    ASSERT_EQ(plan->count(), 1);
    EXPECT_TRUE(plan->item(0)->text().startsWith("3 SAB"));
    EXPECT_TRUE(sheet->control("GroupBox5")->isVisibleTo(sheet.get()));
    shot("paf");
}

// The density list shows its dictionary's items and keeps the chosen item's code, the form the
// stands and the demonstration's prescriptions hold.
TEST_F(TInfo_presTest, DensityListKeepsTheChosenItemsCode)
{
    auto* density = sheet->findChild<QComboBox*>(QStringLiteral("E_15"));
    ASSERT_TRUE(density);
    const int item = density->findText(QStringLiteral("B - 61 à 80 %"));
    ASSERT_GE(item, 0);
    // Chosen as a user does with the keyboard: the list opened, the item made current, Enter.
    density->setFocus();
    density->showPopup();
    density->view()->setCurrentIndex(density->model()->index(item, density->modelColumn()));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(density->view(), &enter);
    QApplication::processEvents();
    Dataset* prescription = module.Inf_pres;
    EXPECT_EQ(density->currentText(), QStringLiteral("B - 61 à 80 %"));
    ASSERT_TRUE(prescription->isEditing());
    // Choosing the item puts the prescription in edit and stores only its leading code, "B", while
    // the box shows the full text.
    EXPECT_EQ(prescription->value("DENSITE").toString(), "B");
}

// The lot's stands list and parcels list copy the row chosen in them; the list closes before that
// row becomes current, and one closed without a choice copies nothing.
TEST_F(TInfo_presTest, AStandOrParcelChosenInItsListIsCopied)
{
    fixture->addPrescription("0103207000002");
    fixture->exec("UPDATE Inf_pres SET PNO_PARC = '7', RELIEF = 'B', PUNITE = '3.5' WHERE NO_PRESC = '0103207000002'");
    fixture->exec("UPDATE Inf_peup SET DENSITE = 'C', HAUT = '4' WHERE ID_PEUP = 'S000000003'");
    struct Case {
        const char* list;
        const char* item;
        bool escape;
        const char* fields;
        const char* expected;
    };
    // With Escape, the prescription keeps its own values: empty NOM_P and DENSITE, HAUT 12, or
    // parcel 4, relief A and no PUNITE. With Return, the stand's SAB, C and 4 are copied, or the
    // other prescription's parcel 7, B and 3.5.
    const Case cases[] = {
        {"E_12a", "3", true, "NOM_P|DENSITE|HAUT", "||12"},
        {"E_12a", "3", false, "NOM_P|DENSITE|HAUT", "SAB|C|4"},
        {"E_1a", "7", true, "PNO_PARC|RELIEF|PUNITE", "4|A|"},
        {"E_1a", "7", false, "PNO_PARC|RELIEF|PUNITE", "7|B|3.5"},
    };
    Dataset* prescription = module.Inf_pres;
    for (const Case& c : cases) {
        // Each case starts again from prescription 0103207000001: cancel drops the previous case's
        // copied values, then the edit is reopened.
        ASSERT_TRUE(prescription->locate("NO_PRESC", "0103207000001"));
        prescription->cancel();
        ASSERT_TRUE(prescription->edit());
        auto* list = sheet->findChild<QComboBox*>(QLatin1String(c.list));
        ASSERT_TRUE(list);
        list->setFocus();
        // The list reads the lot's rows when it opens, so findText can only be called after
        // showPopup.
        list->showPopup();  // opening reads the lot's rows
        QApplication::processEvents();
        const int item = list->findText(QLatin1String(c.item));
        ASSERT_GE(item, 0) << c.list;
        list->view()->setCurrentIndex(list->model()->index(item, list->modelColumn()));
        QKeyEvent key(QEvent::KeyPress, c.escape ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list->view(), &key);
        QApplication::processEvents();
        QStringList values;
        for (const QString& field : QString(c.fields).split('|')) values << prescription->value(field).toString();
        EXPECT_EQ(values.join('|'), QString(c.expected)) << c.list << (c.escape ? " closed by Escape" : " chosen");
    }
}

TEST_F(TInfo_presTest, WorksButtonMarksTheRequiredFieldsOnlyWhileEditing)
{
    Messages::Recorder messages;
    // Outside an edit, the works button paints nothing. In edit, it paints E_16 and E_4 but not
    // E_17.
    sheet->SpeedButton6Click();
    EXPECT_FALSE(FieldSearch::isPainted(sheet->control("E_16")));
    ASSERT_TRUE(module.Inf_pres->edit());
    sheet->SpeedButton6Click();
    EXPECT_TRUE(FieldSearch::isPainted(sheet->control("E_16")));
    EXPECT_TRUE(FieldSearch::isPainted(sheet->control("E_4")));
    EXPECT_FALSE(FieldSearch::isPainted(sheet->control("E_17")));
    shot("marking");
    // The next navigator button gives the colours back.
    qobject_cast<DbNavigator*>(sheet->control("DBNavigator1"))->click(DbNavigator::Cancel);
    EXPECT_FALSE(FieldSearch::isPainted(sheet->control("E_16")));
}

TEST_F(TInfo_presTest, PrintAndFieldFormButtonsCheckFirst)
{
    Messages::Recorder messages;
    // In order, the four messages come from: the field-form button outside an edit, the print
    // button with no print hook, the print button while the prescription is edited, and the
    // field-form button in edit. With the hook set and no edit, the print goes through at scale 0
    // without a message.
    sheet->SpeedButton13Click();
    sheet->SpeedButton12Click();
    int printed = -1;
    sheet->printPrescription = [&](int scale) { printed = scale; };
    sheet->SpeedButton12Click();
    EXPECT_EQ(printed, 0);
    ASSERT_TRUE(module.Inf_pres->edit());
    sheet->SpeedButton12Click();
    sheet->SpeedButton13Click();
    EXPECT_EQ(messages.shown, (QStringList{"Vous devez être en édition/insertion.", "Cette fonction n'est pas encore disponible.",
                                           "Vous devez sauvegarder votre prescription !!!",
                                           "Cette fonction n'est pas encore disponible."}));
    module.Inf_pres->cancel();
}

// Both prints read the prescription as stored: while it is edited, the print at a typed scale is
// refused as "Impr." is, before the scale is asked.
TEST_F(TInfo_presTest, BothPrintsRefuseAPrescriptionBeingEdited)
{
    Messages::Recorder messages;
    const auto previous = Form_tools_g::askText;
    int asked = 0;
    // The question is stubbed to type 20000, and the previous hook is restored afterwards since it
    // is static.
    Form_tools_g::askText = [&](const QString&, const QString&, QString& text) {
        ++asked;
        text = "20000";
        return true;
    };
    QList<int> printed;
    sheet->printPrescription = [&](int scale) { printed << scale; };
    ASSERT_TRUE(module.Inf_pres->edit());
    sheet->SpeedButton12Click();
    // While in edit, the scale print is refused before the question. The single question counted
    // comes from the call after the cancel, which prints at 20000.
    sheet->printAtScaleClick();
    module.Inf_pres->cancel();
    sheet->printAtScaleClick();
    Form_tools_g::askText = previous;
    EXPECT_EQ(messages.shown, (QStringList{"Vous devez sauvegarder votre prescription !!!",
                                           "Vous devez sauvegarder votre prescription !!!"}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(printed, QList<int>{20000});
}

// The typed scale of the pop-up command: caption "Entrez l'échelle désirée", prompt "Entrer"; a
// whole number prints at that scale, anything else is told and prints nothing, Cancel is silent.
TEST_F(TInfo_presTest, VariableScaleAsksItsCaptionAndPrompt)
{
    Messages::Recorder messages;
    const auto previous = Form_tools_g::askText;
    QStringList asked;
    QString answer;
    bool accept = true;
    Form_tools_g::askText = [&](const QString& title, const QString& prompt, QString& text) {
        asked << title + "|" + prompt;
        text = answer;
        return accept;
    };
    QList<int> printed;
    sheet->printPrescription = [&](int scale) { printed << scale; };
    // "20000" prints at that scale. "1:20000" is not a whole number: it shows one message and
    // prints nothing. The refused third question prints nothing and shows nothing, yet all three
    // calls ask with the same caption and prompt.
    for (const char* typed : {"20000", "1:20000"}) {
        answer = typed;
        sheet->printAtScaleClick();
    }
    accept = false;
    sheet->printAtScaleClick();
    Form_tools_g::askText = previous;
    EXPECT_EQ(asked, QStringList(QVector<QString>(3, "Entrez l'échelle désirée|Entrer").toList()));
    EXPECT_EQ(printed, QList<int>{20000});
    EXPECT_EQ(messages.shown.size(), 1);
}

} // namespace
