// The search tree brought in line with the database after a command changed records.
#include "shell/SearchTree.h"

#include <algorithm>
#include <functional>

#include "platform/Dataset.h"
#include "shell/DatasetCatalogue.h"
#include "shell/SearchTreeRows.h"

using namespace SearchTreeRows;

// Walks the parent links upward from descendant and answers true when node is descendant itself or
// one of its ancestors; a null descendant gives false. The refresh code uses it to drop selected_
// or beforeNew_ before the subtree that holds them is destroyed.
bool SearchTree::holds(const TreeNode* node, const TreeNode* descendant) const
{
    for (const TreeNode* n = descendant; n; n = n->parent)
        if (n == node) return true;
    return false;
}

// Works on every descendant of node, but not on node itself. A key equal to from becomes to, and a
// key of the form "<from>-<suffix>" keeps its suffix. With from "12" and to "15", "12-3" becomes
// "15-3", while "123" is left alone because the dash is required.
void SearchTree::rename(TreeNode* node, const QString& from, const QString& to)
{
    for (auto& c : node->children) {
        // The record itself, its scanned version, and its reports ("<number>-<report>").
        if (c->key == from) c->key = to;
        else if (c->key.startsWith(from + QLatin1Char('-'))) c->key = to + c->key.mid(from.size());
        // Only nodes of kind "C" have their caption rewritten; the caption test has no dash, so it
        // replaces any leading from.
        if (c->kind == QLatin1String("C") && c->caption.startsWith(from)) c->caption = to + c->caption.mid(from.size());
        rename(c.get(), from, to);
    }
}

// Each key is built in the tree's own form: a prescription as NO_PRESC, a report as
// "<NO_PRESC>-<NO_RAP>", and a stand as ID_PEUP. The list is empty when there is no data_ or when
// no dataset is in Insert state.
QStringList SearchTree::keysBeingInserted() const
{
    // The records a sheet is inserting have their node already and no row yet.
    QStringList keys;
    if (!data_) return keys;
    const auto inserting = [](Dataset* ds) { return ds && ds->state() == Dataset::State::Insert; };
    if (inserting(data_->Inf_pres)) keys << currentText(data_->Inf_pres, QStringLiteral("NO_PRESC"));
    if (inserting(data_->Inf_rap))
        keys << currentText(data_->Inf_rap, QStringLiteral("NO_PRESC")) + QLatin1Char('-') +
                    currentText(data_->Inf_rap, QStringLiteral("NO_RAP"));
    if (inserting(data_->Inf_peup)) keys << currentText(data_->Inf_peup, QStringLiteral("ID_PEUP"));
    return keys;
}

// Replaces node's children with fresh while reusing each old node of the same kind and key.
// Pointers held elsewhere, and the loaded subtrees of filled records, therefore survive. Pending
// inserts come first, then the nodes in fresh's order.
void SearchTree::merge(TreeNode* node, std::vector<std::unique_ptr<TreeNode>> fresh)
{
    std::vector<std::unique_ptr<TreeNode>> old = std::move(node->children);
    // A moved-from vector is only valid but unspecified, so it is emptied explicitly before
    // children are pushed back.
    node->children.clear();
    const QStringList pending = keysBeingInserted();
    for (auto& o : old)
        if (o && !o->isFolder() && pending.contains(o->key)) {
            o->parent = node;
            node->children.push_back(std::move(o));
        }
    for (auto& f : fresh) {
        // Slots already taken are null and cannot match, so a second fresh node with the same kind
        // and key gets a new node.
        auto same = std::find_if(old.begin(), old.end(), [&](const std::unique_ptr<TreeNode>& o) {
            return o && o->kind == f->kind && o->key == f->key;
        });
        std::unique_ptr<TreeNode> kept;
        if (same != old.end()) {
            kept = std::move(*same);
            kept->caption = f->caption;
            kept->image = f->image;
            // A folder's rows come with it; a filled record reads its own again.
            if (kept->isFolder()) merge(kept.get(), std::move(f->children));
            else if (kept->filled) refreshNode(kept.get());
        } else {
            kept = std::move(f);
        }
        kept->parent = node;
        node->children.push_back(std::move(kept));
    }
    // The old nodes still present here matched nothing; they are destroyed when old goes out of
    // scope, so pointers into them are cleared first.
    for (auto& o : old) {
        if (o && selected_ && holds(o.get(), selected_)) selected_ = nullptr;
        if (o && beforeNew_ && holds(o.get(), beforeNew_)) beforeNew_ = nullptr;
    }
}

// The scratch node carries only the identity fields fillChildren reads, so the children are read
// from the database anew and then merged into the live node.
void SearchTree::refreshNode(TreeNode* node)
{
    TreeNode scratch;
    scratch.kind = node->kind;
    scratch.key = node->key;
    scratch.caption = node->caption;
    scratch.lotsOnly = node->lotsOnly;
    fillChildren(&scratch);
    merge(node, std::move(scratch.children));
}

void SearchTree::showOwner(const QString& noAct)
{
    const auto find = [this, &noAct]() -> TreeNode* {
        for (auto& root : roots_)
            for (auto& c : root->children)
                if (c->kind == QLatin1String("P") && c->key == noAct) return c.get();
        return nullptr;
    };
    // The owner is missing from the first level of every root. With a listing, it is ORed into the
    // listing's filter under a parameter named after the parameter count. With two parameters, the
    // filter "X" becomes "(X) OR NO_ACT = :Pshown2", so repeated calls never reuse a name. Without
    // a listing, a list of that owner alone is started.
    if (!find()) {
        if (listing_) {
            const QString param = QStringLiteral("Pshown%1").arg(listing_->params.size());
            listing_->where = QStringLiteral("(%1) OR NO_ACT = :%2").arg(listing_->where, param);
            listing_->params.insert(param, noAct);
            refresh();
        } else {
            listOwners(QStringLiteral("NO_ACT = :Pno_act"), {{QStringLiteral("Pno_act"), noAct}}, QStringLiteral("NO_ACT"));
        }
    }
    // The tree is searched again after the reload; nothing is selected if the owner still does not
    // appear.
    if (TreeNode* node = find()) {
        selected_ = node;
        beforeNew_ = nullptr;
        notify();
    }
}

void SearchTree::showStand(const QString& idPeup)
{
    // A depth-first search over the nodes already loaded, without reading the database; the first
    // "M" node with the key wins, and an empty idPeup selects nothing.
    const std::function<TreeNode*(TreeNode*)> find = [&](TreeNode* node) -> TreeNode* {
        if (node->kind == QLatin1String("M") && node->key == idPeup) return node;
        for (auto& c : node->children)
            if (TreeNode* found = find(c.get())) return found;
        return nullptr;
    };
    for (auto& root : roots_)
        if (TreeNode* node = idPeup.isEmpty() ? nullptr : find(root.get())) {
            selected_ = node;
            beforeNew_ = nullptr;
            notify();
            return;
        }
}

void SearchTree::refresh(const QString& renamedFrom, const QString& renamedTo)
{
    // Renaming runs first, so the existing keys match the database's new number before any merge
    // compares them.
    if (!renamedFrom.isEmpty() && !renamedTo.isEmpty())
        for (auto& root : roots_) rename(root.get(), renamedFrom, renamedTo);
    for (auto& root : roots_) {
        // The owner list root is recognised by its caption; its children are read again from the
        // listing's own filter, order and parameters.
        if (listing_ && root->caption == QStringLiteral("Liste des propriétaires")) {
            TreeNode scratch;
            Rows r(db_,
                   QStringLiteral("SELECT NOM_PROD, NO_ACT FROM Inf_prod WHERE ") + listing_->where +
                       QStringLiteral(" ORDER BY ") + listing_->order,
                   listing_->params);
            while (r.next()) scratch.add(QStringLiteral("P"), r.text("NO_ACT"), r.text("NOM_PROD"), 2);
            merge(root.get(), std::move(scratch.children));
            continue;
        }
        // The other shapes keep their first level (one owner, the municipalities); what lies
        // under it is read again.
        std::vector<TreeNode*> gone;
        for (auto& c : root->children) {
            // Each first-level owner costs one COUNT query; an owner with no row left is set
            // aside.
            if (c->kind == QLatin1String("P") &&
                queryValue(db_, QStringLiteral("SELECT COUNT(*) FROM Inf_prod WHERE NO_ACT = :Pno"),
                           {{QStringLiteral("Pno"), c->key}})
                        .toInt() == 0) {
                gone.push_back(c.get());
                continue;
            }
            if (c->filled) refreshNode(c.get());
        }
        // Removal happens after the loop, because erasing from root->children inside the range-for
        // would invalidate its iterators. The pointers are cleared before erase destroys the
        // subtree.
        for (TreeNode* g : gone) {
            if (selected_ && holds(g, selected_)) selected_ = nullptr;
            if (beforeNew_ && holds(g, beforeNew_)) beforeNew_ = nullptr;
            auto& list = root->children;
            list.erase(std::remove_if(list.begin(), list.end(), [g](const std::unique_ptr<TreeNode>& n) { return n.get() == g; }),
                       list.end());
        }
    }
    // A new record dropped: the node the user had chosen before it.
    if (!selected_) selected_ = beforeNew_;
    // beforeNew_ is remembered only while some sheet still has an insert pending.
    if (keysBeingInserted().isEmpty()) beforeNew_ = nullptr;
    notify();
}
