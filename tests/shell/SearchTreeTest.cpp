// The owner search tree without its window, on both engines: searches, node captions, the keys and
// map requests of a click, the map positioning of a lot and the stands' area adjustment.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "EngineFixture.h"
#include "platform/Dataset.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/MainSchema.h"
#include "shell/SearchTree.h"

namespace {

// Records one findTheFeature hook call; equality compares all four fields, so whole vectors of
// calls can be checked with EXPECT_EQ and a missing or extra call shows up.
struct MapCall {
    QString layer, key, field;
    bool unique;
    bool operator==(const MapCall& o) const
    {
        return layer == o.layer && key == o.key && field == o.field && unique == o.unique;
    }
};

// kLot is the ID_PROP of the reference lot ('O') inserted in SetUp; kPresc1 is its prescription
// dated 2024 and kPresc2 its prescription dated 2023.
const QString kLot = QStringLiteral("0001010001");
const QString kPresc1 = QStringLiteral("0001010001-01");
const QString kPresc2 = QStringLiteral("0001010001-02");

// Each test builds the schema and a small dataset on a fresh engine, and the tree's hooks write
// into lists instead of acting on windows, so the tests check what the tree asked for.
class SearchTreeTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skipped engine gives the test nothing to build on, so SetUp stops before touching the
        // database.
        if (IsSkipped()) return;
        QString error;
        ASSERT_TRUE(MainSchema::ensure(db(), &error)) << error.toStdString();
        // Runs one statement with optional named bindings; the empty default map serves the plain
        // inserts.
        auto sql = [&](const char* text, const QVariantMap& v = {}) { execSql(db(), QString::fromUtf8(text), v); };
        // The doubled quote stores an apostrophe, which the "D'ANJOU" search case must still
        // match.
        sql("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0001', 'D''Anjou, Jean')");
        sql("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0002', 'Lévesque, Denis')");
        sql("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0003', '9001-2345 Québec inc.')");
        // Municipality 12345 carries agency '07' and two cadastral units; only unit 1234 has a
        // U_cadast row, and both codes appear in the node key "1234/5678///".
        sql("INSERT INTO Municipa (CODE_MUNIC, NOM_MUNIC, AGENCE, U_CADAST1, U_CADAST2) VALUES ('12345', 'Saint-Jean', "
            "'07', '1234', '5678')");
        sql("INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS) VALUES ('1234', 'Canton A')");
        // Unit 9999 is not named by the municipality, so the municipality node lists only "Canton
        // A(1234)".
        sql("INSERT INTO U_cadast (CODE_CADAS, NOM_CADAS) VALUES ('9999', 'Ailleurs')");
        sql("INSERT INTO Rang (CODE, NOM, UNITE_C) VALUES ('02', 'Rang 2', '1234')");
        // Two lots of property 01: lot 12 is the reference lot ('O'), shown bracketed and red and
        // able to expand; lot 13 ('N') gets no children.
        sql("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, UNITE_C, RANG, LOT, MUNICIP, REFERENCE) VALUES "
            "('0001010001', '0001', '01', '1234', '02', '12', '12345', 'O')");
        sql("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, UNITE_C, RANG, LOT, MUNICIP, REFERENCE) VALUES "
            "('0001010002', '0001', '01', '1234', '02', '13', '12345', 'N')");
        // Municipality 99999 has no row, so this lot is left out of the owner's lot list; as
        // property 02 it is also not offered as a lot choice.
        sql("INSERT INTO Inf_prop (ID_PROP, NO_ACT, NO_PROP, UNITE_C, RANG, LOT, MUNICIP, REFERENCE) VALUES "
            "('0001020003', '0001', '02', '1234', '03', '40', '99999', 'O')");  // municipality missing
        // Stand areas 1.234 and 2.346, plus the 3.0 stand added in the area test, total 6.58,
        // shown as "6.6 ha".
        sql("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, NOM_P, SUPERF) VALUES ('P000000001', '0001010001', '1', "
            "'ERS', 1.234)");
        sql("INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, NOM_P, SUPERF) VALUES ('P000000002', '0001010001', '2', "
            "'SAB', 2.346)");
        // Works lines are inserted with 002 before 001, yet the caption reads "EPC,PL", so codes
        // are sorted rather than taken in line order.
        sql("INSERT INTO TRAVAUX (CODE_INT, CODE_TRAV) VALUES ('001', 'EPC')");
        sql("INSERT INTO TRAVAUX (CODE_INT, CODE_TRAV) VALUES ('002', 'PL')");
        // Dates are bound as QDate values; the 2024 prescription is the newer one and is listed
        // before the 2023 one.
        sql("INSERT INTO Inf_pres (NO_PRESC, ID_PROP, DATE_PRESC, PNO_PARC) VALUES ('0001010001-01', '0001010001', "
            ":d, '3')",
            {{"d", QDate(2024, 5, 1)}});
        sql("INSERT INTO Inf_pres (NO_PRESC, ID_PROP, DATE_PRESC, PNO_PARC) VALUES ('0001010001-02', '0001010001', "
            ":d, '4')",
            {{"d", QDate(2023, 5, 1)}});
        sql("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT) VALUES ('0001010001-01', '1', '002')");
        sql("INSERT INTO Banque_t (NO_PRESC, NO_LIGNE, CODE_INT) VALUES ('0001010001-01', '2', '001')");
        // Report 2 is the newer one, so it comes first: "No. 2" before "No. 1".
        sql("INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC) VALUES ('0001010001-01', '1', :d)", {{"d", QDate(2024, 6, 1)}});
        sql("INSERT INTO Inf_rap (NO_PRESC, NO_RAP, DATE_EXC) VALUES ('0001010001-01', '2', :d)", {{"d", QDate(2024, 7, 1)}});
        // Two of report 2's three lines share ARC1; the map is asked about ARC1 once, with unique
        // true, and then about ARC2 with unique false.
        sql("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, ID_ARC) VALUES ('0001010001-01', '2', '1', 'ARC1')");
        sql("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, ID_ARC) VALUES ('0001010001-01', '2', '2', 'ARC1')");
        sql("INSERT INTO Banque_f (NO_PRESC, NO_RAP, NO_LIGNE, ID_ARC) VALUES ('0001010001-01', '2', '3', 'ARC2')");
        // Gives owner 0001 one document, shown as "(2024-01-02) plan.pdf" with the key
        // "0001-plan.pdf".
        sql("INSERT INTO Archive (NO_ACT, Fichier, Date_ass) VALUES ('0001', 'plan.pdf', :d)", {{"d", QDate(2024, 1, 2)}});

        // These globals are read by the tree and changed by tests (one clears Layer_peuplement),
        // so each SetUp sets them again.
        Global_v::Layer_lot = QStringLiteral("Lots");
        Global_v::Layer_peuplement = QStringLiteral("Peuplements");
        Global_v::Layer_prescription = QStringLiteral("Prescriptions");
        Global_v::Layer_travaux = QStringLiteral("Travaux");
        // The owner tests expect a documents folder as the owner's second child.
        Global_v::Documents_present = true;
        // Built without a DatasetCatalogue; only the new-prescription test supplies one.
        tree_ = std::make_unique<SearchTree>(db());
        tree_->hooks.message = [this](const QString& m) { messages_ << m; };
        tree_->hooks.findTheFeature = [this](const QString& l, const QString& k, const QString& f, bool u) {
            map_.push_back({l, k, f, u});
        };
        tree_->hooks.showPropriete = [this](const QString& id, const QString& option) {
            properties_ << id + QLatin1Char('/') + option;
        };
        tree_->hooks.showSheet = [this](const QString& s) { shown_ << s; };
        tree_->hooks.callSheet = [this](const QString& sheet, const QString& entry, const QVariant& arg) {
            // A string list arg is joined with commas, so lot choices read "(12,13)"; any other
            // arg becomes its string form, and an empty QVariant yields "()".
            const QString shown = arg.type() == QVariant::StringList ? arg.toStringList().join(',') : arg.toString();
            sheetCalls_ << QStringLiteral("%1.%2(%3)").arg(sheet, entry, shown);
        };
    }
    void TearDown() override
    {
        // The tree is built on db(), so it is destroyed before the engine teardown.
        tree_.reset();
        EngineTest::TearDown();
    }
    // Lists only the direct children's captions, in tree order.
    QStringList captions(const TreeNode* node) const
    {
        QStringList out;
        for (const auto& c : node->children) out << c->caption;
        return out;
    }
    // Searches by name alone and returns the first owner under the first root; this assumes the
    // name matches at least one owner.
    TreeNode* ownerNode(const QString& name)
    {
        tree_->search(name, {}, {});
        return tree_->roots().at(0)->child(0);
    }

    std::unique_ptr<SearchTree> tree_;
    QStringList messages_, properties_, shown_, sheetCalls_;
    std::vector<MapCall> map_;
};

TEST_P(SearchTreeTest, SearchesListOwnersOrPositionOnAPrescription)
{
    struct Case {
        QString name, owner, presc;
        SearchTree::Outcome outcome;
        QStringList found;  // owner captions, or the selected node's key after a prescription search
    };
    using O = SearchTree::Outcome;
    // Matching ignores case and accepts unaccented text; a lone "%" lists nobody; "10001-02" finds
    // kPresc2 from part of its number; "_" reports no prescription; empty inputs give Nothing.
    const QVector<Case> cases = {
        {"lév", "", "", O::Owners, {"Lévesque, Denis"}},
        {"LÉVESQUE", "", "", O::Owners, {"Lévesque, Denis"}},
        {"D'ANJOU", "", "", O::Owners, {"D'Anjou, Jean"}},
        {"%", "", "", O::Owners, {}},
        {"000", "", "", O::Owners, {"9001-2345 Québec inc."}},
        {"", "0002", "", O::Owners, {"Lévesque, Denis"}},
        {"", "", "10001-02", O::Prescription, {kPresc2}},
        {"", "", "_", O::NoPrescription, {}},
        {"", "", "", O::Nothing, {}},
    };
    for (const Case& c : cases) {
        messages_.clear();
        // Each case starts from an empty tree, so the NoPrescription case can require that no root
        // is left.
        tree_->clear();
        const O outcome = tree_->search(c.name, c.owner, c.presc);
        EXPECT_EQ(outcome, c.outcome) << c.name << c.owner << c.presc;
        if (outcome == O::Owners) {
            EXPECT_EQ(tree_->roots().at(0)->caption, QStringLiteral("Liste des propriétaires"));
            EXPECT_EQ(captions(tree_->roots().at(0).get()), c.found) << c.name;
        } else if (outcome == O::Prescription) {
            ASSERT_TRUE(tree_->selected());
            EXPECT_EQ(tree_->selected()->key, c.found.value(0));
        } else if (outcome == O::NoPrescription) {
            EXPECT_EQ(messages_, QStringList{QStringLiteral("Prescription inexistante !!")});
            EXPECT_TRUE(tree_->roots().empty());
        }
    }
}

TEST_P(SearchTreeTest, NodesCarryTheirCaptionsAndFillOnce)
{
    TreeNode* owner = ownerNode(QStringLiteral("anjou"));
    // The first click fills the owner with its lots folder and its documents folder.
    tree_->click(owner);
    ASSERT_EQ(owner->count(), 2);
    TreeNode* lots = owner->child(0);
    // The lot whose municipality has no row is not listed.
    EXPECT_EQ(captions(lots), (QStringList{"[01]1234 02 12 Saint-Jean<07>", "    1234 02 13 Saint-Jean"}));
    // The reference lot is the red one.
    EXPECT_TRUE(lots->child(0)->red());
    EXPECT_FALSE(lots->child(1)->red());
    EXPECT_EQ(captions(owner->child(1)), QStringList{"(2024-01-02) plan.pdf"});
    EXPECT_EQ(owner->child(1)->child(0)->key, QStringLiteral("0001-plan.pdf"));

    // Stands in number order, as people count ("2" before "10"), whatever their text order.
    execSql(db(), "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, NOM_P, SUPERF) VALUES ('P000000010', '0001010001', '10', "
            "'BOP', 0.5)");
    // The stand is inserted before the lot is first clicked, so filling reads it; its NO_PEUP '10'
    // must sort after '2'.
    TreeNode* lot = lots->child(0);
    tree_->click(lot);
    ASSERT_EQ(lot->count(), 2);
    EXPECT_EQ(captions(lot->child(0)), (QStringList{"(1) ERS (1.234ha)", "(2) SAB (2.346ha)", "(10) BOP (0.5ha)"}));
    // Newest prescription first; works codes in code order, each followed by a comma.
    EXPECT_EQ(captions(lot->child(1)), (QStringList{"0001010001-01 EPC,PL, Strate:3", "0001010001-02 , Strate:4"}));
    // A second click on a filled lot must not read the database again and duplicate its children.
    tree_->click(lot);
    EXPECT_EQ(lot->count(), 2) << "a filled node is never refilled";
    tree_->click(lots->child(1));
    EXPECT_EQ(lots->child(1)->count(), 0) << "a lot that is not a reference lot has no child";

    // The first child of the prescriptions folder is the newest prescription, kPresc1.
    TreeNode* presc = lot->child(1)->child(0);
    tree_->click(presc);
    EXPECT_EQ(captions(presc->child(0)), (QStringList{"No. 2 (2024-07-01)", "No. 1 (2024-06-01)"}));
    // A report key is the prescription number, a dash and the report number.
    EXPECT_EQ(presc->child(0)->child(0)->key, QStringLiteral("0001010001-01-2"));

    // Replaces the roots with the municipality list.
    tree_->municipalities();
    TreeNode* mu = tree_->roots().at(0)->child(0);
    EXPECT_EQ(mu->caption, QStringLiteral("Saint-Jean(12345)"));
    EXPECT_EQ(mu->key, QStringLiteral("1234/5678///"));
    tree_->click(mu);
    EXPECT_EQ(captions(mu), QStringList{"Canton A(1234)"});
    TreeNode* uc = mu->child(0);
    tree_->click(uc);
    ASSERT_EQ(uc->count(), 1);
    TreeNode* rg = uc->child(0);
    // A rang key joins the cadastral unit code and the rang code: "1234" + "02".
    EXPECT_EQ(rg->key, QStringLiteral("123402"));
    tree_->click(rg);
    EXPECT_EQ(captions(rg), (QStringList{"[12]", "13"}));
    // A lot key here joins the owner's NO_ACT and the ID_PROP.
    EXPECT_EQ(rg->child(0)->key, QStringLiteral("0001") + kLot);
}

TEST_P(SearchTreeTest, ClicksSetTheKeysAndAskTheMap)
{
    TreeNode* owner = ownerNode(QStringLiteral("anjou"));
    tree_->click(owner);
    // An owner click clears the current key field and makes 0001 the owner whose documents are
    // shown.
    EXPECT_EQ(Global_v::Champ_cle_courant, QString());
    EXPECT_EQ(Global_v::No_act_documents, QStringLiteral("0001"));
    EXPECT_EQ(shown_, QStringList{"Info_prod"}); // the owner clicked is the one shown
    shown_.clear();

    TreeNode* lot = owner->child(0)->child(0);
    map_.clear();
    tree_->click(lot);
    EXPECT_EQ(Global_v::Champ_cle_courant, QStringLiteral("ID_PROP"));
    EXPECT_EQ(Global_v::Id_prop_courant, kLot);
    // Cle_propriete is the first six characters of ID_PROP, which here are NO_ACT "0001" followed
    // by NO_PROP "01".
    EXPECT_EQ(Global_v::Cle_propriete, QStringLiteral("000101"));
    EXPECT_EQ(Global_v::Theme_actif, QStringLiteral("Lots"));
    // The lot is shown with an empty option, giving the "/" suffix.
    EXPECT_EQ(properties_, QStringList{kLot + "/"});
    EXPECT_EQ(shown_, QStringList{"Info_prod"});
    EXPECT_EQ(map_, (std::vector<MapCall>{{"Lots", kLot, "ID_PROP", true}}));

    struct Case {
        TreeNode* node;
        QString champ, theme, sheet, agency;
        std::vector<MapCall> calls;
        QStringList sheetCalls;
    };
    TreeNode* presc = lot->child(1)->child(0);
    // Filling the prescription without clicking it creates its report nodes, so the cases below
    // can point at them.
    tree_->fill(presc);
    // Agency "07" comes from the lot's municipality; only the prescription and report clicks are
    // checked for it.
    const QVector<Case> cases = {
        {lot->child(0)->child(1), "ID_PEUP", "Peuplements", "Info_peup", "", {{"Peuplements", "P000000002", "ID_PEUP", true}},
         {}},
        {presc, "ID_PRESC", "Prescriptions", "Info_pres", "07", {{"Prescriptions", kPresc1, "ID_PRESC", true}},
         {"Info_pres.Apply_pattern_agence()"}},
        // Works lines repeating the first line's polygon ask the map once.
        {presc->child(0)->child(0), "ID_TRAVAUX", "Travaux", "Info_exec", "07",
         {{"Travaux", "ARC1", "ID_TRAVAUX", true}, {"Travaux", "ARC2", "ID_TRAVAUX", false}},
         {"Info_exec.Apply_pattern_agence(07)", "Info_exec.InitInfo_exec(" + kPresc1 + "-2)"}},
    };
    for (const Case& c : cases) {
        map_.clear();
        shown_.clear();
        sheetCalls_.clear();
        // Cleared so each case proves its own click sets the agency.
        Global_v::No_agence_courant.clear();
        tree_->click(c.node);
        EXPECT_EQ(sheetCalls_, c.sheetCalls) << c.node->caption;
        EXPECT_EQ(Global_v::Champ_cle_courant, c.champ) << c.node->caption;
        EXPECT_EQ(Global_v::Theme_actif, c.theme) << c.node->caption;
        EXPECT_EQ(shown_, QStringList{c.sheet}) << c.node->caption;
        EXPECT_EQ(map_, c.calls) << c.node->caption;
        if (!c.agency.isEmpty()) EXPECT_EQ(Global_v::No_agence_courant, c.agency);
    }

    // A layer absent from the map (empty role name) is never asked.
    Global_v::Layer_peuplement.clear();
    map_.clear();
    // Clicks the first stand, whose layer role is now empty.
    tree_->click(lot->child(0)->child(0));
    EXPECT_TRUE(map_.empty());
}

TEST_P(SearchTreeTest, MapPositioningReachesTheDeepestNode)
{
    struct Case {
        QString other;
        QString selected;
    };
    const QVector<Case> cases = {
        {"", kLot},
        {"P000000002", "P000000002"},
        {kPresc2, kPresc2},
        {kPresc1 + "-2", kPresc1 + "-2"},
        {kPresc1 + "-9", kPresc1},  // no such report: the prescription stays selected
    };
    for (const Case& c : cases) {
        // "M" rebuilds the tree as "Propriétaires" down to kLot, then descends toward the node
        // whose key is the third argument.
        tree_->Affiche_prod(QStringLiteral("M"), kLot, c.other);
        ASSERT_TRUE(tree_->selected()) << c.other;
        EXPECT_EQ(tree_->selected()->key, c.selected) << c.other;
        EXPECT_EQ(tree_->roots().at(0)->caption, QStringLiteral("Propriétaires"));
    }
    // A lot without stands: its empty folder selects nothing below the lot.
    execSql(db(), "DELETE FROM Inf_peup");
    // With no stands left, the stand key cannot be reached, and the lot itself stays selected.
    tree_->Affiche_prod(QStringLiteral("M"), kLot, QStringLiteral("P000000001"));
    EXPECT_EQ(tree_->selected()->key, kLot);

    // A new prescription goes first under "Prescriptions".
    TreeNode* lot = tree_->selected();
    // The added node is placed before the existing prescriptions, not after them.
    TreeNode* added = tree_->Ajouter_un_noeud(lot->child(1), "0001010001-03 , Strate:", "C", "0001010001-03");
    EXPECT_EQ(lot->child(1)->child(0), added);
}

TEST_P(SearchTreeTest, NewPrescriptionOffersTheLotsOfItsProperty)
{
    QObject owner;
    DatasetCatalogue data;
    // Inf_prop is limited to owner 0001 and ordered by property then lot, which sets the order of
    // the lots offered.
    data.createCatalogue(&owner, db());
    data.wwInf_prod->open();
    data.wwInf_prop->setSql(QStringLiteral("SELECT * FROM Inf_prop WHERE NO_ACT = '0001' ORDER BY NO_PROP, LOT"));
    data.wwInf_prop->open();
    SearchTree tree(db(), &data);
    // Copies the fixture's hooks so this tree's calls land in the same lists.
    tree.hooks = tree_->hooks;
    tree.Affiche_prod(QStringLiteral("M"), kLot, {});
    TreeNode* prescriptions = tree.selected()->child(1);
    ASSERT_EQ(prescriptions->key, QStringLiteral("Prescriptions"));
    sheetCalls_.clear();
    // Double-clicking the prescriptions folder starts an insert on Inf_pres and offers only the
    // lots of the selected lot's property.
    tree.doubleClick(prescriptions);
    // Property 01's lots; lot 40 of property 02 is not offered.
    EXPECT_EQ(sheetCalls_, QStringList{"Info_pres.Lot_choices(12,13)"});
    EXPECT_EQ(data.Inf_pres->state(), Dataset::State::Insert);
    EXPECT_EQ(Global_v::Theme_actif, QStringLiteral("Prescriptions"));
    // Cancels the pending insert, then destroys the catalogue before its QObject owner goes out of
    // scope.
    data.Inf_pres->cancel();
    data.destroyCatalogue();
}

TEST_P(SearchTreeTest, AreaAdjustmentScalesEveryStandOrChangesNothing)
{
    bool sheetVisible = true;
    double answer = 0;
    bool answered = true;
    // sheetVisible stands for the stand sheet being open; askNumber logs its caption, and
    // returning false acts as a cancelled prompt.
    tree_->hooks.sheetVisible = [&](const QString&) { return sheetVisible; };
    tree_->hooks.askNumber = [&](const QString& caption, const QString&, double* a) {
        messages_ << caption;
        *a = answer;
        return answered;
    };
    execSql(db(), "INSERT INTO Inf_peup (ID_PEUP, ID_PROP, NO_PEUP, NOM_P, SUPERF) VALUES ('P000000003', "
                  "'0001010001', '3', 'PIG', 3.0)");
    auto areas = [&] {
        QVector<double> out;
        for (const char* id : {"P000000001", "P000000002", "P000000003"})
            out << queryValue(db(), "SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = :i", {{"i", id}}).toDouble();
        return out;
    };
    tree_->Affiche_prod(QStringLiteral("M"), kLot, {});
    // Selects the stands folder, the node adjustAreas works from.
    tree_->select(tree_->selected()->child(0));

    answer = 0;
    // An answer of 0 changes nothing and returns false.
    EXPECT_FALSE(tree_->adjustAreas());
    answer = 7;
    answered = false;
    // A cancelled prompt also changes nothing, even though the answer is 7.
    EXPECT_FALSE(tree_->adjustAreas());
    EXPECT_EQ(areas(), (QVector<double>{1.234, 2.346, 3.0}));
    EXPECT_EQ(messages_.value(0), QStringLiteral("Superficie totale: 6.6 ha"));

    answered = true;
    // Scaling 6.58 to 7: 1.234 becomes 1.313 and rounds to 1.3, 2.346 becomes 2.496 and rounds to
    // 2.5, 3.0 becomes 3.191 and rounds to 3.2; the total is 7.0, so no difference remains.
    EXPECT_TRUE(tree_->adjustAreas());
    EXPECT_EQ(areas(), (QVector<double>{1.3, 2.5, 3.2}));
    EXPECT_EQ(messages_.last(), QStringLiteral("Nouvelle superficie totale: 7.0"));

    sheetVisible = false;
    messages_.clear();
    // With no stand sheet open, the user gets the message and is never asked for a number.
    EXPECT_FALSE(tree_->adjustAreas());
    EXPECT_EQ(messages_, QStringList{"Vous devez ouvrir la fiche d'un peuplement !!!"});

    sheetVisible = true;
    execSql(db(), "DELETE FROM Inf_peup");
    tree_->Affiche_prod(QStringLiteral("M"), kLot, {});
    tree_->select(tree_->selected()->child(0));
    messages_.clear();
    // With no stands the adjustment fails after exactly one message.
    EXPECT_FALSE(tree_->adjustAreas());
    EXPECT_EQ(messages_.size(), 1);
}

TEST(SearchTreeAreas, FirstStandTakesTheRoundingDifference)
{
    struct Case {
        std::vector<double> areas;
        double answer;
        std::vector<double> scaled;
    };
    // Areas {1,1,1} scaled to 1 give 1/3 each, which rounds to 0.3 and totals 0.9, so the first
    // stand becomes 0.4; an answer of 0 returns the areas unchanged.
    const std::vector<Case> cases = {
        {{1.234, 2.346, 3.0}, 7, {1.3, 2.5, 3.2}},
        {{1, 1, 1}, 1, {0.4, 0.3, 0.3}},  // 0.3 x 3 = 0.9: the first stand takes the 0.1 left
        {{2.0}, 0, {2.0}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = SearchTree::scaledAreas(c.areas, c.answer);
        ASSERT_EQ(got.size(), c.scaled.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.scaled[i], 1e-9) << c.answer << " " << i;
    }
    // "O" toggles to "N"; any other value, including an unknown one, gives "O".
    EXPECT_EQ(SearchTree::toggledReference("O"), "N");
    EXPECT_EQ(SearchTree::toggledReference("N"), "O");
    EXPECT_EQ(SearchTree::toggledReference("x"), "O");
}

// Runs every SearchTreeTest case once on each engine.
ON_BOTH_ENGINES(SearchTreeTest);

} // namespace
