// The search tree follows what the commands do to the records, and is driven from the keyboard as
// well as with the mouse, in the running program.
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "RunningProgram.h"
#include "platform/Dataset.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"
#include "shell/TF_recherche.h"

namespace {

class TreeJourney : public ProgramTest {};

// Owner 0001's lot and its unsent prescription without a report.
const QString Owner = "0001", Lot = "DNPOEHIRYJ", Prescription = "0403715230002";

QStringList ownersListed(RunningProgram& p)
{
    QStringList keys;
    for (QTreeWidgetItemIterator it(p.tree()); *it; ++it)
        if (TreeNode* n = p.nodeOf(*it); n && n->kind == "P") keys << n->key;
    return keys;
}

} // namespace

TEST_P(TreeJourney, TheTreeFollowsARenumberedPrescriptionAndADeletedOwner)
{
    RunningProgram& p = program();
    // An owner without lots among those the search lists; the lot's management unit corrected, so
    // that its prescription takes a number of the new unit.
    p.exec("INSERT INTO Inf_prod (NO_ACT, NOM_PROD) VALUES ('0099', 'Lévesque, Sans-Lot')");
    p.exec("UPDATE Inf_prop SET UNITE_A = '038' WHERE ID_PROP = :l", {{"l", Lot}});

    p.openPrescription(Owner, Lot, Prescription);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    QTest::mouseClick(RunningProgram::control<QToolButton>(Info_pres, "SpeedButton4"), Qt::LeftButton);
    const QString renumbered = p.value("SELECT NO_PRESC FROM Inf_pres WHERE NO_PRESC LIKE '0403815%'").toString();
    ASSERT_EQ(renumbered.size(), 13) << p.messages.shown.join(" | ").toStdString();
    EXPECT_FALSE(p.node("C", Prescription));
    QTreeWidgetItem* node = p.node("C", renumbered);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->text(0).startsWith(renumbered + " CC-JAR,")) << node->text(0);
    // Clicked, it opens the prescription under its new number, with its works line.
    p.click(p.node("C", "0403715230001"));
    p.click(p.node("C", renumbered));
    EXPECT_EQ(p.shownSheet(), Info_pres);
    EXPECT_EQ(RunningProgram::control<QLineEdit>(Info_pres, "DBText1")->text(), renumbered);
    EXPECT_EQ(RunningProgram::control<QTableView>(Info_pres, "wwDBGrid1")->model()->rowCount(), 1);

    // The owner without lots deleted from the owner sheet leaves the list; the others stay.
    p.typeSearch("LÉVESQUE");
    ASSERT_EQ(ownersListed(p), (QStringList{"0001", "0002", "0099"}));
    p.openLot(Owner, Lot);  // the owner sheet shows
    p.click(p.node("P", "0099"));
    ASSERT_EQ(p.shownSheet(), Info_prod);
    ASSERT_EQ(DataModule1->wwInf_prod->value("NO_ACT").toString(), "0099");
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Delete);
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_prod WHERE NO_ACT = '0099'").toInt(), 0)
        << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(ownersListed(p), (QStringList{"0001", "0002"}));
}

TEST_P(TreeJourney, KeysMoveAndOpenInTheTreeAndEscapeCancelsTheSheetsInsert)
{
    RunningProgram& p = program();
    p.typeSearch("LÉVESQUE");
    p.openLot(Owner, Lot);
    ASSERT_EQ(p.shownSheet(), Info_prod);
    // The owner folded with Left, then Down opens the next owner as a click would.
    p.click(p.node("P", Owner));
    p.treeKey(Qt::Key_Left);
    p.treeKey(Qt::Key_Down);
    EXPECT_EQ(p.nodeOf(p.tree()->currentItem())->key, "0002");
    EXPECT_EQ(DataModule1->wwInf_prod->value("NO_ACT").toString(), "0002");
    // Back up, unfolded with Right, down its folder to its first lot: that lot is the current one.
    p.treeKey(Qt::Key_Up);
    p.treeKey(Qt::Key_Right);
    p.treeKey(Qt::Key_Down);  // "Propriétés"
    p.treeKey(Qt::Key_Right);
    p.treeKey(Qt::Key_Down);  // its first lot
    TreeNode* lot = p.nodeOf(p.tree()->currentItem());
    ASSERT_EQ(lot->kind, "L");
    EXPECT_EQ(Global_v::Id_prop_courant, lot->key);
    EXPECT_EQ(DataModule1->wwInf_prop->value("ID_PROP").toString(), lot->key);
    EXPECT_EQ(p.shownSheet(), Info_prod);

    // Enter on the lot's "Prescriptions" folder does what a double-click does: a new prescription.
    p.click(p.node("L", Lot));
    QTreeWidgetItem* folder = nullptr;
    for (QTreeWidgetItem* l = p.node("L", Lot); l && !folder;)
        for (int i = 0; i < l->childCount(); ++i)
            if (p.nodeOf(l->child(i))->key == "Prescriptions") folder = l->child(i);
    ASSERT_TRUE(folder);
    p.tree()->setCurrentItem(folder);
    p.treeKey(Qt::Key_Return);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    ASSERT_EQ(DataModule1->Inf_pres->state(), Dataset::State::Insert);
    const QString inserted = DataModule1->Inf_pres->value("NO_PRESC").toString();
    EXPECT_TRUE(p.node("C", inserted)) << "the new prescription has its node";
    // Escape in one of its boxes cancels the insert: no record, no node.
    RunningProgram::key(RunningProgram::control<QLineEdit>(Info_pres, "E_1"), Qt::Key_Escape);
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_pres WHERE NO_PRESC = :n", {{"n", inserted}}).toInt(), 0);
    EXPECT_FALSE(p.node("C", inserted));

    // The same for an owner being inserted on the owner sheet.
    p.click(p.node("L", Lot));
    ASSERT_EQ(p.shownSheet(), Info_prod);
    const int owners = p.value("SELECT COUNT(*) FROM Inf_prod").toInt();
    RunningProgram::press(RunningProgram::control<DbNavigator>(Info_prod, "DBNavigator1"), DbNavigator::Insert);
    ASSERT_EQ(DataModule1->wwInf_prod->state(), Dataset::State::Insert);
    RunningProgram::key(RunningProgram::control<QLineEdit>(Info_prod, "E_2"), Qt::Key_Escape);
    EXPECT_FALSE(DataModule1->wwInf_prod->isEditing());
    EXPECT_EQ(p.value("SELECT COUNT(*) FROM Inf_prod").toInt(), owners);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
}

// "Marquer/Annuler le lot (référence)" on the lot opened from the tree: the mark is stored, the
// lot's caption shows it, and a message says what was done, both ways; with no lot open it says
// that nothing was marked.
TEST_P(TreeJourney, TheReferenceMarkOfALotIsStoredShownAndSaid)
{
    RunningProgram& p = program();
    auto* mark = F_recherche->findChild<QAction*>("Marquerlelotrfrence1");
    ASSERT_TRUE(mark);
    const auto reference = [&p] { return p.value("SELECT REFERENCE FROM Inf_prop WHERE ID_PROP = :l", {{"l", Lot}}).toString(); };
    const QString before = reference();
    if (!DataModule1->wwInf_prop->active()) {
        mark->trigger();
        EXPECT_EQ(p.messages.shown.value(0), "Aucun lot n'est choisi : ouvrez d'abord le propriétaire et son lot dans "
                                             "l'arbre. Rien n'a été marqué.");
        EXPECT_EQ(reference(), before);
        p.messages.shown.clear();
    }
    p.openLot(Owner, Lot);
    ASSERT_EQ(DataModule1->wwInf_prop->value("ID_PROP").toString(), Lot);
    const QString lot = DataModule1->wwInf_prop->value("LOT").toString(), property = DataModule1->wwInf_prop->value("NO_PROP").toString();
    const bool wasReference = before == "O";
    for (const bool marked : {!wasReference, wasReference}) {
        mark->trigger();
        EXPECT_EQ(reference(), marked ? "O" : "N");
        EXPECT_EQ(p.messages.shown.value(0),
                  QStringLiteral("Le lot %1 de la propriété %2 %3 marqué comme lot de référence.")
                      .arg(lot, property, marked ? "est maintenant" : "n'est plus"));
        p.messages.shown.clear();
        QTreeWidgetItem* node = p.node("L", Lot);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->text(0).startsWith("[" + property + "]"), marked) << node->text(0);
    }
}

// An owner renumbered with its "No.act" button (the new number typed, Oui to the question) keeps
// its documents: their list and their files take the new number, and its "Archives" branch lists
// them under it; another owner's documents stay as they are.
TEST_P(TreeJourney, ARenumberedOwnersArchivesFollowIt)
{
    RunningProgram& p = program();
    ASSERT_TRUE(Global_v::Documents_present);
    const QDir documents(QDir(p.dataRoot()).filePath("Documents"));
    for (const char* name : {"0002-plan.pdf", "0002-lettre de l'agence.txt", "0003-plan.pdf"}) {
        QFile file(documents.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
        const QString fichier = QString::fromUtf8(name).mid(5);
        p.exec("INSERT INTO Archive (NO_ACT, FICHIER, DATE_ASS) VALUES (:a, :f, :d)",
               {{"a", QString::fromUtf8(name).left(4)}, {"f", fichier}, {"d", QDate(2026, 12, 1)}});
    }
    const QString archived = "SELECT NO_ACT || '-' || FICHIER FROM Archive WHERE FICHIER IN ('plan.pdf', "
                             "'lettre de l''agence.txt') ORDER BY NO_ACT, FICHIER";
    p.openOwner("0002");
    ASSERT_EQ(p.shownSheet(), Info_prod);
    QTimer::singleShot(0, [] {
        auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!prompt) return;
        prompt->setTextValue("0777");
        prompt->accept();
    });
    p.messages.answers = {Messages::Answer::Yes};
    QTest::mouseClick(RunningProgram::control<QToolButton>(Info_prod, "SpeedButton1"), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_TRUE(p.messages.shown.isEmpty()) << p.messages.shown.join(" | ").toStdString();
    EXPECT_EQ(p.readElsewhere("SELECT COUNT(*) FROM Inf_prod WHERE NO_ACT = '0777'"), "1");
    EXPECT_EQ(p.readElsewhere(archived), "0003-plan.pdf\n0777-lettre de l'agence.txt\n0777-plan.pdf");
    EXPECT_EQ(documents.entryList({"*-plan.pdf", "*-lettre de l'agence.txt"}, QDir::Files, QDir::Name),
              (QStringList{"0003-plan.pdf", "0777-lettre de l'agence.txt", "0777-plan.pdf"}));

    QTreeWidgetItem* owner = p.node("P", "0777");
    ASSERT_TRUE(owner);
    p.click(owner);
    owner = p.node("P", "0777");
    QTreeWidgetItem* archives = p.child(owner, "Archives");
    ASSERT_TRUE(archives);
    QStringList listed;
    for (int i = 0; i < archives->childCount(); ++i) listed << p.nodeOf(archives->child(i))->key;
    EXPECT_TRUE(listed.contains("0777-plan.pdf") && listed.contains("0777-lettre de l'agence.txt")) << listed.join(" | ").toStdString();
    EXPECT_FALSE(listed.filter("0002-").size()) << listed.join(" | ").toStdString();
}

ON_BOTH_ENGINES(TreeJourney);
