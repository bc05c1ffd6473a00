// The lists menu: each command opens what it should, with its list code or report kind.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Messages.h"
#include "shell/ListCommands.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

namespace {

// Walks the menu tree by caption, ignoring '&' mnemonic markers, and descends into the first
// action at each level whose caption matches. A later action with the same caption is never tried.
// The result is null when a step is missing or a step before the last has no submenu. For example,
// {"Listes et rapport", "Liste de plants", "Par type de plant"} matches a menu bar item, then
// descends twice.
QAction* find(const QList<QAction*>& actions, const QStringList& path)
{
    for (QAction* a : actions) {
        if (a->text().remove('&') != path.first()) continue;
        if (path.size() == 1) return a;
        return a->menu() ? find(a->menu()->actions(), path.mid(1)) : nullptr;
    }
    return nullptr;
}

class ListsMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every opener in the current set is replaced by a recorder, so triggering a command logs
        // what it asked to open and with which code or kind.
        ListCommands::Openers& o = ListCommands::current();
        o.queryBuilder = [this](QWidget* owner, int list) { record(owner, QString("requête %1").arg(list)); };
        o.worksReport = [this](QWidget* owner, int kind) { record(owner, QString("travaux %1").arg(kind)); };
        o.selectLots = [this](QWidget* owner, const QString& mode) { record(owner, "sélection " + mode); };
        o.catalogue = [this](QWidget* owner, const QString& code) { record(owner, "catalogue " + code); };
        o.registrationForm = [this](QWidget* owner) { record(owner, "formulaire"); };
    }
    // Puts back the openers given by ListCommands::windows(), so later tests in the same process
    // do not hit these recorders.
    void TearDown() override { ListCommands::current() = ListCommands::windows(); }

    // Each opener must receive the main window as its owner. The line is logged whether or not the
    // owner matches.
    void record(QWidget* owner, const QString& what)
    {
        EXPECT_EQ(owner, &window) << what.toStdString();
        opened << what;
    }

    TF_main window;
    Messages::Recorder messages;
    QStringList opened;
};

TEST_F(ListsMenu, EachCommandOpensItsWindowWithItsCode)
{
    const QString lists = "Listes et rapport";
    const QString owners = "Liste de propriétaires", lots = "Liste des propriétés", works = "Liste des travaux";
    // The three "Lettre personnalisées" items all give list 14, so these cases show only that each
    // reaches the query builder. "Convocation " keeps its trailing blank because find compares
    // captions exactly.
    const QList<std::pair<QStringList, QString>> cases{
        {{lists, owners, "Générale"}, "requête 11"},
        {{lists, owners, "Actions"}, "requête 31"},
        {{lists, owners, "Abonnés au journal"}, "requête 13"},
        {{lists, owners, "Etiquettes"}, "requête 15"},
        {{lists, owners, "Lettre personnalisées", "Générale"}, "requête 14"},
        {{lists, owners, "Lettre personnalisées", "Convocation "}, "requête 14"},
        {{lists, owners, "Lettre personnalisées", "Dividendes"}, "requête 14"},
        {{lists, lots, "Générales"}, "requête 21"},
        {{lists, lots, "Convention"}, "requête 22"},
        {{lists, lots, "Etiquettes de dossier"}, "requête 24"},
        {{lists, lots, "Lettre personnalisée", "Renouvellement de conventions"}, "requête 23"},
        {{lists, "Liste des peuplements"}, "requête 4"},
        {{lists, "Liste des prescriptions", "Générales"}, "requête 61"},
        {{lists, "Liste des prescriptions", "Lettre personnalisée", "Participation du propriétaire"}, "requête 62"},
        {{lists, "Liste des rapports d'exécution"}, "requête 71"},
        {{lists, works, "Lettre personnalisée", "Travaux facturés"}, "requête 81"},
        {{lists, works, "Suivi des travaux"}, "travaux 1"},
        {{lists, works, "Suivi comparatif"}, "travaux 12"},
        {{lists, works, "Sommaire par no. de producteur"}, "travaux 2"},
        {{lists, works, "Sommaire par technicien"}, "travaux 11"},
        {{lists, works, "Compte rendu par activité"}, "travaux 4"},
        {{lists, works, "Détail par facture"}, "travaux 5"},
        {{lists, works, "Prévus au plan d'aménagement"}, "travaux 9"},
        {{lists, works, "En cours"}, "travaux 6"},
        {{lists, "Liste de plants", "Par type de plant"}, "travaux 7"},
        {{lists, "Liste de plants", "Facturés par code de stock"}, "travaux 8"},
        {{"Utilitaires", "Programmation des travaux"}, "travaux 0"},
    };
    for (const auto& c : cases) {
        QAction* action = find(window.menuBar()->actions(), c.first);
        ASSERT_NE(action, nullptr) << c.first.join(" > ").toStdString();
        // Cleared for each case, so the expected list holds exactly the openings from this one
        // trigger.
        opened.clear();
        action->trigger();
        EXPECT_EQ(opened, QStringList{c.second}) << c.first.join(" > ").toStdString();
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

TEST_F(ListsMenu, ParcelHistoryAndRegistrationFormAskForLotsFirst)
{
    window.Historiquedeparcelle2Click();
    window.Formulairedenregistrement1Click();
    // The expected openings depend on the data module's main connection. Parcel history selects
    // lots in mode R and then opens catalogue HP1. The registration form selects in mode S and
    // then opens the form.
    if (DataModule1 && DataModule1->ADOConnection_kaldo().isOpen()) {
        EXPECT_EQ(opened, QStringList({"sélection R", "catalogue HP1", "sélection S", "formulaire"}));
    } else {
        // Without a main database they say so and open nothing.
        EXPECT_TRUE(opened.isEmpty());
        // One message for each of the two commands.
        EXPECT_EQ(messages.shown.size(), 2);
    }
}

} // namespace
