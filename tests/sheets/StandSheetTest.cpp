// The stand sheet over the data module's datasets with the record rules: species boxes filled
// from ESS_P and written back by the rule, the prism editor converting only a count typed since
// entering it, "K" and the generated inventory rows.
#include <QApplication>
#include <QComboBox>
#include <QAbstractItemDelegate>
#include <QTableView>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/StandImport.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/StandInventory.h"
#include "sheets/StandRecords.h"
#include "sheets/StandSheetLayout.h"
#include "sheets/TInfo_peup.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/rules/RecordRules.h"

namespace {

// Each test runs on a SQLite schema created by MainSchema. It has species SAB and EPN, both with
// coefficient 0.45 and solid ratio 0.9, and stand P000000001 with ESS_P 'SAB/EPN', an inventory
// with NB_PE 5 and HAUT_SAB 12, and one PG works line. The sheet is built and shown on that stand,
// with the program's rule context.
class StandSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        Global_v::reset();
        QString error;
        // ensure creates the main schema on the empty database; on failure its error text is
        // printed with the assertion.
        ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error.toStdString();
        // The PRIORITE and PROGRAM dictionary entries are inserted out of order, so the works grid
        // test can see that its lists are sorted.
        for (const char* sql : {
                 "INSERT INTO Essence (CODE_ESS, NOM_ESS, Coef_def, Solide_app, ARCHIVE) VALUES ('SAB', 'Sapin', 0.45, 0.9, 0)",
                 "INSERT INTO Essence (CODE_ESS, NOM_ESS, Coef_def, Solide_app, ARCHIVE) VALUES ('EPN', 'Épinette noire', 0.45, 0.9, 0)",
                 "INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, LOT) VALUES ('LOT0000001', '0001', '01', 'A')",
                 "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, ESS_P) VALUES ('P000000001', 'LOT0000001', '1', 'SAB/EPN')",
                 "INSERT INTO Inf_inv (ID_PEUP, NB_PE, HAUT_SAB) VALUES ('P000000001', 5, 12)",
                 "INSERT INTO Banque_t (ID_PEUP, ID_PROP, ETAT, CODE_INT, SUPERF_P) VALUES ('P000000001', 'LOT0000001', 'PG', '012', 2.5)",
                 "INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION) VALUES ('PRIORITE', '2'), ('PRIORITE', '1'), "
                 "('PROGRAM', '2026'), ('PROGRAM', '2025'), ('TENURE', '4A1 Producteur individuel')",
             })
            execSql(db(), QString::fromUtf8(sql));
        catalogue_.createCatalogue(&owner_, db());
        RecordRules::attach(catalogue_, RecordRules::programContext());
        // The recorder exists before the sheet is built, so any message shown from then on is
        // captured.
        messages_ = std::make_unique<Messages::Recorder>();
        sheet_ = std::make_unique<TInfo_peup>(nullptr, &catalogue_);
        sheet_->build();
        ASSERT_TRUE(StandRecords::showStand(catalogue_, "P000000001"));
    }
    void TearDown() override
    {
        // The sheet goes before the catalogue, whose datasets its controls are bound to.
        sheet_.reset();
        messages_.reset();
        catalogue_.destroyCatalogue();
        Global_v::reset();
    }
    QSqlDatabase db() const { return sqlite_.db(); }
    template <class T>
    T* get(const QString& name) const
    {
        // qobject_cast yields null when no control has that name or its type differs; the tests'
        // assertions on the pointer catch both.
        return qobject_cast<T*>(sheet_->control(name));
    }
    // A count typed in a species' prism editor, then the editor left.
    void typePrism(const QString& code, const QString& text, bool typed = true)
    {
        auto* prism = get<QLineEdit>(StandSheetLayout::inventoryEditor(code, 0));
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(prism, &in);
        if (typed) {
            prism->setText(text);
            emit prism->textEdited(text);
        }
        emit prism->editingFinished();
    }
    // Reads the ST_ column of the given species code from the inventory dataset.
    double st(const char* code) const { return catalogue_.wwInf_inv->value(QStringLiteral("ST_") + code).toDouble(); }

    TestSupport::SqliteDb sqlite_;
    QObject owner_;
    DatasetCatalogue catalogue_;
    std::unique_ptr<Messages::Recorder> messages_;
    std::unique_ptr<TInfo_peup> sheet_;
};

TEST_F(StandSheetTest, SpeciesBoxesFollowEssPAndArePostedBackPadded)
{
    QStringList shown;
    // The six main species boxes show ESS_P split on '/': two codes and four empty boxes. The
    // lower species are all empty, because ESS_P_SI was never set.
    for (const QString& name : StandSheetLayout::mainSpeciesEditors()) shown << get<QComboBox>(name)->currentText();
    EXPECT_EQ(shown, (QStringList{"SAB", "EPN", "", "", "", ""}));
    EXPECT_EQ(sheet_->lowerSpecies(), (QStringList{"", "", "", "", "", ""}));
    Dataset& stand = *catalogue_.Inf_peup;
    ASSERT_TRUE(stand.edit());
    // Typing BOP in E_9 ends up as the first lower species. On post, the rule writes six slots,
    // each padded to three characters and joined by '/'.
    get<QComboBox>("E_9")->setEditText("BOP");
    ASSERT_TRUE(stand.post()) << messages_->shown.join('\n').toStdString();
    EXPECT_EQ(queryValue(db(), "SELECT ESS_P FROM Inf_peup").toString(), "SAB/EPN/   /   /   /   ");
    EXPECT_EQ(queryValue(db(), "SELECT ESS_P_SI FROM Inf_peup").toString(), "BOP/   /   /   /   /   ");
    // The navigator's insert empties the boxes.
    sheet_->NavigatorClick(4);
    EXPECT_EQ(sheet_->mainSpecies(), (QStringList{"", "", "", "", "", ""}));
    EXPECT_EQ(Global_v::Champ_cle_courant, "ID_PEUP");
}

TEST_F(StandSheetTest, PrismEditorConvertsOnlyATypedCount)
{
    struct Case {
        const char* nbPe;
        const char* count;
        double first, second;  // after typing, after entering and leaving again untouched
        int messages;
    };
    // The valid rows fit ST = count × 2 / NB_PE: 7 × 2 / 5 = 2.8 and 7 × 2 / 1 = 14. An empty,
    // zero or non-numeric NB_PE gives one message and leaves ST_SAB at the 14 of the previous
    // case.
    const Case cases[] = {
        {"5", "7", 2.8, 2.8, 0}, {"1", "7", 14, 14, 0}, {"", "7", 14, 14, 1}, {"0", "9", 14, 14, 1}, {"x", "9", 14, 14, 1},
    };
    auto* nbPe = get<QLineEdit>("E_14");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Nb. PE ") + c.nbPe);
        messages_->shown.clear();
        // NB_PE is typed through its editor, E_14, with textEdited emitted so the sheet sees it as
        // typed.
        nbPe->setText(c.nbPe);
        emit nbPe->textEdited(c.nbPe);
        typePrism("SAB", c.count);
        EXPECT_DOUBLE_EQ(st("SAB"), c.first);
        // Entering and leaving the prism editor without typing must not convert again. Otherwise
        // 2.8 would become 2.8 × 2 / 5.
        typePrism("SAB", QString(), false);
        EXPECT_DOUBLE_EQ(st("SAB"), c.second);
        EXPECT_EQ(messages_->shown.size(), c.messages);
    }
    // The volume followed the last converted count (14 × 12 × 0.45 × 0.9).
    EXPECT_DOUBLE_EQ(catalogue_.wwInf_inv->value("VOL_H_SAB").toDouble(), 68.04);
    EXPECT_FALSE(get<QLineEdit>("E_SABb")->isEnabled()) << "the volume is not typed";
}

TEST_F(StandSheetTest, ImportButtonNeedsEditingThenSaysItIsMissing)
{
    // Outside an edit, "K" shows the editing message. In edit, with no import hook set, it shows
    // the "not yet available" message. With the hook set, it calls the hook once and shows nothing
    // more.
    sheet_->KClick();
    ASSERT_TRUE(catalogue_.Inf_peup->edit());
    sheet_->KClick();
    EXPECT_EQ(messages_->shown,
              (QStringList{"Vous devez être en édition/insertion.", "Cette fonction n'est pas encore disponible."}));
    int imports = 0;
    TInfo_peup::importStands = [&](TInfo_peup&) { ++imports; };
    sheet_->KClick();
    // The hook is static, so it is cleared before the next test.
    TInfo_peup::importStands = nullptr;
    EXPECT_EQ(imports, 1);
}

TEST_F(StandSheetTest, InventoryRowsAreGeneratedPerSpecies)
{
    // The two inventory pages hold 26 species in all. Each species has a label and eight editors,
    // indexes 0 to 7.
    const QStringList codes = StandInventory::firstPageSpecies() + StandInventory::nextPageSpecies();
    EXPECT_EQ(codes.size(), 26);
    for (const QString& code : codes) {
        ASSERT_TRUE(get<QLabel>("L_" + code)) << code.toStdString();
        for (int i = 0; i < 8; ++i) {
            auto* editor = get<QLineEdit>(StandSheetLayout::inventoryEditor(code, i));
            ASSERT_TRUE(editor) << code.toStdString() << i;
        }
    }
    // The same kind of row gets a short caption on one page (S5) and a long one on the other (I5).
    EXPECT_EQ(get<QLabel>("L_S5")->text(), "% Prés.: ");
    EXPECT_EQ(get<QLabel>("L_I5")->text(), "% Présence: ");
    EXPECT_EQ(get<QLineEdit>("E_BOPa")->text(), "");
    // Index 0 of SAB's row shows HAUT_SAB, 12. BOP has no height, so its editor is empty.
    EXPECT_EQ(get<QLineEdit>("E_SABa")->text(), "12");
}

// The works grid's "Priorité" and "Programmer pour" columns pick from their own dictionary, with an
// empty entry to clear the cell, and the pick reaches the works line.
TEST_F(StandSheetTest, WorksGridPriorityAndProgrammeComeFromTheirDictionaries)
{
    auto* grid = get<QTableView>("wwDBGrid1");
    ASSERT_TRUE(grid);
    ASSERT_GE(grid->model()->rowCount(), 1);
    // The works lines are typed within the stand's edit, so the stand is put in edit before any
    // cell is changed.
    ASSERT_TRUE(catalogue_.Inf_peup->edit());  // the stand's works are typed within its edit
    const struct {
        int column;
        const char* header;
        QStringList items;
        const char* picked;
        const char* field;
    } cases[] = {
        {4, "Priorité", {"", "1", "2"}, "2", "PRIORITE"},
        {5, "Programmer pour", {"", "2025", "2026"}, "2026", "PROGRAM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(grid->model()->headerData(c.column, Qt::Horizontal).toString(), QString::fromUtf8(c.header));
        const QModelIndex cell = grid->model()->index(0, c.column);
        QAbstractItemDelegate* delegate = grid->itemDelegateForColumn(c.column);
        ASSERT_TRUE(delegate);
        // The delegate's editor is created without a parent owner here, so unique_ptr deletes it
        // at the end of each case.
        std::unique_ptr<QWidget> editor(delegate->createEditor(grid->viewport(), QStyleOptionViewItem(), cell));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        ASSERT_TRUE(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        // Each list starts with an empty item to clear the cell, followed by the dictionary values
        // in ascending order, whatever order they were inserted in.
        EXPECT_EQ(items, c.items);
        combo->setCurrentText(QString::fromUtf8(c.picked));
        // setModelData writes the picked text back through the grid's model, and the model's data
        // for the cell then shows it.
        delegate->setModelData(combo, grid->model(), cell);
        EXPECT_EQ(grid->model()->data(cell).toString(), QString::fromUtf8(c.picked));
    }
}

} // namespace

// "K" on the sheet with a workbook the import refuses (a word in a number column of its third
// inventory row): the whole database is as it was, no row left for the stands that were rolled
// back, and what the user had typed in the stand and its inventory is still there, being edited.
TEST_F(StandSheetTest, ARefusedImportLeavesTheDatabaseAsItWas)
{
    // The temporary directory, and the workbook in it, are removed when tmp goes out of scope.
    QTemporaryDir tmp;
    const QString path = tmp.filePath("peuplements.xlsx");
    QString output;
    // Python with openpyxl writes the workbook. inf_peup and mem_peup have two stands each, and
    // banque_t has only a header. inf_inv's second stand has the word 'quatre' as NB_PE, on sheet
    // row 3 after the header and the first stand. pe_xy and gr_xy have headers only.
    ASSERT_TRUE(StandIn::run("/usr/bin/python3",
                             {"-c",
                              "import sys, openpyxl\nwb = openpyxl.Workbook()\nwb.remove(wb.active)\n"
                              "ws = wb.create_sheet('inf_peup'); ws.append(['NO_PEUP', 'NOM_P']); ws.append(['1', 'A']); "
                              "ws.append(['2', 'B'])\n"
                              "ws = wb.create_sheet('mem_peup'); ws.append(['NO_PEUP', 'MEMO_PEUP']); ws.append(['1', 'x']); "
                              "ws.append(['2', 'y'])\n"
                              "ws = wb.create_sheet('banque_t'); ws.append(['NO_PEU', 'CODE_INT'])\n"
                              "ws = wb.create_sheet('inf_inv'); ws.append(['NO_PEU', 'NB_PE']); ws.append(['1', 4]); "
                              "ws.append(['2', 'quatre'])\n"
                              "for name in ('pe_xy', 'gr_xy'):\n"
                              "    ws = wb.create_sheet(name); ws.append(['NUM_PEU', 'longitude', 'latitude'])\n"
                              "wb.save(sys.argv[1])",
                              path},
                             &output))
        << output.toStdString();
    // The stand has its texts row already: its edit writes nothing before the import.
    execSql(db(), "INSERT INTO Mem_peup (ID_PEUP) VALUES ('P000000001')");
    // The texts dataset is refreshed so it sees the inserted row. The dump taken after it
    // therefore counts that row as part of the starting state.
    catalogue_.mem_peup->refresh();
    const QMap<QString, QString> before = TestSupport::databaseDump(db());
    ASSERT_TRUE(catalogue_.Inf_peup->edit());
    // E_12 is bound to COUV. Typing there, then leaving, puts 77 in the stand's field without
    // storing it.
    auto* cover = get<QLineEdit>("E_12");
    cover->setText("77");
    emit cover->textEdited("77");
    emit cover->editingFinished();
    ASSERT_EQ(catalogue_.Inf_peup->field("COUV").asString(), "77");
    Dataset& inventory = *catalogue_.wwInf_inv;
    ASSERT_EQ(inventory.field("ID_PEUP").asString(), "P000000001");
    ASSERT_TRUE(inventory.edit());
    inventory.field("HAUT_SAB").setValue(15);
    // "K" with the workbook: the import is refused.
    const auto pressK = [&] {
        // The hook stands in for the sheet's import. It runs the field-form import for LOT0000001,
        // requires it to fail, then has StandRecords reload the current stand as the sheet does
        // after an import.
        TInfo_peup::importStands = [&](TInfo_peup& sheet) {
            QString error;
            const auto book = FieldWorkbook::Workbook::open(path, &error);
            ASSERT_TRUE(book) << error.toStdString();
            StandImport::Context context{catalogue_, "LOT0000001", {}};
            EXPECT_FALSE(StandImport::Import_kizeo_peup(*book, context).ok);
            if (StandRecords* records = sheet.records()) records->standChanged();
        };
        sheet_->KClick();
        TInfo_peup::importStands = nullptr;
    };
    pressK();
    // The message names the sheet, the column, the row (3, counting the header) and the refused
    // value.
    EXPECT_EQ(messages_->shown, QStringList{"Une erreur est survenue dans la feuille « inf_inv » du classeur du formulaire terrain : colonne NB_PE, ligne 3, "
                                            "valeur « quatre » : un nombre est attendu."});
    // The dump equal to the one taken before the edit shows that nothing the import wrote, and
    // nothing pending in the stand or its inventory, reached the database.
    EXPECT_EQ(TestSupport::databaseDump(db()), before);
    EXPECT_EQ(catalogue_.Inf_peup->field("ID_PEUP").asString(), "P000000001");
    EXPECT_EQ(catalogue_.Inf_peup->state(), Dataset::State::Edit);
    EXPECT_EQ(catalogue_.Inf_peup->field("COUV").asString(), "77");
    EXPECT_EQ(cover->text(), "77");
    EXPECT_EQ(inventory.state(), Dataset::State::Edit);
    EXPECT_EQ(inventory.field("ID_PEUP").asString(), "P000000001");
    EXPECT_EQ(inventory.field("HAUT_SAB").asString(), "15");
    // Saved, the typing is the stand's.
    ASSERT_TRUE(inventory.post());
    ASSERT_TRUE(catalogue_.Inf_peup->post()) << messages_->shown.join('\n').toStdString();
    EXPECT_EQ(queryValue(db(), "SELECT COUV FROM Inf_peup WHERE ID_PEUP = 'P000000001'").toString(), "77");
    EXPECT_EQ(queryValue(db(), "SELECT HAUT_SAB FROM Inf_inv WHERE ID_PEUP = 'P000000001'").toInt(), 15);

    // A new stand being typed in comes back being inserted, with what was typed.
    messages_->shown.clear();
    // The new baseline includes the values just posted, so the second refusal is compared against
    // it.
    const QMap<QString, QString> saved = TestSupport::databaseDump(db());
    // append starts the insertion of a new stand. After the refused import, it must still be in
    // Insert state with its typed COUV of 55.
    ASSERT_TRUE(catalogue_.Inf_peup->append()) << messages_->shown.join('\n').toStdString();
    cover->setText("55");
    emit cover->textEdited("55");
    emit cover->editingFinished();
    pressK();
    EXPECT_EQ(messages_->shown.size(), 1);
    EXPECT_EQ(TestSupport::databaseDump(db()), saved);
    EXPECT_EQ(catalogue_.Inf_peup->state(), Dataset::State::Insert);
    EXPECT_EQ(catalogue_.Inf_peup->field("COUV").asString(), "55");
    EXPECT_EQ(cover->text(), "55");
}
