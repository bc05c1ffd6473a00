// The choice-list window's lists: which list a node loads, what the grid shows, and what becomes
// of typed rows when the user goes to another list.
#include <QSet>
#include <gtest/gtest.h>

#include "../rules/RulesFixture.h"
#include "platform/Dataset.h"
#include "shell/MainSchema.h"
#include "shell/SchemaDefinition.h"
#include "shell/reference/ChoiceListEditor.h"

namespace {

// Builds one "field:width:title" entry per editor column, in column order, so a test can compare
// the whole grid layout in one assertion, e.g. "Description:40:Description".
QStringList titles(const ChoiceListEditor& editor)
{
    QStringList out;
    for (const auto& c : editor.columns()) out << QStringLiteral("%1:%2:%3").arg(c.field).arg(c.width).arg(c.title);
    return out;
}

// Walks the dataset from first() to eof(), so its cursor ends past the last row; the descriptions
// come back in the order the dataset holds them.
QStringList descriptions(Dataset* list)
{
    QStringList out;
    for (list->first(); !list->eof(); list->next()) out << list->field("DESCRIPTION").asString();
    return out;
}

// Adds two STATUT rows, two RESP rows with only Tremblay active, and one ZONE row, plus one
// keyword row. STATUT is inserted as Particulier then Compagnie, so the cases expecting Compagnie
// first show that the list orders its rows by description rather than by insertion.
void addDictionaryRows(RulesFixture& f)
{
    f.exec("INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION, ACTIF) VALUES "
           "('STATUT', 'Particulier', 0), ('STATUT', 'Compagnie', 0), ('RESP', 'Tremblay', 1), ('RESP', 'Gagnon', 0), "
           "('ZONE', 'Agricole', 0)");
    f.exec("INSERT INTO Choix_m_o (MOT_CLE, DESCRIP, ANGLAIS) VALUES ('PROD', 'Production', 'Yield')");
}

} // namespace

// Every node must sit in a known folder, and its codes must be distinct: the set of codes keeps
// all 81 only if none repeats.
TEST(ChoiceListTree, SixFoldersAndEightyOneListsWithDistinctCodes)
{
    EXPECT_EQ(ChoiceLists::folders().size(), 6);
    EXPECT_EQ(ChoiceLists::nodes().size(), 81);
    QSet<int> codes;
    for (const auto& node : ChoiceLists::nodes()) {
        codes.insert(node.code);
        EXPECT_TRUE(ChoiceLists::folders().contains(QString::fromUtf8(node.folder))) << node.code;
        // A node must need the quote database exactly when its kind is Quote, so the two checks
        // can never disagree.
        EXPECT_EQ(ChoiceLists::onQuoteDatabase(node.code), node.kind == ChoiceLists::Kind::Quote) << node.code;
    }
    EXPECT_EQ(codes.size(), 81);
    // 100 is no node's code, so lookup must return null rather than a nearby node.
    EXPECT_EQ(ChoiceLists::find(100), nullptr);
}

TEST(ChoiceListLoading, EachCodeLoadsItsListAndColumns)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        addDictionaryRows(f);
        // The editor is given both lists: the first one holds lists of the main database, and the
        // second one holds quote lists (see code 601 in the next test).
        ChoiceListEditor editor(f.catalogue.ADODict_list, f.catalogue.ADODict_list2);
        struct Case {
            int code;
            QStringList columns;
            bool keywords;
            // Only checked for lists whose first column is Description; empty for lists with no
            // dictionary rows added.
            QStringList rows; // descriptions of a dictionary list, in order
        };
        // Every column of a reference table under its French title.
        const QStringList municipa = [&] {
            // Ten named columns followed by U_CADAST1 to U_CADAST9, nineteen columns in all, each
            // 20 wide.
            QStringList all{"CODE_MUNIC:20:Code", "NOM_MUNIC:20:Municipalité", "AGENCE:20:Agence", "COMTE:20:Comté",
                            "MUNICIPAL:20:Nom officiel", "M_R_C:20:M.R.C.", "NO_DEPOT:20:No dépôt",
                            "REG_ECOL:20:Région écologique", "SECTEUR:20:Secteur",
                            "UNITE_A:20:Unité d'aménagement"};
            for (int i = 1; i <= 9; ++i) all << QString("U_CADAST%1:20:Cadastre %1").arg(i);
            return all;
        }();
        // Codes 407 and 514 both expect Gagnon before Tremblay, with an Actif column; 405 expects
        // no rows because no rows were added for it; 207 is the only keyword list.
        const Case cases[] = {
            {101, {"Description:40:Description"}, false, {"Compagnie", "Particulier"}},
            {407, {"Description:40:Description", "Actif:20:Actif"}, false, {"Gagnon", "Tremblay"}},
            {514, {"Description:40:Description", "Actif:20:Actif"}, false, {"Gagnon", "Tremblay"}},
            {405, {"Description:40:Description"}, false, {}},
            {207, {"Mot_cle:40:Mot_cle"}, true, {}},
            {202, municipa, false, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            ASSERT_EQ(editor.load(c.code), ChoiceListEditor::Result::Loaded);
            EXPECT_EQ(editor.list(), f.catalogue.ADODict_list);
            EXPECT_EQ(editor.keywords(), c.keywords);
            QStringList shown = titles(editor);
            // Case is folded on both sides only for the reference table, since its column names
            // come from the engine.
            if (c.code == 202) {
                // PostgreSQL answers the names in lower case; the grid shows what the engine answers.
                for (QString& s : shown) s = s.toUpper();
                QStringList expected = c.columns;
                for (QString& s : expected) s = s.toUpper();
                EXPECT_EQ(shown, expected);
            } else {
                EXPECT_EQ(shown, c.columns);
            }
            // The rows are compared only for lists whose first column is Description.
            if (c.columns.first().startsWith("Description")) EXPECT_EQ(descriptions(editor.list()), c.rows);
        }
        // A table with the program's integer key shows every column but that one.
        ASSERT_EQ(editor.load(203), ChoiceListEditor::Result::Loaded);
        // Code 203's table has an ID column in the dataset, yet the grid lists only its three
        // other columns.
        EXPECT_EQ(titles(editor).join(",").toUpper(), QString("CODE:20:Code,NOM:20:Nom,UNITE_C:20:Unité de cadastre").toUpper());
        EXPECT_TRUE(editor.list()->hasField("ID"));

        // A folder node keeps the list shown.
        EXPECT_EQ(editor.load(3), ChoiceListEditor::Result::Unchanged);
        // Loading a folder node returns Unchanged and leaves code() and the open list at 203.
        EXPECT_EQ(editor.code(), 203);
        EXPECT_TRUE(editor.list()->active());
    });
}

TEST(ChoiceListLoading, QuoteListsNeedTheQuoteDatabase)
{
    // Two separate SQLite databases; the quote one is attached to the catalogue only later, at
    // attachFdm.
    TestSupport::SqliteDb main, quotes;
    RulesFixture f(main.db());
    ChoiceListEditor editor(f.catalogue.ADODict_list, f.catalogue.ADODict_list2);
    ASSERT_EQ(editor.load(101), ChoiceListEditor::Result::Loaded);

    // Without the quote database the load is refused with one fixed message, and the editor keeps
    // list 101 open.
    EXPECT_EQ(editor.load(601), ChoiceListEditor::Result::Refused);
    EXPECT_EQ(f.messages->shown, QStringList{ChoiceListEditor::quoteDatabaseMissingText()});
    EXPECT_EQ(editor.code(), 101);
    EXPECT_TRUE(editor.list()->active());

    execSql(quotes.db(), "CREATE TABLE Devis_Acces (Type_Acces VARCHAR(20), Description_Acces VARCHAR(200))");
    execSql(quotes.db(), "INSERT INTO Devis_Acces VALUES ('Chemin', 'Chemin forestier')");
    f.catalogue.attachFdm(quotes.db());
    // Once attached, quote list 601 loads into the second dataset and the first one is closed.
    ASSERT_EQ(editor.load(601), ChoiceListEditor::Result::Loaded);
    EXPECT_EQ(editor.list(), f.catalogue.ADODict_list2);
    EXPECT_EQ(titles(editor), (QStringList{"Type_Acces:20:Type_Acces", "Description_Acces:20:Description_Acces"}));
    EXPECT_EQ(editor.list()->recordCount(), 1);
    EXPECT_FALSE(f.catalogue.ADODict_list->active());
}

TEST(ChoiceListEditing, NewRowsTakeTheirDictionaryAndTypedRowsSurviveAChangeOfList)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);
        addDictionaryRows(f);
        ChoiceListEditor editor(f.catalogue.ADODict_list, f.catalogue.ADODict_list2);
        ASSERT_EQ(editor.load(205), ChoiceListEditor::Result::Loaded);
        Dataset* list = editor.list();
        ASSERT_TRUE(list->append());
        list->field("DESCRIPTION").setValue("Forestière");
        // Going to another list posts the typed row, with the dictionary of the list it was typed in.
        ASSERT_EQ(editor.load(101), ChoiceListEditor::Result::Loaded);
        EXPECT_EQ(f.count("Liste_choix_dict", "DICTIONNAIRE = 'ZONE' AND DESCRIPTION = :d", {{"d", "Forestière"}}), 1);

        // An appended row nobody typed into is dropped.
        ASSERT_TRUE(editor.list()->append());
        // An untouched appended row is discarded on the change, so STATUT still has just its two
        // rows.
        ASSERT_EQ(editor.load(205), ChoiceListEditor::Result::Loaded);
        EXPECT_EQ(f.count("Liste_choix_dict", "DICTIONNAIRE = 'STATUT'"), 2);

        // A row the database refuses keeps the user on the list with what was typed.
        f.exec("INSERT INTO Choix_m_o (MOT_CLE) VALUES ('DOUBLE')");
        // The index is made after the duplicate exists, so the row typed below breaks it when it
        // is posted.
        f.exec("CREATE UNIQUE INDEX choix_m_o_unique ON Choix_m_o (MOT_CLE)");
        ASSERT_EQ(editor.load(207), ChoiceListEditor::Result::Loaded);
        ASSERT_TRUE(editor.list()->append());
        editor.list()->field("MOT_CLE").setValue("DOUBLE");
        f.messages->shown.clear();
        // The failed post refuses the change of list: one message, code 207 kept, and the row
        // still in Insert state with its typed value.
        EXPECT_EQ(editor.load(101), ChoiceListEditor::Result::Refused);
        EXPECT_EQ(f.messages->shown.size(), 1);
        EXPECT_EQ(editor.code(), 207);
        EXPECT_EQ(editor.list()->state(), Dataset::State::Insert);
        EXPECT_EQ(editor.list()->field("MOT_CLE").asString(), "DOUBLE");
    });
}

TEST(ChoiceListSchema, ResponsibleListsGainTheirActiveColumnWithEveryoneActive)
{
    onEachEngine([](const QSqlDatabase& db) {
        QString error;
        ASSERT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
        // A database as the first version of the program left it: no ACTIF column, step 2 not run.
        execSql(db, "ALTER TABLE Liste_choix_dict DROP COLUMN ACTIF");
        execSql(db, "DELETE FROM Version_schema WHERE ETAPE >= 2");
        execSql(db, "INSERT INTO Liste_choix_dict (DICTIONNAIRE, DESCRIPTION) VALUES ('RESP', 'Tremblay')");
        ASSERT_TRUE(MainSchema::ensure(db, &error)) << error.toStdString();
        // The migrated column starts at 1 for rows that existed before it.
        EXPECT_EQ(queryValue(db, "SELECT ACTIF FROM Liste_choix_dict WHERE DESCRIPTION = 'Tremblay'").toInt(), 1);
        EXPECT_EQ(MainSchema::version(db), MainSchema::latestVersion());
    });
}

TEST(ChoiceListEditing, AMunicipalityOrUnitThatLotsNameKeepsItsRowAndCode)
{
    onEachEngine([](const QSqlDatabase& db) {
        RulesFixture f(db);  // lot LOT0000001 in municipality 12345, cadastral unit C004
        f.exec("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC) VALUES ('54321', 'Saint-Roch')");
        f.exec("INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS) VALUES ('C005', 'Seigneurie')");
        ChoiceListEditor editor(f.catalogue.ADODict_list, f.catalogue.ADODict_list2);
        struct Case {
            int list;
            const char* key;
            const char* used;
            const char* unused;
            const char* deleted;  // the refusal of the used row's deletion
        };
        // Each refusal text is compared whole, counts and punctuation included.
        const Case cases[] = {
            {202, "CODE_MUNIC", "12345", "54321",
             "La municipalité 12345 est utilisée par 1 lot : elle ne peut pas être détruite, les lots sortiraient des "
             "listes. Recodez d'abord les lots (« Opérations spéciales »)."},
            {201, "CODE_CADAS", "C004", "C005",
             "L'unité de cadastre C004 est utilisée par 1 lot : elle ne peut pas être détruite, les lots sortiraient "
             "des listes. Recodez d'abord les lots (« Opérations spéciales »)."},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            ASSERT_EQ(editor.load(c.list), ChoiceListEditor::Result::Loaded);
            Dataset* list = editor.list();
            // Codes 202 and 201 map to Municipa and U_cadast, which the counts below query.
            const QString table = c.list == 202 ? "Municipa" : "U_cadast";
            ASSERT_TRUE(list->locate(c.key, c.used));
            f.messages->shown.clear();
            // The used row cannot be deleted, and the exact refusal text is shown once.
            EXPECT_FALSE(list->deleteRecord());
            EXPECT_EQ(f.messages->shown, QStringList{c.deleted});
            // Its code changed in the grid would leave the lot behind just the same.
            ASSERT_TRUE(list->edit());
            // Changing the key of a used row is refused at post as well, since the lot would lose
            // its reference.
            list->field(c.key).setValue("9999");
            f.messages->shown.clear();
            EXPECT_FALSE(list->post());
            ASSERT_EQ(f.messages->shown.size(), 1);
            EXPECT_TRUE(f.messages->shown.first().contains("son code ne peut pas changer")) << f.messages->shown.first();
            // cancel() drops the edit, so the used code is still in the table once.
            list->cancel();
            EXPECT_EQ(f.count(table, QString("%1 = :c").arg(c.key), {{"c", c.used}}), 1);
            // A row no lot names goes.
            ASSERT_TRUE(list->locate(c.key, c.unused));
            EXPECT_TRUE(list->deleteRecord());
            EXPECT_EQ(f.count(table, QString("%1 = :c").arg(c.key), {{"c", c.unused}}), 0);
        }
    });
}
