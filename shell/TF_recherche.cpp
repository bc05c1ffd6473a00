/*
 * The search window: a name box, two number boxes and a tree that mirror a SearchTree model, which
 * does the searching, filling and record actions itself. tree() makes the model on first use and
 * wires its hooks to the main window and the four record sheets; the model's changed hook calls
 * redraw(), which rebuilds every item from the nodes and reselects the model's selected node. Each
 * item keeps its TreeNode pointer in its UserRole data, so clicks, keys and the popup menu reach
 * the model through nodeOf. The static helpers reach the one window through the global
 * F_recherche, and the constructor gives the record rules the callbacks that add or follow nodes.
 */
#include "shell/TF_recherche.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <functional>

#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "sheets/SheetWidgets.h"
#include "sheets/TInfo_exec.h"
#include "sheets/TInfo_peup.h"
#include "sheets/TInfo_pres.h"
#include "sheets/TInfo_prod.h"
#include "shell/Global_v.h"
#include "shell/SearchTree.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"
#include "shell/rules/RecordRules.h"

TF_recherche* F_recherche = nullptr;

namespace {

// Turns a sheet name coming from the model's hooks into the global sheet; any other name, or a
// sheet not made yet, gives null, and the hooks then do nothing.
QWidget* sheetNamed(const QString& name)
{
    if (name == QLatin1String("Info_prod")) return Info_prod;
    if (name == QLatin1String("Info_peup")) return Info_peup;
    if (name == QLatin1String("Info_pres")) return Info_pres;
    if (name == QLatin1String("Info_exec")) return Info_exec;
    return nullptr;
}

// A node's image number picks a standard style icon: 0 a file, 2 the home folder, 4 a contents
// view; a number outside 0..4 gives no icon rather than reading past the table.
QIcon nodeImage(int index)
{
    static const QStyle::StandardPixmap images[] = {QStyle::SP_FileIcon, QStyle::SP_FileDialogDetailedView,
                                                     QStyle::SP_DirHomeIcon, QStyle::SP_DirIcon,
                                                     QStyle::SP_FileDialogContentsView};
    if (index < 0 || index > 4) return QIcon();
    return QApplication::style()->standardIcon(images[index]);
}

// The tree as the keyboard drives it: a key that moves the current node opens it as a click does;
// Enter does what a double-click does.
class KeyboardTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(QTreeWidgetItem*)> moved;
    std::function<void(QTreeWidgetItem*)> entered;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The keypad flag is dropped so that the keypad's Enter counts as a plain Enter;
        // Shift+Enter or Ctrl+Enter still go to the tree's own handling.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            if (entered && currentItem()) entered(currentItem());
            event->accept();
            return;
        }
        // The current item is compared before and after the tree's own handling: Down on a middle
        // row calls moved with the next row, while a key that leaves the current row unchanged (Up
        // on the first row, a letter matching nothing) calls nothing.
        QTreeWidgetItem* before = currentItem();
        QTreeWidget::keyPressEvent(event);
        if (moved && currentItem() && currentItem() != before) moved(currentItem());
    }
};

} // namespace

TF_recherche::TF_recherche(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_recherche"));
    setWindowTitle(QStringLiteral("Recherche"));
    // Frameless and kept on top, it is placed by the main window over its docking area rather than
    // moved by the user.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Its boxes greyed during a record's edit say why while the user works in another window.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    resize(247, 300);
    setAutoFillBackground(true);
    // The record sheets' small font: at the platform's larger one the captions would not fit
    // their places.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    auto label = [this](const char* name, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setGeometry(x, y, w, 16);
    };
    auto edit = [this](const char* name, int x, int y, int w) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, w, 21);
        // Every box is filtered so that entering any of them clears all three (see eventFilter).
        e->installEventFilter(this);
        return e;
    };
    label("Label1", QStringLiteral("Nom"), 4, 4, 120);
    label("Label2", QStringLiteral("No.act"), 4, 46, 50);
    label("Label3", QStringLiteral("No. prescription"), 52, 46, 110);
    Edit1 = edit("Edit1", 4, 21, 150);
    Edit1->setToolTip(QStringLiteral("Inscrire 000 pour les cie à numéro"));
    Edit2 = edit("Edit2", 4, 63, 44);
    Edit3 = edit("Edit3", 52, 63, 88);
    Button1 = new QPushButton(QStringLiteral("Rechercher"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(158, 20, 86, 23);
    Button3 = new QPushButton(QStringLiteral("par municipalité"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(144, 62, 100, 23);
    // Keyboard moves act as a click (filling the node) and Enter as a double-click, so the tree
    // can be driven without the mouse.
    auto* keyboardTree = new KeyboardTree(this);
    keyboardTree->moved = [this](QTreeWidgetItem* item) { TreeView1Click(item); };
    keyboardTree->entered = [this](QTreeWidgetItem* item) { TreeView1DblClick(item); };
    TreeView1 = keyboardTree;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setGeometry(0, 90, 247, 180);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(30);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A deep caption is read whole (two prescriptions of one lot differ only at its end): the
    // column is as wide as its widest caption, scrolled sideways, and each caption is its tool tip.
    TreeView1->header()->setStretchLastSection(false);
    // The single column sizes itself to its widest caption instead of eliding; with the last
    // section not stretched, a long caption scrolls sideways.
    TreeView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TreeView1->setTextElideMode(Qt::ElideNone);
    Button2 = new QPushButton(QStringLiteral("Ajouter une première fiche "), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(4, 274, 240, 23);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto action = [this](const char* name, const QString& text) {
        QAction* a = PopupMenu1->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    connect(action("Ajouterunenoteaudossier1", QStringLiteral("Ajouter une note au dossier")), &QAction::triggered, this,
            &TF_recherche::Ajouterunenoteaudossier1Click);
    PopupMenu1->addSeparator();
    connect(action("Marquerlelotrfrence1", QStringLiteral("Marquer/Annuler le lot (référence)")), &QAction::triggered,
            this, &TF_recherche::Marquerlelotrfrence1Click);
    PopupMenu1->addSeparator();
    connect(action("Misejourduplandamnagement1", QStringLiteral("Ajustement des superficies du paf")),
            &QAction::triggered, this, [this] { tree().adjustAreas(); });
    PopupMenu1->addSeparator();
    action("Dtruiteletravailslectionn1", QStringLiteral("Détruire le travail sélectionné"))->setEnabled(false);

    connect(Button1, &QPushButton::clicked, this, &TF_recherche::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_recherche::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_recherche::Button3Click);
    // textEdited, unlike textChanged, is not emitted by setText, so the upper-casing in
    // Edit1Change does not call itself again.
    connect(Edit1, &QLineEdit::textEdited, this, &TF_recherche::Edit1Change);
    // Enter in either number box searches; the name box searches as it is typed in.
    connect(Edit2, &QLineEdit::returnPressed, this, &TF_recherche::Button1Click);
    connect(Edit3, &QLineEdit::returnPressed, this, &TF_recherche::Button1Click);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeView1Click(item); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { TreeView1DblClick(item); });
    // The node's expanded flag follows the user, so the next redraw or syncChildren opens the same
    // branches again.
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (TreeNode* n = nodeOf(item)) n->expanded = true;
    });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (TreeNode* n = nodeOf(item)) n->expanded = false;
    });
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at)); });

    // A new prescription or report gets its node as soon as the record rules number it.
    RecordRules::programContext().ajouterNoeud = [](const QString& label, const QString& kind, const QString& key) {
        if (F_recherche) F_recherche->Ajouter_un_noeud(label, kind, key);
    };
    // A new report saved under another number than the one shown keeps its node, selected.
    RecordRules::programContext().renommerNoeud = [](const QString& from, const QString& to) { followRecords(from, to); };
}

TF_recherche::~TF_recherche() = default;

// The model is made on first use and again whenever DataModule1 points to another data module, on
// the connection of its wwInf_prod dataset; without a data module it gets a default, unopened
// QSqlDatabase. Each hook checks the global window it calls, so a missing main window or sheet
// makes the hook do nothing.
SearchTree& TF_recherche::tree()
{
    // The connection the data module's datasets use; made again when the data module changes.
    if (tree_ && treeData_ == DataModule1) return *tree_;
    treeData_ = DataModule1;
    QSqlDatabase db;
    if (DataModule1 && DataModule1->wwInf_prod) db = DataModule1->wwInf_prod->database();
    tree_ = std::make_unique<SearchTree>(db, DataModule1);
    SearchTree::Hooks& h = tree_->hooks;
    h.message = [](const QString& text) { Messages::show(text); };
    h.showSheet = [](const QString& name) {
        if (F_main) F_main->ShowFormSelect(name);
    };
    h.hideSheet = [](const QString& name) {
        if (QWidget* sheet = sheetNamed(name)) sheet->hide();
    };
    h.sheetVisible = [](const QString& name) {
        QWidget* sheet = sheetNamed(name);
        return sheet && sheet->isVisible();
    };
    h.selectLayer = [](const QString& layer) {
        if (F_main) F_main->SelectLayer(layer);
    };
    h.openDocument = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    // The number asked starts at 0, lies between 0 and 1e9 and keeps two decimals; false tells the
    // model the user cancelled.
    h.askNumber = [this](const QString& caption, const QString& prompt, double* answer) {
        bool ok = false;
        *answer = QInputDialog::getDouble(this, caption, prompt, 0, 0, 1e9, 2, &ok);
        return ok;
    };
    h.findTheFeature = [](const QString& layer, const QString& key, const QString& field, bool unique) {
        if (F_main) F_main->FindTheFeature(layer, key, field, unique);
    };
    h.showPropriete = [](const QString& idProp, const QString& option) {
        if (F_main) F_main->ShowPropriete(idProp, option);
    };
    // Calls into a sheet by sheet name and entry name, the argument passed as text; Info_peup
    // ignores the entry, Info_pres takes the list form for Lot_choices, and any entry Info_pres or
    // Info_exec does not name falls to Apply_pattern_agence. An unknown sheet does nothing.
    h.callSheet = [](const QString& sheet, const QString& entry, const QVariant& argument) {
        const QString text = argument.toString();
        if (sheet == QLatin1String("Info_peup") && Info_peup) {
            Info_peup->InitInfo_peup(nullptr, text);
        } else if (sheet == QLatin1String("Info_pres") && Info_pres) {
            if (entry == QLatin1String("Lot_choices"))
                Info_pres->Lot_choices(argument.toStringList());
            else
                Info_pres->Apply_pattern_agence(text);
        } else if (sheet == QLatin1String("Info_exec") && Info_exec) {
            if (entry == QLatin1String("InitInfo_exec"))
                Info_exec->InitInfo_exec(nullptr, text);
            else if (entry == QLatin1String("DataSource3DataChange"))
                Info_exec->DataSource3DataChange();
            else
                Info_exec->Apply_pattern_agence(nullptr, text);
        }
    };
    h.changed = [this] { redraw(); };
    return *tree_;
}

// The node pointer is stored as an integer in the item; an item without that data gives 0 and so
// null. The pointer is only good while the model keeps the node, which is why redraw rebuilds all
// items from the model.
TreeNode* TF_recherche::nodeOf(QTreeWidgetItem* item) const
{
    return item ? reinterpret_cast<TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// A walk over every item, first match returned; null when no item shows the node, for example a
// node inside a branch never synced.
QTreeWidgetItem* TF_recherche::itemOf(TreeNode* node) const
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (nodeOf(*it) == node) return *it;
    return nullptr;
}

// Children are rebuilt recursively from the node: each child gets its caption as text and tool
// tip, its pointer, its icon, and red text when the model flags it.
void TF_recherche::syncChildren(QTreeWidgetItem* item, TreeNode* node)
{
    // Items are made again from the nodes: a filled node gains its children, an added node shows.
    qDeleteAll(item->takeChildren());
    for (const auto& child : node->children) {
        auto* c = new QTreeWidgetItem(item, QStringList{child->caption});
        c->setToolTip(0, child->caption);
        c->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(child.get())));
        c->setIcon(0, nodeImage(child->image));
        if (child->red()) c->setForeground(0, QColor(255, 0, 0));
        syncChildren(c, child.get());
    }
    // Expansion is set after the children exist, as an item with no children cannot show open.
    item->setExpanded(node->expanded);
}

void TF_recherche::redraw()
{
    // Raised for the whole rebuild, while clear() and the new items may emit item signals.
    redrawing_ = true;
    TreeView1->clear();
    for (const auto& root : tree().roots()) {
        auto* item = new QTreeWidgetItem(TreeView1, QStringList{root->caption});
        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(root.get())));
        syncChildren(item, root.get());
    }
    // The selected node is scrolled to the top so that the rows under it, its children, are
    // visible.
    if (QTreeWidgetItem* sel = itemOf(tree().selected())) {
        TreeView1->setCurrentItem(sel);
        TreeView1->scrollToItem(sel, QAbstractItemView::PositionAtTop);
    }
    redrawing_ = false;
}

void TF_recherche::Button1Click()
{
    // The wait cursor is restored after the catch, so a search that fails with a shown message
    // still ends with the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        tree().search(Edit1->text(), Edit2->text(), Edit3->text());
    } catch (const std::exception& e) {
        Messages::show(QString::fromUtf8(e.what()));
    }
    QApplication::restoreOverrideCursor();
}

void TF_recherche::Button3Click()
{
    try {
        tree().municipalities();
    } catch (const std::exception& e) {
        Messages::show(QString::fromUtf8(e.what()));
    }
}

void TF_recherche::Button2Click()
{
    // The model gives the reason the current node cannot take a first record; an empty reason
    // means it can, and the button then does what a double-click on that node does.
    const QString why = SearchTree::whyNoFirstRecord(nodeOf(TreeView1->currentItem()));
    if (!why.isEmpty()) {
        Messages::show(why);
        return;
    }
    TreeView1DblClick(TreeView1->currentItem());
}

void TF_recherche::Edit1Change(const QString& text)
{
    // Typing is upper-cased in place, the cursor kept where it was so that typing in the middle
    // continues there.
    if (text != text.toUpper()) {
        const int at = Edit1->cursorPosition();
        Edit1->setText(text.toUpper());
        Edit1->setCursorPosition(at);
    }
    // Searches as soon as the name holds three characters besides the blanks at its ends: "TRE"
    // searches, " TR " does not.
    if (text.trimmed().size() > 2) Button1Click();
}

void TF_recherche::TreeView1Click(QTreeWidgetItem* item)
{
    TreeNode* node = nodeOf(item);
    if (!node) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Only when the click changed the node's children, for example filling a lot with its
        // prescriptions, are its items rebuilt and opened; a click on an already filled node
        // leaves the user's collapsed branch alone.
        const int before = node->count();
        tree().click(node, true);
        if (node->count() != before) {
            syncChildren(item, node);
            item->setExpanded(true);
        }
    } catch (const std::exception& e) {
        Messages::show(QString::fromUtf8(e.what()));
    }
    QApplication::restoreOverrideCursor();
}

void TF_recherche::TreeView1DblClick(QTreeWidgetItem* item)
{
    try {
        tree().doubleClick(nodeOf(item));
    } catch (const std::exception& e) {
        Messages::show(QString::fromUtf8(e.what()));
    }
}

void TF_recherche::Affiche_prod(const QString& Type_aff, const QString& Cle, const QString& Autre_cle)
{
    // Without a data module there is nothing to show, so nothing is asked of the model.
    if (!DataModule1) return;
    try {
        tree().Affiche_prod(Type_aff, Cle, Autre_cle);
    } catch (const std::exception& e) {
        Messages::show(QString::fromUtf8(e.what()));
    }
}

void TF_recherche::Ajouter_un_noeud(const QString& Le_label, const QString& NType, const QString& Nname)
{
    // The new node goes under the model's selected node, not the tree's current item.
    tree().Ajouter_un_noeud(tree().selected(), Le_label, NType, Nname);
}

void TF_recherche::Ajout_noeud(const QString& Cle)
{
    tree().Ajout_noeud(Cle);
}

// Refreshes the tree after records changed; a renamed pair lets the model keep the node of a
// record saved under another number, selected.
void TF_recherche::followRecords(const QString& renamedFrom, const QString& renamedTo)
{
    if (!F_recherche || !DataModule1) return;
    try {
        F_recherche->tree().refresh(renamedFrom, renamedTo);
    } catch (const std::exception& e) {
        Messages::show(QString::fromUtf8(e.what()));
    }
}

void TF_recherche::showOwner(const QString& noAct)
{
    if (!F_recherche || !DataModule1 || noAct.isEmpty()) return;
    try {
        F_recherche->tree().showOwner(noAct);
    } catch (const std::exception& e) {
        Messages::show(QString::fromUtf8(e.what()));
    }
}

void TF_recherche::showStand(const QString& idPeup)
{
    if (!F_recherche || !DataModule1) return;
    F_recherche->tree().showStand(idPeup);
}

// The connection lives as long as the navigator. Only Post, Delete and Cancel refresh the tree,
// and only once the dataset has left editing.
void TF_recherche::follow(DbNavigator* navigator)
{
    if (!navigator) return;
    QObject::connect(navigator, &DbNavigator::clicked, navigator, [navigator](DbNavigator::Button button) {
        if (button != DbNavigator::Post && button != DbNavigator::Delete && button != DbNavigator::Cancel) return;
        // A refused save leaves the record being edited: nothing changed.
        if (navigator->dataset() && navigator->dataset()->isEditing()) return;
        followRecords();
    });
}

void TF_recherche::Marquerlelotrfrence1Click()
{
    Dataset* lots = DataModule1 ? DataModule1->wwInf_prop : nullptr;
    if (!Info_prod || !DataModule1->wwInf_prod || !DataModule1->wwInf_prod->active() || !lots || !lots->active()
        || lots->isEmpty()) {
        Messages::show(QStringLiteral("Aucun lot n'est choisi : ouvrez d'abord le propriétaire et son lot dans l'arbre. "
                                      "Rien n'a été marqué."));
        return;
    }
    // Lot and property numbers are read before the edit, for the message shown at the end.
    const QString lot = lots->value("LOT").toString().trimmed(), property = lots->value("NO_PROP").toString().trimmed();
    // started records whether this method opened the edit itself or joined one the user already
    // had under way.
    const bool started = !lots->isEditing();
    const QString before = lots->value("REFERENCE").toString();
    // The model gives the new mark from the old one; "O" is read below as marked.
    const QString reference = SearchTree::toggledReference(before);
    // Refused, the lot is left as it was: an edit under way keeps what the user typed.
    const auto undo = [&] {
        if (!lots->isEditing()) return;
        if (started) lots->cancel();
        else lots->field(QStringLiteral("REFERENCE")).setValue(before);
    };
    try {
        // A refused edit or save has said why (a rule, another workstation).
        if (started && !lots->edit()) return;
        lots->field(QStringLiteral("REFERENCE")).setValue(reference);
        if (!lots->post()) {
            undo();
            return;
        }
    } catch (const std::exception& e) {
        undo();
        Messages::show(QString::fromUtf8(e.what()));
        return;
    }
    // The lot's caption shows the mark.
    tree().refresh();
    Messages::show(reference == QLatin1String("O")
                       ? QStringLiteral("Le lot %1 de la propriété %2 est maintenant marqué comme lot de référence.")
                             .arg(lot, property)
                       : QStringLiteral("Le lot %1 de la propriété %2 n'est plus marqué comme lot de référence.")
                             .arg(lot, property));
}

void TF_recherche::Ajouterunenoteaudossier1Click()
{
    try {
        // An empty path means no note was made, and nothing is opened.
        const QString path = tree().addNote();
        if (!path.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } catch (const std::exception& e) {
        Messages::show(QString::fromUtf8(e.what()));
    }
}

bool TF_recherche::eventFilter(QObject* watched, QEvent* event)
{
    // Entering any of the three edits starts a new search.
    if (event->type() == QEvent::FocusIn && (watched == Edit1 || watched == Edit2 || watched == Edit3)) {
        Edit1->clear();
        Edit2->clear();
        Edit3->clear();
    }
    // The focus event is passed on, not consumed, so the box still takes the focus.
    return QWidget::eventFilter(watched, event);
}

void TF_recherche::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The stock codes are opened on each show while they are closed; a failure is left silent and
    // tried again at the next show.
    if (DataModule1 && DataModule1->wwStock && !DataModule1->wwStock->active()) {
        try {
            DataModule1->wwStock->open();
        } catch (const std::exception&) {
            // The stock codes are only a pick list; the tree works without them.
        }
    }
}
