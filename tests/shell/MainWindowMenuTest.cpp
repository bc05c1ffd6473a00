// The main window's menu tree, tool bars and status bar as the user sees them.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QApplication>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "shell/MainMenu.h"
#include "shell/TF_main.h"

namespace {

// The expected tree: two blanks of indent per level, the caption between quotes, then the flags.
const char* const ExpectedTree = R"TREE(
"Plan de gestion"
  "Délimitation de la propriété forestière"
    "Délimiter les limites" hidden
    "Créer la propriété" hidden
    "Sauvegarder la propriété"
    "Mettre à jour le cadastre en fonction du thème actif" hidden disabled
    "Ajouter la fusion du thème actif dans la couche de lots" hidden disabled
  "Préparation du plan d'aménagement"
    "Création de la couche de base"
    "Clip sur la carte écoforestière"
  "Mise à jour du plan à partir du polygone sélectionné"
  "Numérotation automatique des strates"
  "Mettre de côté le plan de gestion actif"
  "Récupérer un plan mis de côté"
  "Intégration du plan à la couche de peuplements"
  "Convertir la numérotation automatique en annotation"
  "Création du clip sur le PPMV"
  "Création de l'image pour le PAF"
    "Image 1"
    "Image 2"
    "Image 3"
    "Image 4"
  "Impression des plans de gestion"
  "Géoréférene d'une photo aérienne scannée" hidden
  "Sauvegarde de la légende du PPMV" hidden
  "Charger la légende du PPMV"
  "Préparation des fichiers RARU" hidden
  "Charger les WMS du MFFP" hidden
"Relevés GPS"
  "GPS Garmin"
    "Exportation des items sélectionnés vers le GARMIN en format Track et GPX"
    "Récupération des données (Garmin port serie 60Cx et moins)" hidden
    "Conversion des données en fichier SHP (MTM83)"
  "Transfert du relevé vers les travaux prescrits" Ctrl+P
  "Transfert du relevé vers les travaux réalisés" Ctrl+R
  "Transfert du relevé vers un fichier temporaire" Ctrl+T
  "Transfert de polygones sélectionnés vers....." Ctrl+Z
"Facturation des travaux"
  "Nouvelle facture de travaux"
  "Nouvel envoi de prescription"
  "Transfert de facture/prescription"
  "Saisie des travaux en cours"
  "Rechercher un champ de la prescription"
  "Rechercher un champ du rapport d'exécution"
"Listes et rapport"
  "Mise à jour de la table Liste_lot"
  "Liste de propriétaires"
    "Générale"
    "Actions"
    "Abonnés au journal"
    "Etiquettes"
    "Lettre personnalisées"
      "Générale"
      "Convocation "
      "Dividendes"
  "Liste des propriétés"
    "Générales"
    "Convention"
    "Etiquettes de dossier"
    "Lettre personnalisée"
      "Renouvellement de conventions"
  "Liste des peuplements"
  "Liste des prescriptions"
    "Générales"
    "Lettre personnalisée"
      "Participation du propriétaire"
  "Liste des rapports d'exécution"
  "Liste des travaux"
    "Suivi des travaux"
    "Suivi comparatif"
    "Sommaire par no. de producteur"
    "Sommaire par technicien"
    "Compte rendu par activité"
    "Détail par facture"
    "Historique de parcelle"
    "Prévus au plan d'aménagement"
    "En cours"
    "Lettre personnalisée"
      "Travaux facturés"
  "Liste de plants"
    "Par type de plant"
    "Facturés par code de stock"
  "Sélection Multiple"
  "Imprimer la fenêtre de vue"
"Impression des rapports techniques"
  "Prescriptions/Rapports d'exécution"
  "Formulaire de visite"
  "Rapport de l'ingénieur"
  "Formulaire d'enregistrement"
"Utilitaires"
  "Appliquer la configuration de base pour la carte" hidden
  "Annuler la configuration de base de la carte" hidden
  "Gestion des constantes"
  "Gestion des paramètres géomatiques"
  "Gestion des fenêtres de choix"
  "Gestion du dictionnaire des travaux"
  "Gestion des prescriptions type"
  "Gestion des rapports d'exécution type" disabled
  "Exporter la sélection" hidden
  "Importation et projection" hidden
  "Programmation des travaux"
  "Fermeture de l'année"
  "Maintenance SIGGA"
  "Actualiser les archives"
  "Géomatique" hidden
    "Création d'un plan de sondage systématique" hidden
    "Création de virées continues" hidden
    "Calcul de dimension de ponceau" hidden
    "Association des polygones de travaux (Historique)"
  "Conversion"
    "SHP en Couche Réseau (MDB)"
    "Couche Réseau en SHP"
    "Ajouter un fichier SHP à une couche réseaux existante"
    "Fichier BMP --> JPEG"
    "Fichier de ligne en polygones prescrits"
    "Fichier de ligne en polygones exécutés"
    "Fichier de points en polygones prescrits"
    "Fichier de points en polygones exécutés"
    "Création de la couche annuelle des travaux - Agence du BSL"
    "Création de la couche des paf - Agence BSL"
    "Création de la couche annuelle des travaux - Agence Gaspésie"
    "Création de la couche annuelle des PAF - Agence Gaspésie"
    "Création de la couche annuelle pour le MFFP (pilote)"
  "Rechercher un champ de la prescription" hidden
  "Rechercher un champ du rapport d'exécution" hidden
  "Vider les tables temporaires pour impressions"
  "Formulaires Kizeo"
    "Mettre à jour les listes de choix Kizeo"
"Traitements automatiques" hidden
  "Ajout des polygones"
  "Enregister"
"Tests d'intégrité" hidden
  "Détection des doublons"
  "Détection des ajouts manquants" hidden
  "Détection des polygones manquants" hidden
  "Élimination des polygone < 0.01"
"Contrôle" hidden
  "Prochain" Ctrl+Q
  "Précédent" Ctrl+A
  "Ajout" F1
  "Substitué" F2
  "Fractionner" F3
  "Enregistrer" F4
  "Enregistrer tout" F5
"Planificateur"
  "Devis d'opération"
)TREE";

// One line per item: "<indent><caption>|hidden|disabled|<shortcut>".
QStringList expectedLines()
{
    // Turns each line of ExpectedTree into the form collect builds: indent, caption, then
    // "|hidden|disabled|shortcut" with empty slots for absent flags. The position of the opening
    // quote gives the indent. For example, '  "Transfert du relevé vers les travaux prescrits"
    // Ctrl+P' becomes two blanks, the caption and "|||Ctrl+P".
    QStringList lines;
    // SkipEmptyParts drops the blank lines that the raw string begins and ends with.
    for (const QString& raw : QString::fromUtf8(ExpectedTree).split('\n', Qt::SkipEmptyParts)) {
        const int indent = raw.indexOf('"');
        // The last quote ends the caption, so the flags can follow it while a blank inside the
        // quotes, as in "Convocation ", stays part of the caption.
        const int close = raw.lastIndexOf('"');
        const QString caption = raw.mid(indent + 1, close - indent - 1);
        const QStringList flags = raw.mid(close + 1).split(' ', Qt::SkipEmptyParts);
        QString shortcut;
        // Any flag other than hidden or disabled is read as the shortcut. If there were several,
        // the last would win.
        for (const QString& flag : flags)
            if (flag != "hidden" && flag != "disabled") shortcut = flag;
        lines << QString(indent, ' ') + caption + '|' + (flags.contains("hidden") ? "hidden" : "") + '|' +
                     (flags.contains("disabled") ? "disabled" : "") + '|' + shortcut;
    }
    return lines;
}

// Walks the menus depth first in menu order, skipping separators, and writes each action's own
// line before its submenu's lines, at two blanks per level. This gives the same order and layout
// as ExpectedTree. PortableText keeps shortcut text such as "Ctrl+P" the same across platforms and
// locales.
void collect(const QList<QAction*>& actions, int level, QStringList& lines)
{
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        // A hidden action always answers disabled: show it a moment to read its own state.
        const bool hidden = !action->isVisible();
        action->setVisible(true);
        const bool enabled = action->isEnabled();
        // The action's own visibility is restored, so the walk leaves the menus as it found them.
        action->setVisible(!hidden);
        lines << QString(level * 2, ' ') + action->text() + '|' + (hidden ? "hidden" : "") + '|' +
                     (enabled ? "" : "disabled") + '|' +
                     action->shortcut().toString(QKeySequence::PortableText);
        if (action->menu()) collect(action->menu()->actions(), level + 1, lines);
    }
}

class MainWindow : public ::testing::Test {
protected:
    TF_main window;
    Messages::Recorder messages;
};

} // namespace

TEST_F(MainWindow, MenuTreeHasEveryCaptionHiddenItemAndShortcut)
{
    QStringList built;
    collect(window.menuBar()->actions(), 0, built);
    const QStringList expected = expectedLines();
    // Sizes are checked first, so a missing or extra item stops the test with the whole built list
    // rather than a shifted mismatch for every later item.
    ASSERT_EQ(built.size(), expected.size()) << built.join('\n');
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(built[i], expected[i]) << "item " << i;
}

TEST_F(MainWindow, EveryVisibleLeafLeadsSomewhere)
{
    // A visible item without a command would fail silently; submenus filled at run time excepted.
    const QVector<MainMenu::Item>& items = MainMenu::items();
    // hiddenAbove[l] tells whether the last item seen at level l is hidden, either itself or
    // through a parent. Item levels must stay below 8.
    QVector<bool> hiddenAbove(8, false);
    for (int i = 0; i < items.size(); ++i) {
        const MainMenu::Item& item = items[i];
        // An item counts as hidden when it is hidden itself or when the nearest item above it at
        // the previous level is. That slot already includes its own parents, so hiding passes down
        // the whole branch.
        const bool hidden = item.hidden || (item.level > 0 && hiddenAbove[item.level - 1]);
        hiddenAbove[item.level] = hidden;
        // The flat list marks submenus by level: an item is a leaf unless the next item is deeper.
        // The last item is always a leaf.
        const bool leaf = i + 1 == items.size() || items[i + 1].level <= item.level;
        // These two menus get their items at run time, for example through addAgencyMenuItems.
        // They look like leaves in the list yet need no command, and the lines below check that
        // the window provides both.
        const bool filledLater = qstrcmp(item.name, MainMenu::AgencyMenuName) == 0 ||
                                 qstrcmp(item.name, MainMenu::PolygonTransferMenuName) == 0;
        if (leaf && !hidden && !filledLater) EXPECT_NE(item.command, nullptr) << item.caption;
    }
    EXPECT_NE(window.agencyMenu(), nullptr);
    EXPECT_NE(window.polygonTransferMenu(), nullptr);
}

TEST_F(MainWindow, CommandNotBuiltYetSaysSoOnce)
{
    // The item is found by object name under the menu bar. Its command must report the missing
    // function with exactly one message.
    QAction* legend = window.menuBar()->findChild<QAction*>("ChargerlesWMSduMFFP1");
    ASSERT_NE(legend, nullptr);
    legend->trigger();
    EXPECT_EQ(messages.shown, QStringList{"Cette fonction n'est pas encore disponible."});
}

TEST_F(MainWindow, AgencyItemsAreReplacedNotDoubled)
{
    // The second call with the same names replaces the first call's items, so two entries remain,
    // in the order given.
    window.addAgencyMenuItems({"01_02_A_Agence du Bas", "02_05_B_L'Estrie"});
    window.addAgencyMenuItems({"01_02_A_Agence du Bas", "02_05_B_L'Estrie"});
    const QList<QAction*> items = window.agencyMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->text(), "02_05_B_L'Estrie");
    // Triggering an agency item must show no message at all.
    items[1]->trigger();
    // The item reaches the ministry export, which needs the map: without the map library it does nothing.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('|').toStdString();
}

TEST_F(MainWindow, KizeoListsNeedTheAccountKey)
{
    window.findChild<QAction*>("MettrejourleslistesdechoixKizeo1")->trigger();
    // Says what gives access: the account key, and where it is written.
    ASSERT_EQ(messages.shown.size(), 1);
    // Checked by prefix and by substring, so only the opening words, the ini key and the file name
    // are fixed.
    EXPECT_TRUE(messages.shown[0].startsWith("Vous n'avez pas accès à cette fonction. Elle demande la clé du compte"));
    EXPECT_TRUE(messages.shown[0].contains("« [KIZEO API KEY] » dans le fichier KaldoAppPath.ini"))
        << messages.shown[0].toStdString();
}

TEST_F(MainWindow, ToolBarsInOrderWithTheirHints)
{
    // Lists each button as "objectName=toolTip". Separators and widget actions, which hold
    // embedded controls rather than buttons, are left out, so the indices below count buttons
    // only.
    auto hints = [](QToolBar* bar) {
        QStringList list;
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && !qobject_cast<QWidgetAction*>(action))
                list << action->objectName() + '=' + action->toolTip();
        return list;
    };
    EXPECT_EQ(hints(window.ToolBar1),
              (QStringList{"ToolButton4=Recherche de propriétaire", "B_show_panel_l=Afficher la barre de thèmes",
                           "B_add_theme=Ajouter un thème", "B_del_theme=Éliminer un thème",
                           "ToolButton5=Couche Réseau en SHP"}));  // its menu item's caption
    const QStringList left = hints(window.ToolBar2);
    const QStringList expectedLeft{
        "B_zoom_in=Zoom plus", "B_split=Découpe un polygone ", "B_rule=Mesurer la distance", "B_pan=Déplacer ",
        "B_edit_node=Déplacer, ajouter ou éliminer un noeud", "B_add_road=Création d'un chemin en mode polygone",
        "B_select_edit=Création d'un polygone", "B_add_poly_line=Permet de créer un polygone adjacent"};
    // ToolBar2 has 19 buttons. Positions 8, 12, 17 and 18 are counted but their hints are not
    // checked.
    ASSERT_EQ(left.size(), 19);
    EXPECT_EQ(left.mid(0, expectedLeft.size()), expectedLeft);
    EXPECT_EQ(left[9], "B_circle_select=Permet de sélectionner une annotation");
    EXPECT_EQ(left[10], "B_fill_hole=Permet de fermer un trou dans un polygone sélectionné");
    EXPECT_EQ(left[11], "B_add_point=Création d'un ponceau en mode polygone");
    EXPECT_EQ(left.mid(13, 3), (QStringList{"B_select=Sélection", "B_Annule_select=Annuler la sélection",
                                             "ToolButton18=Association"}));
    EXPECT_EQ(left[16], "ToolButton1=Copie le thème actif sous un autre nom");

    // The numbering starts east to west, at 1.
    EXPECT_TRUE(window.CheckBox_orientation->isChecked());
    EXPECT_EQ(window.CheckBox_orientation->text(), "Est-Ouest en démarrant à");
    EXPECT_EQ(window.Edit1->text(), "1");
    EXPECT_EQ(window.Label6->text(), "Mot de passe");
    EXPECT_EQ(window.Edit3->text(), "");  // a character left in it made every typed password wrong
    EXPECT_EQ(window.Edit3->echoMode(), QLineEdit::Password);
}

// At 1280 x 800 with a sheet docked and the theme bar shown, the numbering start and the password
// box stay on screen, not behind the tool bar's overflow button.
TEST_F(MainWindow, EveryToolBarControlStaysReachableWithASheetDocked)
{
    // Laid out at the size named above, with the legend and the left panel open. The second
    // processEvents lets layout changes posted during the first pass be handled before any
    // position is read.
    window.resize(1280, 800);
    window.show();
    window.legendArea()->show();
    window.setPanelLeftOpen(true);
    QApplication::processEvents();
    QApplication::processEvents();
    for (QWidget* control : std::initializer_list<QWidget*>{window.CheckBox_orientation, window.Edit1, window.Label6,
                                                            window.Edit3}) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(control->isVisible());
        // The control's rectangle, mapped into window coordinates, must lie wholly inside the
        // window.
        const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window.rect().contains(place)) << place.x() << "," << place.y() << " " << place.width();
    }
    // Every visible tool bar command must still have a visible widget, which means none has been
    // moved into the overflow.
    for (QAction* command : window.ToolBar1->actions())
        if (!command->isSeparator() && command->isVisible()) EXPECT_TRUE(window.ToolBar1->widgetForAction(command)->isVisible()) << command->objectName().toStdString();
}

TEST_F(MainWindow, StatusBarAndHiddenPanels)
{
    // The status bar's ten panels in order. The index just past them must give null, so no extra
    // panel exists.
    const QStringList texts{"KALDO GEOMATIQUE 2018", "Distance du troncon", "Distance cumulative", "Projection",
                            "X:", "--", "Y:", "--", "Échelle", "1:00000"};
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_NE(window.statusPanel(i), nullptr) << i;
        EXPECT_EQ(window.statusPanel(i)->text(), texts[i]);
    }
    EXPECT_EQ(window.statusPanel(texts.size()), nullptr);
    // All four side panels start hidden, while the map area Panel1 is shown.
    const QList<QWidget*> panels{window.Panel_left, window.legendArea(), window.gpsPanel(), window.gridPanel()};
    for (QWidget* panel : panels)
        EXPECT_TRUE(panel->isHidden()) << panel->objectName();
    EXPECT_EQ(window.mapArea()->objectName(), "Panel1");
    EXPECT_FALSE(window.mapArea()->isHidden());

    // Hovering a tool button sends its hint as a status tip: the panels must not give way to it.
    window.show();
    QApplication::processEvents();
    QWidget* button = window.ToolBar1->widgetForAction(window.B_add_theme);
    ASSERT_NE(button, nullptr);
    // The event is sent straight to the button, as hovering would send it. QMainWindow normally
    // shows a status tip as a temporary status bar message, so the test expects the window to keep
    // the tip off the status bar and leave every panel visible.
    QStatusTipEvent tip(window.B_add_theme->statusTip());
    QApplication::sendEvent(button, &tip);
    QApplication::processEvents();
    EXPECT_TRUE(window.StatusBar1->currentMessage().isEmpty());
    for (int i = 0; i < texts.size(); ++i) EXPECT_TRUE(window.statusPanel(i)->isVisible()) << i;
}
