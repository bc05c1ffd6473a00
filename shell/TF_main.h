#pragma once
#include <QPointer>
// The main window: frame, menus, tool bars, docking panel and map area.
//
// Files: TF_main.cpp (creation, first activation, close), MainFrame.cpp (layout, tool bars,
// status bar), MainMenu.cpp (the menu tree), MainDocking.cpp (record sheets in the left panel),
// MainModes.cpp (edit and administrator modes), MainCommands.cpp (small menu commands),
// MainPending.cpp (commands whose window is not built yet).
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

#include "map/ConfigGis.h"

class Dataset;
class MapTools;
class MapWorkspace;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolBar;

class TF_main : public QMainWindow {
    Q_OBJECT
public:
    explicit TF_main(QWidget* parent = nullptr);
    ~TF_main() override;

    // Creation steps that come before any database is opened (program arguments without the
    // program name; the working folder is the current folder).
    void FormCreate(const QStringList& arguments);
    // First activation, once: agency menu, theme bar, search window, update offer, map project.
    void FormActivate();
    bool firstActivationDone() const { return firstActivationDone_; }
    // Saves the map project.
    void FormClose();
    // The session ends (a signal): the program closes without a question, the records being
    // edited dropped as their Cancel does.
    void endSession();

    // Shows the update offer modally (replaceable so that start-up runs without a screen).
    std::function<void()> showUpdateOffer;
    // Captions of the agency menu items, one per Agence row ordered by CODE:
    // CODE_NO_AGENCE_CONS_FOR_NOM_AGENCE.
    static QStringList agencyMenuCaptions();

    // Map settings read at creation (defaults when the file is absent).
    ConfigGis mapSettings;
    bool mapSettingsRead = false;

    // ---- Map workspace (map/TF_main_map.cpp) ----
    // Opens <folder>Defaut.ttkgp in place of every layer, then runs the role scan.
    void OuvrirProjet(const QString& folder, const QString& fileName);
    // Drops the working layers and saves the project in Path_projet (nothing without layers).
    void SauverProjet();
    // Removes what this run left in the shared work tables that carry personal data.
    void DeleteSessionWorkRows();
    // Shows or hides the theme bar (legend) with its two theme buttons.
    void B_show_panel_lClick();
    // The viewer, legend and project of this window; null while the map library is not started.
    MapWorkspace* mapWorkspace();
    // The role scan: layer roles, Raster_actif and the transfer menu rebuilt from the layers.
    void FindLayers();
    // Makes the layer the legend's selected one (callers set Theme_actif themselves).
    void SelectLayer(const QString& Layer_name);
    // Adds Dir/Fichier as a theme on top of the map; false, the reason shown, when it cannot.
    bool AjoutTheme(const QString& Dir, const QString& Fichier);
    // Copies the selected polygons of the active theme into the layer so named.
    void AddPolyTo(const QString& targetLayer);
    // One menu item per agency under "Création de la couche annuelle pour le MFFP (pilote)"
    // (captions CODE_NO_AGENCE_CONS_FOR_NOM); replaces the items of an earlier call.
    void addAgencyMenuItems(const QStringList& captions);
    // Yearly ministry export of one agency; the caption of the clicked agency item.
    void ExtractSHP_MRN(const QString& agencyCaption);

    // ---- Map and records (map/TF_main_link.cpp, TF_main_tools.cpp, TF_main_print.cpp,
    // TF_main_grid.cpp) ----
    // Tool state, dispatcher and popup menu of the viewer; null without the map library.
    MapTools* mapTools();
    void FindTheFeature(const QString& Pos_layer, const QString& Mcle_s, const QString& Mchamp, bool Unique_sel);
    void FlashTheFeature(const QString& Pos_layer, const QString& Mcle_s, const QString& Mchamp);
    // False, the reason told, when the layer could not be saved.
    bool Modif_cle(const QString& Pos_layer, const QString& Ancienne_cle, const QString& Nouvelle_cle,
                   const QString& Mchamp);
    void ShowPropriete(const QString& Mcle_s, const QString& Option);
    // Polygons of the lot layer keyed to a lot (0 without a map or lot layer).
    int lotPolygons(const QString& idProp);
    void ToolButton3Click();
    void Calculerlarpartitiondelasuperficieparlot1Click();
    void Rechercherunlotrformdanslacouchedelotsrforms1Click();
    // Viewer events (pixel positions in the viewer).
    void GISMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& pos);
    void GISMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, const QPoint& pos);
    void GISMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& pos);
    void GISDblClick(const QPoint& pos);
    void GISMouseWheel(int delta, const QPoint& pos);
    // Drawing and editing (map/TF_main_edit.cpp), plan and property limits (map/TF_main_plan.cpp),
    // annotations and information (map/TF_main_info.cpp).
    void Fusionner1Click();
    void Splitmultipartpolygon1Click();
    void Afficherlalongueurduncheminenmodepolygone1Click();
    void Crationdunlotpartirdupolygonedtermin1Click();
    void Dcouperunpolygoneaveclaligneslectionne1Click();
    void Actualiserlesannotations1Click();
    void Rendrelesannotationsinvisible1Click();
    void AppliquerlalgendeduPPMV1Click();
    void ConvertirlethemeactifenPAFactif1Click();
    void Button13Click();
    void CheckBox2Click();
    // The plan layer made anew with its first polygon (Le_id has no effect).
    void CreateNewPaf(const QString& Le_id);
    void Affiche_info(const QString& Nom_couche, qint64 Cle);
    // Saves the values of the information window into the shape; false when refused (told).
    bool Sauver_info(const QString& Nom_couche, qint64 Cle);
    // The report catalogue's result layer on this map; null without the map library.
    class MapResultLayer* resultLayer();
    // Asks for a new file or folder name (caption, starting folder); empty when cancelled.
    std::function<QString(const QString& caption, const QString& folder)> askNewName;
    void RevenirauZoomprcdent1Click();
    void Zoompleinegrandeur1Click();
    void Zoomenfonctionduthemeactif1Click();
    void Zoomsurlesitemsslectionns1Click();
    void Zoom1100001Click();
    void Zoom1150001Click();
    void Zoom1200001Click();
    void Zoomsurchllevariable1Click();
    void AllButtonUp();
    // Printed maps: layout and scale, the view as a JPEG, the window restored.
    void SetMapScale(int Echelle, const QString& Mcle, const QString& Pos_layer, const QStringList& les_lots, bool New_lyr);
    bool ExportViewToBmp(const QString& ExportFileName);
    void AfterPrint(bool reshow);
    bool ImpressionPaf(int Echelle, int Index_image);
    void ShowTableGrid();
    void wwDBGrid2TitleButtonClick(const QString& AFieldName);
    // Ctrl-click on a grid row (the row's position in the grid).
    void wwDBGrid2MouseDown(int row, Qt::KeyboardModifiers Shift);
    QString Champ_tri_grille;

    // ---- Frame ----
    // The map area: the map canvas goes in here. The legend area sits left of it, hidden until the
    // theme bar is shown.
    QWidget* mapArea() const { return Panel1; }
    QWidget* legendArea() const { return GIS_ControlLegend1; }
    QWidget* gpsPanel() const { return Panel4; }
    QWidget* gridPanel() const { return Panel5; }
    // Status bar panel 0..9 ("KALDO GEOMATIQUE 2018" … "1:00000").
    QLabel* statusPanel(int index) const;
    // Submenus filled at run time: one item per agency, and the polygon transfer targets.
    QMenu* agencyMenu() const { return agencyMenu_; }
    QMenu* polygonTransferMenu() const { return polygonTransferMenu_; }

    QGroupBox* Panel_left = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* GIS_ControlLegend1 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar1b = nullptr;  // numbering start, beside or under ToolBar1
    QToolBar* ToolBar1c = nullptr;  // password, beside or under the numbering start
    QToolBar* ToolBar2 = nullptr;
    // Top tool bar
    QAction* ToolButton4 = nullptr;
    QAction* B_show_panel_l = nullptr;
    QAction* B_add_theme = nullptr;
    QAction* B_del_theme = nullptr;
    QAction* ToolButton5 = nullptr;
    QCheckBox* CheckBox_orientation = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Edit3 = nullptr;
    // Left tool bar (map tools)
    QAction* B_zoom_in = nullptr;
    QAction* B_split = nullptr;
    QAction* B_rule = nullptr;
    QAction* B_pan = nullptr;
    QAction* B_edit_node = nullptr;
    QAction* B_add_road = nullptr;
    QAction* B_select_edit = nullptr;
    QAction* B_add_poly_line = nullptr;
    QAction* Tool_anno = nullptr;
    QAction* B_circle_select = nullptr;
    QAction* B_fill_hole = nullptr;
    QAction* B_add_point = nullptr;
    QAction* Tool_Info = nullptr;
    QAction* B_select = nullptr;
    QAction* B_Annule_select = nullptr;
    QAction* ToolButton18 = nullptr;
    QAction* ToolButton1 = nullptr;
    QAction* ToolButton2 = nullptr;
    QAction* ToolButton_table = nullptr;

    // ---- Docking of the record sheets ----
    static constexpr int PanelLeftOpenWidth = 650;
    static constexpr int PanelLeftClosedWidth = 200;
    // Docks "Info_prod", "Info_peup", "Info_pres" or "Info_exec" and shows the search window.
    void ShowFormSelect(const QString& SelectForm);
    // Hides the four sheets and the docking area, remembering the sheet that was visible.
    void CloseWindows();
    // Hides the sheets, the search tree, the legend and its theme buttons, and lays a window over
    // the map panel's place (following its size).
    void dockOverMap(QWidget* window);
    // Docks the owner sheet and places the search window over the docking area at 250 x 300.
    void N21Click();
    // The search button "Recherche de propriétaire".
    void ToolButton4Click();
    // Puts a sheet over the docking area at its position and size, opaque and on top; a record
    // sheet hides the other record sheets. The search tree and the map use it too.
    void dockSheet(QWidget* sheet);
    // Width of the docking area: open, closed, or as the user dragged it.
    int panelLeftWidth() const;
    // Opens the docking area at its open width, or closes it (the map and legend take the room).
    void setPanelLeftOpen(bool open);
    // The sheet last hidden by CloseWindows ("" until then).
    QString rememberedSheet() const { return rememberedSheet_; }

    // ---- Modes ----
    // False while a record of a sheet is inserted or edited: the map cannot select or link, the
    // search tree and its search cannot move, and the menu commands wait (but the field searches
    // of the sheets); true again after post or cancel. The zoom-in tool is pressed only when the
    // mode changes: a refused edit leaves the user's map tool alone.
    void ActiveModeEdition(bool Statut);
    bool inEditMode() const { return editModeOn_; }
    void lockMenus(bool locked);
    // The edit mode follows these records: on while one of them is edited or inserted, off once
    // none is, whichever way their edits end.
    void followRecordEdits(const QList<Dataset*>& records);
    // The administrator password check, run when the password box or the numbering start box
    // loses the focus.
    void Edit3Exit();
    void Edit3Return();
    // Sets Mode_administrateur and the caption that goes with it.
    void setAdministratorMode(bool on);

    // ---- Commands of this window ----
    void Rechercherunchampdelaprescription1Click();
    void Rechercherunchampdurapportdexcution1Click();
    void Actualiserlesarchives1Click();
    void Gestiondesconstantes1Click();
    void Gestiondesfentresdechoix1Click();
    void Gestiondudictionnairedestravaux1Click();
    void Gestiondesprescriptionstype1Click();
    void Saisiedestravauxencours1Click();
    // Asks a text (caption, prompt); false when the user cancelled. Replaceable for tests.
    std::function<bool(const QString& caption, const QString& prompt, QString& answer)> askText;
    // Asks for a file to open (caption, starting folder); empty when the user cancelled.
    std::function<QString(const QString& caption, const QString& folder)> askOpenFile;

    // ---- Commands routed from the menus and tool bars to the other windows ----
    // Management plan and property limits
    void Dlimiterleslimites1Click();
    void Crerlaproprit1Click();
    void Sauvegarderlaproprit1Click();
    void Mettreajourlecadastreenfonctionduthemeactif1Click();
    void Ajouterlafusionduthemeactifdanslacouchedelots1Click();
    void Mthodebasesurlaphotointerprtation1Click();
    void Mthodeconventionnelle1Click();
    void Misejourduplanpartirdupolygoneslectionn1Click();
    void Numrotationautomatiquedesstrates1Click();
    void Mettredectduplandegestion1Click();
    void Rcuprerunplanmisdect1Click();
    void Plandegestion2Click();
    void Convertirlanumrotationautomatiqueenannotation1Click();
    void CrationduclipsurlePPMV1Click();
    void Image11Click();
    void Image21Click();
    void Image31Click();
    void Image41Click();
    void Plandegestion1Click();
    void SauvegardedelalgendeduPPMV1Click();
    void ChargerlalgendeduPPMV1Click();
    void PrparationdesfichiersRARU1Click();
    void ChargerlesWMSduMFFP1Click();
    // GPS
    void ExportationdesitemsslectionnsversleGARMIN1Click();
    void Rcuprationdesdonnes1Click();
    void ConversiondesdonnesenfichierSHPMTM831Click();
    void Transfert1Click();
    void Transfertdurelevverslestravauxraliss1Click();
    void Transfertdurelevversunfichiertemporaire1Click();
    // Invoicing
    void Nouvellefacture1Click();
    void Envoideprescription1Click();
    void Transfertdefacture1Click();
    // Lists and reports
    void Mise1Click();
    void Gnrale4Click();
    void Actions2Click();
    void Abonnsaujournal2Click();
    void Etiquettes1Click();
    void Gnrale3Click();
    void Convocation1Click();
    void Dividendes2Click();
    void Gnrales3Click();
    void Convention2Click();
    void Etiquettesdedossier2Click();
    void Renouvellementdeconventions2Click();
    void Listedespeuplements2Click();
    void Gnrales4Click();
    void Participationdupropritaire2Click();
    void Listedesrapportsdexcution1Click();
    void Suividestravaux1Click();
    void Suivicomparatif2Click();
    void Sommaireparnodeproducteur1Click();
    void Sommairepartechnicien2Click();
    void Compterenduparactivit2Click();
    void Dtailparfacture2Click();
    void Historiquedeparcelle2Click();
    void Prvusauplandamnagement2Click();
    void Encours2Click();
    void Travauxfacturs2Click();
    void Partypedeplant1Click();
    void Factursparcodedestock1Click();
    void SlectionMultiple2Click();
    void Jpeg1Click();
    // Technical reports
    void PrescriptionsRapportsdexcution1Click();
    void Formulairedevisite1Click();
    void Rapportdelingnieur1Click();
    void Formulairedenregistrement1Click();
    // Utilities
    void Appliquerlaconfigurationdebasepourlacarte1Click();
    void Annulerlaconfigurationdebase1Click();
    void Gestiondesparamtresgomatiques1Click();
    void Gestiondesrapportdexcutiontype1Click();
    void Exporterlaslection1Click();
    void Importationetprojection1Click();
    void Programmationdestravaux1Click();
    void Fermeturedelanne1Click();
    void MaintenanceSIGGA1Click();
    void Crationdunplandesondagesystmatique1Click();
    void Crationdunvirescontinue1Click();
    void Calculdedimensiondeponceau1Click();
    void AssociationdespolygonesdetravauxHistorique1Click();
    void SHP1Click();
    void CoucheRseauenSHP1Click();
    void AjouterunfichierSHPunecoucherseauxexistante1Click();
    void FichierBMPJPEG1Click();
    void Fichierdeligneenpolygoneprescrits1Click();
    void Fichierdeligneenpolygoneexcuts1Click();
    void Ficherdepointsenpolygonesprescrits1Click();
    void Fichierdepointsenpolygonesexcuts1Click();
    void Crationdelacoucheannuelledestravauxpourlagence1Click();
    void Crationdelacouchedespafpourlagence1Click();
    void Agencegaspesie1Click();
    void Agencegaspesiepaf1Click();
    void Viderlestablestemporairespourimpressions1Click();
    void MettrejourleslistesdechoixKizeo1Click();
    // Attribute grid control, quote
    void Button2Click();
    void Devisdopration2Click();
    // Tool bars
    void Ajout1Click();
    void Eliminerlethemeactif1Click();
    void ToolButton5Click();
    void B_zoom_inClick();
    void B_splitClick();
    void B_ruleClick();
    void B_panClick();
    void B_edit_nodeClick();
    // A vertex edit in progress: its tool armed, its moves not yet written (map/TF_main_edit.cpp).
    bool mapEditPending();
    // Before the window closes or the edited layer leaves the map: that edit written or dropped as
    // the user answers (not asked when it changes nothing); false when the user cancels, or when it
    // could not be written (the reason told; the edit kept, or lost to another workstation's write).
    bool settleMapEdit();
    void B_add_roadClick();
    void B_select_editClick();
    void B_add_poly_lineClick();
    void Tool_annoClick();
    void B_circle_selectClick();
    void B_add_pointClick();
    void Tool_InfoClick();
    void B_selectClick();
    void B_Annule_selectClick();
    void ToolButton18Click();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton_tableClick();

    // The message of a command whose window is not built yet.
    static QString notYetAvailableText();
    static void notYetAvailable();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFrame();
    void buildToolBars(QWidget* mapColumn);
    void buildStatusBar();
    void buildMenus();
    void closeEmptyDockingArea();
    static bool isRecordSheet(const QObject* widget);
    // Hides every record sheet but shown.
    void hideOtherSheets(const QWidget* shown);
    void placeSearchWindow(const QPoint& topLeft, const QSize* size);
    void fieldSearch(QWidget* sheet);

    bool firstActivationDone_ = false;
    bool activationPending_ = false;
    bool sessionEnding_ = false;
    QSplitter* horizontalSplitter_ = nullptr;
    QWidget* leftZone_ = nullptr;
    QList<QLabel*> statusPanels_;
    QMenu* agencyMenu_ = nullptr;
    QMenu* polygonTransferMenu_ = nullptr;
    QString rememberedSheet_;
    QString lastPasswordError_;
    QString lastRefusedPassword_;  // told once as wrong while the box keeps it
    bool editModeOn_ = false;
    // The menu commands edit mode turned off, turned on again when it ends.
    QList<QPointer<QAction>> lockedActions_;
    int panelLeftWidth_ = PanelLeftClosedWidth;
};

extern TF_main* F_main;
