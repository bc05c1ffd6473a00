#pragma once
// The owner search tree without its window: the nodes (kind, key, caption, image), the searches
// that rebuild it, the lazy filling of a node on its first click, the program-wide keys a click
// sets, the map positioning of a lot (Affiche_prod) and the stands' area adjustment. It reads the
// main database with bound parameters and reaches the map, the sheets and the user through the
// hooks only, so that it runs without a screen; TF_recherche shows it.
//
//   SearchTree tree(db, DataModule1);
//   tree.hooks.findTheFeature = [](auto layer, auto key, auto field, bool unique) { ... };
//   tree.search("lév", "", "");            // owners whose name holds "lév", any case or accent
//   tree.click(tree.roots()[0]->child(0), true);   // fills and positions the owner
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class Dataset;
class DatasetCatalogue;

class TreeNode {
public:
    QString kind;      // "P", "-", "L", "A", "M", "C", "R", "PS", "MU", "UC", "RG", "LOT"; "" for a root
    QString key;       // the record's key, or a folder's label
    QString caption;
    int image = -1;
    bool filled = false;
    bool expanded = false;
    bool lotsOnly = false;  // an owner whose lots are listed directly (Affiche_prod), without folders
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;

    TreeNode* add(const QString& kind, const QString& key, const QString& caption, int image = -1,
                  bool asFirst = false);
    TreeNode* child(int i) const { return i >= 0 && i < int(children.size()) ? children[i].get() : nullptr; }
    int count() const { return int(children.size()); }
    bool isRoot() const { return parent == nullptr; }
    bool isFolder() const { return kind == QLatin1String("-"); }
    // Reference lots are drawn in red.
    bool red() const { return caption.startsWith(QLatin1Char('[')); }
    // The first node below this one (depth first) whose key equals key, or nullptr.
    TreeNode* findKey(const QString& key);
    // The ancestor levels up (1: parent), or nullptr.
    TreeNode* up(int levels);
};

class SearchTree {
public:
    struct Hooks {
        std::function<void(const QString& text)> message;
        // Clear the layer's selection, then select and centre on the polygons whose field equals key.
        std::function<void(const QString& layer, const QString& key, const QString& field, bool unique)>
            findTheFeature;
        std::function<void(const QString& idProp, const QString& option)> showPropriete;
        std::function<void(const QString& layer)> selectLayer;
        std::function<void(const QString& sheet)> showSheet;  // "Info_prod", "Info_peup", "Info_pres", "Info_exec"
        std::function<void(const QString& sheet)> hideSheet;
        std::function<bool(const QString& sheet)> sheetVisible;
        std::function<void(const QString& path)> openDocument;
        // Asks a number (area adjustment); false when cancelled.
        std::function<bool(const QString& caption, const QString& prompt, double* answer)> askNumber;
        // An entry point of a record sheet, by sheet and entry name: ("Info_peup", "InitInfo_peup", "0"),
        // ("Info_pres", "Apply_pattern_agence", key), ("Info_pres", "Lot_choices", QStringList of lots),
        // ("Info_exec", "Apply_pattern_agence", key), ("Info_exec", "DataSource3DataChange", {}),
        // ("Info_exec", "InitInfo_exec", key).
        std::function<void(const QString& sheet, const QString& entry, const QVariant& argument)> callSheet;
        // Called after the tree's shape changed (the view redraws).
        std::function<void()> changed;
    };

    explicit SearchTree(const QSqlDatabase& db, DatasetCatalogue* data = nullptr);
    ~SearchTree();

    Hooks hooks;

    const std::vector<std::unique_ptr<TreeNode>>& roots() const { return roots_; }
    TreeNode* selected() const { return selected_; }
    void select(TreeNode* node) { selected_ = node; }
    void clear();

    enum class Outcome { Nothing, Owners, Prescription, NoPrescription };
    // The search button: "000" lists the numbered companies, a name piece the owners holding it
    // (case and accents ignored), an owner number that owner, a prescription number positions the
    // tree on its lot and prescription. Earlier edits win; with all empty nothing happens.
    Outcome search(const QString& name, const QString& ownerNumber, const QString& prescription);
    // The municipality list.
    void municipalities();

    // A click on a node: sets the program-wide keys, positions the datasets, docks the sheet and
    // asks the map, then fills the node the first time. userClick false: a positioning by the map.
    void click(TreeNode* node, bool userClick = true);
    // A double-click (or "Ajouter une première fiche"): a new stand, prescription or report.
    void doubleClick(TreeNode* node);
    // Why "Ajouter une première fiche" adds nothing on node, in French; empty when it adds a
    // record there (a folder of stands, prescriptions or reports) or opens its document.
    static QString whyNoFirstRecord(const TreeNode* node);
    // Fills a node's children by its kind (once).
    void fill(TreeNode* node);
    // Brings the tree in line with the database once a command added, renumbered, deleted or
    // replaced records: the owner list is read again, and so is every filled node's children.
    // Nodes that remain keep their place in the new order, their children and their expanded
    // state; the others go (the selection with them); new ones come in unfilled. A renumbered
    // record (renamedFrom → renamedTo) keeps its node: its key, its reports' keys and its caption
    // take the new number first.
    void refresh(const QString& renamedFrom = QString(), const QString& renamedTo = QString());
    // A new owner saved: listed with the owners shown (kept there by later refreshes whatever the
    // search), or listed alone when the tree shows no owner list, and selected.
    void showOwner(const QString& noAct);
    // A new stand saved (listed by the refresh its save made): its node selected, as its sheet
    // shows it. Nothing when its lot is not open in the tree.
    void showStand(const QString& idPeup);

    // Rebuilds the tree around the lot cle and reaches the stand (10 characters), prescription
    // (13) or report (longer) of autreCle.
    void Affiche_prod(const QString& typeAff, const QString& cle, const QString& autreCle);
    // Adds a new prescription or report node under active (or its parent unless active is a
    // "Prescriptions" or "Rapports" folder), first among its brothers, and selects it: the tree
    // shows the record the sheet shows. Once the record is dropped (its node gone at the next
    // refresh), the node selected before comes back.
    TreeNode* Ajouter_un_noeud(TreeNode* active, const QString& label, const QString& type, const QString& name);
    // Adds an archived-document node under the selected node.
    TreeNode* Ajout_noeud(const QString& cle);

    // "Ajouter une note au dossier": the empty note "<NO_ACT>- Note <date>.txt" of the listed
    // owner in Documents (created when missing), recorded in Archive, its node added under the
    // selected node. The note's path, or "" after a message.
    QString addNote();

    // The stands' area adjustment on the selected "Peuplements" folder: asks the area on the tax
    // account and scales every stand to it in one transaction. False when nothing changed.
    bool adjustAreas();
    // The areas scaled to answer, rounded to tenths (halves to even), the first corrected so that
    // they add up to answer. The total counts the first area as stored, the others to hundredths.
    static std::vector<double> scaledAreas(const std::vector<double>& areas, double answer);

    // The reference mark of the current lot: "O" becomes "N", anything else "O".
    static QString toggledReference(const QString& reference);
    // The two characters after "<" in a lot caption (its agency), "" without "<".
    static QString agencyOfCaption(const QString& caption);

    // Captions of the node kinds.
    static QString lotCaption(const QString& noProp, const QString& uniteC, const QString& rang, const QString& lot,
                              const QString& nomMunic, const QString& agence, bool reference);
    static QString prescriptionCaption(const QString& noPresc, const QStringList& worksCodes, const QString& pnoParc);
    static QString municipalityKey(const QStringList& cadastralUnits);  // the eight U_CADASTn

private:
    TreeNode* newRoot(const QString& caption);
    void listOwners(const QString& where, const QVariantMap& params, const QString& order);
    void fillOwner(TreeNode* node);
    // A node's children read from the database, without the map requests and keys of a click.
    void fillChildren(TreeNode* node);
    void rename(TreeNode* node, const QString& from, const QString& to);
    void refreshNode(TreeNode* node);
    void merge(TreeNode* node, std::vector<std::unique_ptr<TreeNode>> fresh);
    bool holds(const TreeNode* node, const TreeNode* descendant) const;
    QStringList keysBeingInserted() const;
    void addLots(TreeNode* under, const QString& noAct);
    void fillLot(TreeNode* node, const QString& idProp);
    void fillPrescription(TreeNode* node);
    void locateOwner(const QString& noAct);
    void locateLot(const QString& idProp);
    QString lotAgency(TreeNode* lotNode) const;
    // The lot key of a lot node ("L" or the rang tree's "LOT"); for another node the lot last clicked.
    static QString lotKey(const TreeNode* lotNode);
    // The key of the record a dataset shows when it is one of the lot's and not being edited.
    static QString shownOfLot(Dataset* records, const char* keyField, const QString& idProp);
    void findFeature(const QString& layer, const QString& key, const QString& field, bool unique);
    void notify();
    void callSheet(const char* sheet, const char* entry, const QVariant& argument = {});
    // The budget envelope of the current row of a works-lines dataset ("" when none).
    static QString envelopeOf(Dataset* lines);
    // The lots of the current owner's property noProp (a new prescription's lot choices).
    QStringList lotChoices(const QString& noProp) const;

    QSqlDatabase db_;
    DatasetCatalogue* data_;
    std::vector<std::unique_ptr<TreeNode>> roots_;
    TreeNode* selected_ = nullptr;
    // The node selected before a new record's node was added, selected again if that node goes.
    TreeNode* beforeNew_ = nullptr;
    // The last owner list, read again by refresh().
    struct Listing {
        QString where;
        QVariantMap params;
        QString order;
    };
    std::unique_ptr<Listing> listing_;
};
