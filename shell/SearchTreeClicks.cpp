// The search tree's clicks: the program-wide keys, the positioned datasets, the docked sheets and
// the map requests of a click per node kind, the double-click's new records and Affiche_prod.
#include "shell/SearchTree.h"

#include "platform/Paths.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/SearchTreeRows.h"
#include "sheets/StandRecords.h"
#include "sheets/TInfo_pres.h"

using namespace SearchTreeRows;

// An empty layer name or a missing findTheFeature hook makes this a no-op, so callers can pass
// Global_v layer names without checking them first.
void SearchTree::findFeature(const QString& layer, const QString& key, const QString& field, bool unique)
{
    if (layer.isEmpty() || !hooks.findTheFeature) return;  // the layer is absent from the map
    hooks.findTheFeature(layer, key, field, unique);
}

// Converts the Latin-1 sheet and entry names to QString and forwards them; with no callSheet hook
// installed the call does nothing.
void SearchTree::callSheet(const char* sheet, const char* entry, const QVariant& argument)
{
    if (hooks.callSheet) hooks.callSheet(QLatin1String(sheet), QLatin1String(entry), argument);
}

QString SearchTree::envelopeOf(Dataset* lines)
{
    // Returns empty when there is no dataset, when it is closed or empty, or when it has no
    // ENV_BUDGET column; otherwise the current row's envelope, trimmed.
    if (!lines || !lines->active() || lines->isEmpty() || !lines->hasField(QStringLiteral("ENV_BUDGET"))) return QString();
    return lines->value(QStringLiteral("ENV_BUDGET")).toString().trimmed();
}

QStringList SearchTree::lotChoices(const QString& noProp) const
{
    // The lots of the owner's property, as the owner sheet lists them; its current lot stays.
    QStringList lots;
    Dataset* owned = data_ ? data_->wwInf_prop : nullptr;
    if (!owned || !owned->active()) return lots;
    const int prop = owned->fieldIndex(QStringLiteral("NO_PROP"));
    const int lot = owned->fieldIndex(QStringLiteral("LOT"));
    // The loop runs only when both NO_PROP and LOT columns exist. It walks every row of wwInf_prop
    // and keeps, in row order, the trimmed LOT of each row whose trimmed NO_PROP equals noProp.
    for (int row = 0; prop >= 0 && lot >= 0 && row < owned->recordCount(); ++row)
        if (owned->valueAt(row, prop).toString().trimmed() == noProp.trimmed())
            lots << owned->valueAt(row, lot).toString().trimmed();
    return lots;
}

void SearchTree::locateOwner(const QString& noAct)
{
    if (data_ && data_->wwInf_prod && data_->wwInf_prod->active()) {
        // If settle reports failure, the owner dataset is left where it is and the lot positioning
        // that follows works from the current owner.
        if (!settle(data_->wwInf_prod, hooks.message)) return;
        data_->wwInf_prod->locate(QStringLiteral("NO_ACT"), noAct, true);
    }
}

void SearchTree::locateLot(const QString& idProp)
{
    // The owner first: its reload of the lots would otherwise move the lot back to the first one.
    const QString noAct = queryValue(db_, QStringLiteral("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :Pid"),
                                     {{QStringLiteral("Pid"), idProp}})
                              .toString();
    // An ID_PROP with no Inf_prop row gives an empty NO_ACT, so the owner is not moved and only
    // the lot locate is tried.
    if (!noAct.isEmpty()) locateOwner(noAct);
    if (data_ && data_->wwInf_prop && data_->wwInf_prop->active()) {
        Dataset* lots = data_->wwInf_prop;
        if (!settle(lots, hooks.message)) return;
        // Controls are disabled around the locate and enabled again after it, so the move to the
        // lot happens as one step for whatever is bound to the lots dataset.
        lots->disableControls();
        lots->locate(QStringLiteral("ID_PROP"), idProp, true);
        lots->enableControls();
    }
}

QString SearchTree::lotAgency(TreeNode* lotNode) const
{
    if (!lotNode) return QString();
    // The ID_PROP of a "LOT" node is characters 5 to 14 of its key (mid(4, 10)). Only the first
    // two characters of the municipality's AGENCE are kept.
    if (lotNode->kind == QLatin1String("LOT")) {
        // A lot of the rang tree carries no agency in its caption: that of its municipality.
        return queryValue(db_,
                          QStringLiteral("SELECT M.AGENCE FROM Inf_prop L, Municipa M WHERE L.ID_PROP = :Pid AND "
                                         "L.MUNICIP = M.CODE_MUNIC"),
                          {{QStringLiteral("Pid"), lotNode->key.mid(4, 10)}})
            .toString()
            .left(2);
    }
    // For "L" and any other kind, the agency is the two characters after "<" in the caption, or ""
    // when the caption has none.
    return agencyOfCaption(lotNode->caption);
}

void SearchTree::click(TreeNode* node, bool userClick)
{
    using namespace Global_v;
    // The found area is reset on every click, including clicks on a root or on nothing.
    Superficie_trouvee = 0;
    // A null node or a root changes neither the selection nor the keys. A user click only
    // reselects the current theme layer on the map.
    if (!node || node->isRoot()) {
        if (userClick && hooks.selectLayer) hooks.selectLayer(Theme_actif);
        return;
    }
    selected_ = node;
    // Any click, user or map, ends the "new record" state, so a later drop of that record no
    // longer brings back the older node.
    beforeNew_ = nullptr;
    // A folder is no record: nothing for the map to associate with its caption.
    Cle_courante = node->isFolder() && node->key != kRapports ? QString() : node->key;
    const QString& k = node->kind;
    auto hide = [&](const char* sheet) {
        if (hooks.hideSheet) hooks.hideSheet(QString::fromLatin1(sheet));
    };
    auto show = [&](const char* sheet) {
        if (hooks.showSheet) hooks.showSheet(QString::fromLatin1(sheet));
    };
    auto visible = [&](const char* sheet) { return hooks.sheetVisible && hooks.sheetVisible(QString::fromLatin1(sheet)); };
    auto activate = [&](const QString& layer) {
        Theme_actif = layer;
        if (hooks.selectLayer && !layer.isEmpty()) hooks.selectLayer(layer);
    };

    // "A" nodes are archived documents. Their key is reduced to a safe file name and looked up
    // under Path_geomatique/Documents; a missing file only produces a message.
    if (k == QLatin1String("A")) {
        // The document stays inside the data root's Documents folder whatever the row holds.
        const QString path = Paths::findExisting(Paths::join(
            QStringList{Path_geomatique, QStringLiteral("Documents"), Paths::safeFileName(node->key)}));
        if (path.isEmpty()) {
            if (hooks.message) hooks.message(QStringLiteral("Document introuvable : %1").arg(node->key));
        } else if (hooks.openDocument) {
            hooks.openDocument(path);
        }
    } else if (k == QLatin1String("P")) {
        // The owner clicked is the one shown, not a sheet of the record opened before. Shown first:
        // the sheet's first showing opens the owners, and the owner is found among them.
        if (userClick) show("Info_prod");
        locateOwner(node->key);
        Champ_cle_courant.clear();
    } else if (k == QLatin1String("L")) {
        // Sheets are hidden and shown only on a user click. A map-driven positioning (userClick
        // false) leaves the docked sheets as they are.
        if (userClick) {
            hide("Info_peup");
            hide("Info_pres");
            hide("Info_exec");
            show("Info_prod");
        }
        locateLot(node->key);
        const QVariant owner = queryValue(
            db_, QStringLiteral("SELECT D.STATUT, D.NO_ACT, L.NO_PROP FROM Inf_prop L, Inf_prod D WHERE L.ID_PROP = :Pid "
                                "AND D.NO_ACT = L.NO_ACT"),
            {{QStringLiteral("Pid"), node->key}});
        // An owner whose status reads "Inactif" is still located and keyed, but its lot is not
        // passed to showPropriete.
        const bool inactive = owner.toString().trimmed() == QLatin1String("Inactif");
        if (userClick) Theme_actif = Layer_lot;
        Champ_cle_courant = QStringLiteral("ID_PROP");
        Id_prop_courant = node->key;
        Rows r(db_, QStringLiteral("SELECT NO_ACT, NO_PROP FROM Inf_prop WHERE ID_PROP = :Pid"),
               {{QStringLiteral("Pid"), node->key}});
        // Cle_propriete is NO_ACT followed directly by NO_PROP. doubleClick later takes two
        // characters from position 4 of it as a property number.
        if (r.next()) Cle_propriete = r.text("NO_ACT") + r.text("NO_PROP");
        if (!inactive && !Layer_lot.isEmpty() && hooks.showPropriete)
            hooks.showPropriete(Id_prop_courant, userClick ? QString() : QStringLiteral("S"));
    } else if (k == QLatin1String("M")) {
        hide("Info_pres");
        hide("Info_exec");
        // The stand sheet is shown only if it is hidden, so a visible sheet is not docked again.
        if (!visible("Info_peup")) show("Info_peup");
        // The stand sheet shows the stands of the stand's lot.
        if (data_ && data_->Inf_peup && settle(data_->Inf_peup, hooks.message))
            StandRecords::showStand(*data_, node->key);
        activate(Layer_peuplement);
        Champ_cle_courant = QStringLiteral("ID_PEUP");
        findFeature(Layer_peuplement, node->key, QStringLiteral("ID_PEUP"), true);
    } else if (k == QLatin1String("C")) {
        // From a prescription, two levels up is its lot: the "Prescriptions" folder, then the lot
        // node.
        No_agence_courant = lotAgency(node->up(2));
        if (!visible("Info_pres")) show("Info_pres");
        // The sheet's own opening entry: the prescription with its owner, lot, municipality and
        // cadastral unit positioned, as its numbering and validation read them.
        if (data_ && data_->Inf_pres && settle(data_->Inf_pres, hooks.message)) TInfo_pres::InitInfo_pres(*data_, node->key);
        // Layout files are named by agency or by budget envelope: the envelope's, once the lines follow.
        callSheet("Info_pres", "Apply_pattern_agence", envelopeOf(data_ ? data_->Banque_t : nullptr));
        No_presc_courant = node->key;
        activate(Layer_prescription);
        Champ_cle_courant = QStringLiteral("ID_PRESC");
        findFeature(Layer_prescription, node->key, QStringLiteral("ID_PRESC"), true);
    } else if (k == QLatin1String("R") || (node->isFolder() && node->key == kRapports)) {
        // A "Rapports" folder shows the reports of its prescription.
        const bool folder = node->isFolder();
        // A report key begins with its 13-character prescription number. A "Rapports" folder takes
        // the number from its parent prescription node.
        const QString noPresc = folder ? (node->parent ? node->parent->key : QString()) : node->key.left(13);
        // The lot sits three levels above a "Rapports" folder (prescription, "Prescriptions"
        // folder, lot) and four above a report, which lies one level deeper.
        No_agence_courant = lotAgency(node->up(folder ? 3 : 4));
        Champ_cle_courant = QStringLiteral("ID_TRAVAUX");
        activate(Layer_travaux);
        hide("Info_prod");
        hide("Info_peup");
        hide("Info_pres");
        callSheet("Info_exec", "Apply_pattern_agence", No_agence_courant);
        bool found = false;
        if (data_ && data_->Inf_rap && settle(data_->Inf_rap, hooks.message)) {
            Dataset* ds = data_->Inf_rap;
            // The reports dataset is reopened for this prescription only. The report number is
            // then the single character at index 14 of the report key; for a key "<13 chars>-2" it
            // is "2".
            ds->close();
            ds->setParam(QStringLiteral("Pno_presc"), noPresc);
            ds->open();
            if (!folder) found = ds->locate(QStringLiteral("NO_RAP"), node->key.mid(14, 1), true);
        }
        // The envelope pattern and the data-change entry run only when a report row was actually
        // reached, never for a folder click.
        if (found) {
            callSheet("Info_exec", "DataSource3DataChange");
            callSheet("Info_exec", "Apply_pattern_agence", envelopeOf(data_->Banque_f));
        }
        if (!folder && !Layer_travaux.isEmpty()) {
            // The first ID_ARC clears the works layer's selection (unique true). Each later arc
            // that differs from the first is added to it, so a report with several arcs shows them
            // all.
            Rows r(db_, QStringLiteral("SELECT ID_ARC FROM Banque_f WHERE NO_PRESC = :Pno AND NO_RAP = :Prap ORDER BY ID"),
                   {{QStringLiteral("Pno"), noPresc}, {QStringLiteral("Prap"), node->key.mid(14, 1)}});
            QString first;
            bool any = false;
            while (r.next()) {
                const QString arc = r.text("ID_ARC");
                if (!any) {
                    first = arc;
                    any = true;
                    findFeature(Layer_travaux, arc, QStringLiteral("ID_TRAVAUX"), true);
                } else if (arc != first) {
                    findFeature(Layer_travaux, arc, QStringLiteral("ID_TRAVAUX"), false);
                }
            }
        }
        // The exec sheet is initialised with the clicked key, a report key or kRapports for a
        // folder, and only shown after its data are positioned.
        callSheet("Info_exec", "InitInfo_exec", node->key);
        show("Info_exec");
    } else if (k == QLatin1String("LOT")) {
        // A "LOT" node's key carries the ID_PROP at characters 5 to 14. It becomes the current key
        // and is always sent to the lot layer.
        Champ_cle_courant = QStringLiteral("ID_PROP");
        Id_prop_courant = node->key.mid(4, 10);
        Cle_courante = Id_prop_courant;
        findFeature(Layer_lot, Id_prop_courant, QStringLiteral("ID_PROP"), true);
        // The owner and lot datasets follow this click only while the owner sheet is visible.
        if (visible("Info_prod")) {
            locateLot(Id_prop_courant);
            Rows r(db_, QStringLiteral("SELECT NO_ACT, NO_PROP FROM Inf_prop WHERE ID_PROP = :Pid"),
                   {{QStringLiteral("Pid"), Id_prop_courant}});
            if (r.next()) Cle_propriete = r.text("NO_ACT") + r.text("NO_PROP");
        }
    }
    // A node is filled the first time it is clicked with no children. The keys and map requests
    // above therefore run before its children are read.
    if (node->children.empty()) fill(node);
    // The map's active layer is reselected last, so it reflects any Theme_actif change made by the
    // branch above.
    if (userClick && hooks.selectLayer && !Theme_actif.isEmpty()) hooks.selectLayer(Theme_actif);
}

QString SearchTree::whyNoFirstRecord(const TreeNode* node)
{
    // A document node counts as handled, because a double-click on it opens the file, so no
    // explanation is returned.
    if (node && node->kind == QLatin1String("A")) return {};
    if (node && node->isFolder() && (node->key == kPeuplements || node->key == kPrescriptions || node->key == kRapports))
        return {};
    const QString where = QStringLiteral("« Ajouter une première fiche » ajoute une fiche au dossier choisi dans l'arbre : "
                                         "« Peuplements » ou « Prescriptions » d'un lot, « Rapports » d'une prescription.");
    if (node && (node->kind == QLatin1String("L") || node->kind == QLatin1String("LOT"))) {
        // A lot shown in black (caption not starting with "[") has no folders in the tree, so the
        // message says why instead of asking the user to open it.
        if (node->kind == QLatin1String("L") && !node->red())
            return where + QStringLiteral(" Ce lot n'est pas un lot de référence : l'arbre ne montre pas ses dossiers.");
        return where + QStringLiteral(" Ouvrez le lot, choisissez l'un de ses dossiers, puis cliquez de nouveau.");
    }
    return where + QStringLiteral(" Choisissez l'un de ces dossiers, puis cliquez de nouveau.");
}

void SearchTree::doubleClick(TreeNode* node)
{
    using namespace Global_v;
    if (!node || node->isRoot()) return;
    // On a document node, a double-click behaves like a click and opens the file.
    if (node->kind == QLatin1String("A")) {
        click(node, true);
        return;
    }
    if (!node->isFolder() || !data_) return;
    // The new record starts where the tree points, among the records of the folder's lot or
    // prescription: its Cancel comes back to one of them, never to another lot's record.
    if (node->key == kPeuplements && data_->Inf_peup) {
        // The lot comes from the folder's parent. If the parent is neither "L" nor "LOT", the lot
        // last clicked is used. With no lot at all nothing is added.
        const QString lot = lotKey(node->parent);
        if (lot.isEmpty()) return;
        if (hooks.showSheet) hooks.showSheet(QStringLiteral("Info_peup"));
        // The stand sheet is initialised before settle, then reopened on the lot around the stand
        // it already shows when that stand belongs to this lot.
        callSheet("Info_peup", "InitInfo_peup", QStringLiteral("0"));
        if (!settle(data_->Inf_peup, hooks.message)) return;
        Id_prop_courant = lot;
        StandRecords::openLot(*data_, lot, shownOfLot(data_->Inf_peup, "ID_PEUP", lot));
        // If append fails, the keys and theme below are left unchanged.
        if (!data_->Inf_peup->append()) return;
        Champ_cle_courant = QStringLiteral("ID_PEUP");
        Theme_actif = Layer_peuplement;
    } else if (node->key == kPrescriptions && data_->Inf_pres) {
        const QString lot = lotKey(node->parent);
        if (lot.isEmpty()) return;
        No_agence_courant = lotAgency(node->parent);
        if (hooks.showSheet) hooks.showSheet(QStringLiteral("Info_pres"));
        if (!settle(data_->Inf_pres, hooks.message)) return;
        QString shown = shownOfLot(data_->Inf_pres, "NO_PRESC", lot);
        // When the sheet shows no prescription of this lot, the lot's lowest prescription number
        // is opened instead.
        if (shown.isEmpty())
            shown = queryValue(db_, QStringLiteral("SELECT MIN(NO_PRESC) FROM Inf_pres WHERE ID_PROP = :Pid"),
                               {{QStringLiteral("Pid"), lot}})
                        .toString();
        // The sheet's own opening: the lot, its municipality and cadastral unit positioned, which
        // the new number is made from.
        if (shown.isEmpty() || !TInfo_pres::InitInfo_pres(*data_, shown)) {
            // When there is no prescription to open, or opening it fails, the prescriptions are
            // reopened with an empty number. Only the lot is positioned, which is enough for the
            // new number.
            data_->Inf_pres->close();
            data_->Inf_pres->setParam(QStringLiteral("Pno_presc"), QString());
            data_->Inf_pres->open();
            TInfo_pres::positionLot(*data_, lot);
        }
        if (!data_->Inf_pres->append()) return;
        // Two characters from position 4 of Cle_propriete are passed as the property number whose
        // lots the new prescription may choose from.
        callSheet("Info_pres", "Lot_choices", lotChoices(Cle_propriete.mid(4, 2)));
        if (hooks.hideSheet) hooks.hideSheet(QStringLiteral("Info_prod"));
        Champ_cle_courant = QStringLiteral("ID_PRESC");
        Theme_actif = Layer_prescription;
    } else if (node->key == kRapports && data_->Inf_rap) {
        // No_presc_courant changes only when the folder's parent is a prescription node; otherwise
        // the last value is kept.
        if (node->parent && node->parent->kind == QLatin1String("C")) No_presc_courant = node->parent->key;
        No_agence_courant = lotAgency(node->up(3));
        if (hooks.showSheet) hooks.showSheet(QStringLiteral("Info_exec"));
        callSheet("Info_exec", "InitInfo_exec", kRapports);
        if (!settle(data_->Inf_rap, hooks.message)) return;
        data_->Inf_rap->close();
        data_->Inf_rap->setParam(QStringLiteral("Pno_presc"), No_presc_courant);
        data_->Inf_rap->open();
        if (!data_->Inf_rap->append()) return;
        Theme_actif = Layer_travaux;
        if (hooks.hideSheet) hooks.hideSheet(QStringLiteral("Info_prod"));
    }
}

QString SearchTree::lotKey(const TreeNode* lotNode)
{
    if (lotNode && lotNode->kind == QLatin1String("L")) return lotNode->key;
    if (lotNode && lotNode->kind == QLatin1String("LOT")) return lotNode->key.mid(4, 10);
    // For any other node, or for null, this falls back to the lot last clicked, which may be
    // empty.
    return Global_v::Id_prop_courant;  // the lot last clicked
}

QString SearchTree::shownOfLot(Dataset* records, const char* keyField, const QString& idProp)
{
    // A record being edited is never reported, so the caller does not reopen a dataset around
    // unsaved changes.
    if (!records || !records->active() || records->isEmpty() || records->isEditing()) return QString();
    if (records->value(QStringLiteral("ID_PROP")).toString().trimmed() != idProp.trimmed()) return QString();
    return records->value(QLatin1String(keyField)).toString();
}

// ---- map positioning and added nodes ----

void SearchTree::Affiche_prod(const QString& typeAff, const QString& cle, const QString& autreCle)
{
    // Every other display type only expands the root nodes and redraws; the tree is not rebuilt.
    if (typeAff != QLatin1String("M")) {
        for (auto& r : roots_) r->expanded = true;
        notify();
        return;
    }
    const QString noAct = queryValue(db_, QStringLiteral("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :Pid"),
                                     {{QStringLiteral("Pid"), cle}})
                              .toString()
                              .trimmed();
    // The whole tree is replaced by a single owner, the one holding lot cle.
    clear();
    TreeNode* root = newRoot(QStringLiteral("Propriétaires"));
    Rows r(db_, QStringLiteral("SELECT NOM_PROD, NO_ACT FROM Inf_prod WHERE NO_ACT = :Pno_act ORDER BY NO_ACT"),
           {{QStringLiteral("Pno_act"), noAct}});
    // Without an owner row, the caption falls back to the NO_ACT itself.
    TreeNode* owner = root->add(QStringLiteral("P"), noAct, r.next() ? r.text("NOM_PROD") : noAct, 2);
    owner->filled = true;  // its lots are listed directly, without the "Propriétés" folder
    owner->lotsOnly = true;
    owner->expanded = true;
    addLots(owner, noAct);
    TreeNode* lot = nullptr;
    // If several lots match cle, the last matching child is kept.
    for (auto& c : owner->children)
        if (c->key == cle) lot = c.get();
    if (!lot) {
        notify();
        return;
    }
    // The lot is clicked as a map positioning, so its keys are set and it is filled without
    // docking sheets.
    click(lot, false);
    lot->expanded = true;
    if (!lot->children.empty()) lot->children.back()->expanded = true;
    TreeNode* reached = lot;
    if (!lot->children.empty() && !autreCle.isEmpty()) {
        TreeNode* found = nullptr;
        // A 10-character key is a stand, searched in the lot's first child folder. A 13-character
        // key is a prescription, searched across the whole tree. Anything longer is a report.
        if (autreCle.size() == 10) {
            found = lot->child(0) ? lot->child(0)->findKey(autreCle) : nullptr;
        } else if (autreCle.size() == 13) {
            found = root->findKey(autreCle);
        } else {
            // The report's prescription is clicked first, so the reports folder exists. Its first
            // child is then taken as that folder and expanded.
            TreeNode* presc = owner->findKey(autreCle.left(13));
            if (presc) {
                click(presc, false);
                presc->expanded = true;
                reached = presc;
                TreeNode* reports = presc->child(0);
                found = reports ? reports->findKey(autreCle) : nullptr;
                if (reports) reports->expanded = true;
            }
        }
        if (found) {
            if (found->parent) found->parent->expanded = true;
            click(found, false);
            reached = found;
        }
    }
    // The deepest node reached becomes the selection: the lot, the prescription or the found
    // record.
    selected_ = reached;
    beforeNew_ = nullptr;
    notify();
}
