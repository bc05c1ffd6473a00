#pragma once
// The owner search window: a thin view over SearchTree (name, owner number and prescription
// searches, the municipality tree, clicks and double-clicks, the popup commands). Created hidden
// at start-up; it does no work until first shown.
#include <QWidget>
#include <memory>

class DbNavigator;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class SearchTree;
class TreeNode;

class TF_recherche : public QWidget {
    Q_OBJECT
public:
    explicit TF_recherche(QWidget* parent = nullptr);
    ~TF_recherche() override;

    // The tree's logic; created on first use over the data module's connection and datasets.
    SearchTree& tree();

    // A map click positions the tree on the lot cle and, below it, on autreCle (stand,
    // prescription or report key).
    void Affiche_prod(const QString& Type_aff, const QString& Cle, const QString& Autre_cle);
    // A new prescription ("C") or report ("R") created by the record rules.
    void Ajouter_un_noeud(const QString& Le_label, const QString& NType, const QString& Nname);
    void Ajout_noeud(const QString& Cle);

    // Once a command added, renumbered, deleted or replaced records, the tree follows the database
    // (a renumbered record keeps its node under its new key). Does nothing before the window is made.
    static void followRecords(const QString& renamedFrom = QString(), const QString& renamedTo = QString());
    // The tree follows what a sheet's navigator saved, deleted or cancelled.
    static void follow(DbNavigator* navigator);
    // A new owner saved: listed in the tree (whatever the search) and selected.
    static void showOwner(const QString& noAct);
    // A new stand saved: selected in the tree.
    static void showStand(const QString& idPeup);

    void Button1Click();
    void Button3Click();
    void Button2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void syncChildren(QTreeWidgetItem* item, TreeNode* node);
    TreeNode* nodeOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemOf(TreeNode* node) const;
    void TreeView1Click(QTreeWidgetItem* item);
    void TreeView1DblClick(QTreeWidgetItem* item);
    void Edit1Change(const QString& text);
    void Marquerlelotrfrence1Click();
    void Ajouterunenoteaudossier1Click();

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    std::unique_ptr<SearchTree> tree_;
    const void* treeData_ = nullptr;
    bool redrawing_ = false;
};

extern TF_recherche* F_recherche;
