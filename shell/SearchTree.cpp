/*
 * Builds and lazily fills the search tree: `TreeNode` objects owned through `unique_ptr`, under
 * roots that `SearchTree` keeps in `roots_`. A listing (owners, a search, municipalities) starts
 * with `clear()`, adds one root and its first level, then calls `hooks.changed`. Deeper levels are
 * added by `fill`/`fillChildren` when a node is opened, by its `kind`: "P" owner, "L"/"LOT" lot,
 * "C" prescription, "MU" municipality, "UC" cadastral unit, "RG" rang. `selected_` and
 * `beforeNew_` point into the tree, so they are reset before the nodes are destroyed.
 * `adjustAreas` rescales the areas of a lot's stands to a total the user types.
 */
#include "shell/SearchTree.h"

#include "sheets/StandRecords.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/NameOrder.h"
#include "platform/TextTests.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/NameFilter.h"
#include "shell/SearchTreeRows.h"

using namespace SearchTreeRows;


// ---- nodes ----

TreeNode* TreeNode::add(const QString& k, const QString& ky, const QString& c, int img, bool asFirst)
{
    // The child is owned by `children` and points back to this node; the returned raw pointer
    // stays valid only while its parent keeps it. With `asFirst` it is put before the existing
    // children.
    auto node = std::make_unique<TreeNode>();
    node->kind = k;
    node->key = ky;
    node->caption = c;
    node->image = img;
    node->parent = this;
    TreeNode* raw = node.get();
    if (asFirst)
        children.insert(children.begin(), std::move(node));
    else
        children.push_back(std::move(node));
    return raw;
}

// Searches depth-first, parent before its descendants, so the first match wins. For example, a
// prescription "C" node is found before its "PS" scan child, which has the same key. Nodes with an
// empty kind, such as roots, are never matched, but their descendants are still searched.
TreeNode* TreeNode::findKey(const QString& k)
{
    for (auto& c : children) {
        if (!c->kind.isEmpty() && c->key == k) return c.get();
        if (TreeNode* found = c->findKey(k)) return found;
    }
    return nullptr;
}

// Returns this node when levels is zero or less. Returns nullptr when the walk goes past a root.
TreeNode* TreeNode::up(int levels)
{
    TreeNode* n = this;
    while (n && levels-- > 0) n = n->parent;
    return n;
}

// ---- captions ----

QString SearchTree::lotCaption(const QString& noProp, const QString& uniteC, const QString& rang, const QString& lot,
                               const QString& nomMunic, const QString& agence, bool reference)
{
    // For example ("12","U1","R2","L3","Town","07",true) gives "[12]U1 R2 L3 Town<07>", while a
    // non-reference lot gives "    U1 R2 L3 Town". Only the reference form carries the agency that
    // agencyOfCaption reads back.
    const QString body = QStringLiteral("%1 %2 %3 %4").arg(uniteC, rang, lot, nomMunic);
    if (reference) return QStringLiteral("[%1]%2<%3>").arg(noProp, body, agence);
    return QStringLiteral("    ") + body;
}

QString SearchTree::prescriptionCaption(const QString& noPresc, const QStringList& worksCodes, const QString& pnoParc)
{
    // Each code is followed by a comma: {"A","B"} gives "A,B,", and no code gives a lone ",", so
    // "P1 A,B, Strate:3".
    QString works;
    for (const QString& code : worksCodes) works += code + QLatin1Char(',');
    if (works.isEmpty()) works = QStringLiteral(",");
    return QStringLiteral("%1 %2 Strate:%3").arg(noPresc, works, pnoParc);
}

QString SearchTree::municipalityKey(const QStringList& units)
{
    // Slashes follow slots 0, 2, 4 and 6, so units a…h give "a/bc/de/fg/h"; missing units count as
    // empty text. The "MU" branch of fillChildren matches unit codes as substrings of this key.
    QString key;
    for (int i = 0; i < 8; ++i) {
        key += units.value(i).trimmed();
        if (i % 2 == 0 && i < 7) key += QLatin1Char('/');
    }
    return key;
}

QString SearchTree::agencyOfCaption(const QString& caption)
{
    // Takes at most two characters after the first '<', and returns empty when the caption has
    // none.
    const int at = caption.indexOf(QLatin1Char('<'));
    return at < 0 ? QString() : caption.mid(at + 1, 2);
}

QString SearchTree::toggledReference(const QString& reference)
{
    // Only "O" turns into "N"; any other value, empty included, gives "O".
    return reference == QLatin1String("O") ? QStringLiteral("N") : QStringLiteral("O");
}

// ---- the tree ----

SearchTree::SearchTree(const QSqlDatabase& db, DatasetCatalogue* data) : db_(db), data_(data) {}
SearchTree::~SearchTree() = default;

void SearchTree::clear()
{
    // The pointers are cleared before `roots_` is emptied, because they point at nodes that
    // `roots_` destroys.
    selected_ = nullptr;
    beforeNew_ = nullptr;
    roots_.clear();
    listing_.reset();
}

TreeNode* SearchTree::newRoot(const QString& caption)
{
    // A root has no kind and is marked expanded and filled, so fill never queries for it.
    roots_.push_back(std::make_unique<TreeNode>());
    TreeNode* r = roots_.back().get();
    r->caption = caption;
    r->expanded = true;
    r->filled = true;
    return r;
}

void SearchTree::notify()
{
    if (hooks.changed) hooks.changed();
}

void SearchTree::listOwners(const QString& where, const QVariantMap& params, const QString& order)
{
    // `where` and `order` are pasted into the SQL text; only `params` are bound. Each owner
    // becomes a "P" node keyed by NO_ACT.
    clear();
    listing_ = std::make_unique<Listing>(Listing{where, params, order});
    TreeNode* root = newRoot(QStringLiteral("Liste des propriétaires"));
    Rows r(db_, QStringLiteral("SELECT NOM_PROD, NO_ACT FROM Inf_prod WHERE ") + where + QStringLiteral(" ORDER BY ") +
                    order,
           params);
    while (r.next()) root->add(QStringLiteral("P"), r.text("NO_ACT"), r.text("NOM_PROD"), 2);
    notify();
}

SearchTree::Outcome SearchTree::search(const QString& name, const QString& ownerNumber, const QString& prescription)
{
    // The inputs are tried in order: name, then owner number, then prescription. The first one
    // that is not blank decides, and the others are ignored.
    const QString typed = name.trimmed();
    if (typed == QLatin1String("000")) {
        // Numbered companies: their names sort before any letter.
        listOwners(QStringLiteral("NOM_PROD < :Pborne"),
                   {{QStringLiteral("Pborne"), QStringLiteral("9999999999999999")}},
                   NameOrder::by(QStringLiteral("NOM_PROD")));
        return Outcome::Owners;
    }
    if (!typed.isEmpty()) {
        const NameFilter::Condition c = NameFilter::contains(db_, QStringLiteral("NOM_PROD"), typed);
        listOwners(c.sql, {{c.param, c.value}}, NameOrder::by(QStringLiteral("NOM_PROD")));
        return Outcome::Owners;
    }
    if (!ownerNumber.trimmed().isEmpty()) {
        listOwners(QStringLiteral("NO_ACT = :Pno_act"), {{QStringLiteral("Pno_act"), ownerNumber.trimmed()}},
                   QStringLiteral("NO_ACT"));
        return Outcome::Owners;
    }
    // A blank prescription number after blank name and owner number gives Nothing without touching
    // the tree.
    const QString number = prescription.trimmed();
    if (number.isEmpty()) return Outcome::Nothing;
    QString pattern = number;
    // Backslash is escaped first; otherwise the backslashes added before '%' and '_' would be
    // doubled. For example "12_3" becomes the pattern "%12\_3%", which matches a literal
    // underscore anywhere in NO_PRESC.
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    Rows r(db_,
           QStringLiteral("SELECT NO_PRESC, ID_PROP FROM Inf_pres WHERE NO_PRESC LIKE :Pno ESCAPE '\\' ORDER BY NO_PRESC"),
           {{QStringLiteral("Pno"), QLatin1Char('%') + pattern + QLatin1Char('%')}});
    // Only the first match in NO_PRESC order is used when several prescriptions contain the typed
    // text.
    if (!r.next()) {
        if (hooks.message) hooks.message(QStringLiteral("Prescription inexistante !!"));
        return Outcome::NoPrescription;
    }
    const QString idProp = r.text("ID_PROP");
    const QString noPresc = r.text("NO_PRESC");
    locateLot(idProp);
    Affiche_prod(QStringLiteral("M"), idProp, noPresc);
    return Outcome::Prescription;
}

void SearchTree::municipalities()
{
    clear();
    TreeNode* root = newRoot(QStringLiteral("Liste des municipalités"));
    Rows r(db_, QStringLiteral("SELECT * FROM Municipa ORDER BY ") + NameOrder::by(QStringLiteral("NOM_MUNIC")));
    while (r.next()) {
        QStringList units;
        // Columns U_CADAST1 to U_CADAST8 fill the eight slots of municipalityKey; the caption
        // reads "Name(code)".
        for (int i = 1; i <= 8; ++i) units << r.text(QStringLiteral("U_CADAST%1").arg(i).toLatin1().constData());
        root->add(QStringLiteral("MU"), municipalityKey(units),
                  QStringLiteral("%1(%2)").arg(r.text("NOM_MUNIC"), r.text("CODE_MUNIC")), 3);
    }
    notify();
}

// ---- filling ----

void SearchTree::addLots(TreeNode* under, const QString& noAct)
{
    // A lot whose municipality has no row is left out, as the lot list always did.
    Rows r(db_,
           QStringLiteral("SELECT L.ID_PROP, L.NO_ACT, L.NO_PROP, L.UNITE_C, L.RANG, L.LOT, L.REFERENCE, M.NOM_MUNIC, "
                          "M.AGENCE FROM Inf_prop L, Municipa M WHERE L.NO_ACT = :Pno_act AND L.MUNICIP = M.CODE_MUNIC "
                          "ORDER BY L.NO_PROP, L.UNITE_C, L.RANG, L.LOT"),
           {{QStringLiteral("Pno_act"), noAct}});
    // Lots are "L" nodes keyed by ID_PROP; REFERENCE "O" selects the bracketed caption with the
    // agency.
    while (r.next())
        under->add(QStringLiteral("L"), r.text("ID_PROP"),
                   lotCaption(r.text("NO_PROP"), r.text("UNITE_C"), r.text("RANG"), r.text("LOT"), r.text("NOM_MUNIC"),
                              r.text("AGENCE"), r.text("REFERENCE") == QLatin1String("O")),
                   3);
}

void SearchTree::fillOwner(TreeNode* node)
{
    // Folder nodes have kind "-" and use their caption as key. Ajouter_un_noeud and adjustAreas
    // recognise folders by these keys.
    addLots(node->add(QStringLiteral("-"), kProprietes, kProprietes), node->key);
    // The archives folder is always added, but it is filled only when documents are present. An
    // archive's key is NO_ACT-FICHIER.
    TreeNode* archives = node->add(QStringLiteral("-"), kArchives, kArchives);
    if (!Global_v::Documents_present) return;
    Rows r(db_, QStringLiteral("SELECT NO_ACT, FICHIER, DATE_ASS FROM Archive WHERE NO_ACT = :Pno_act ORDER BY DATE_ASS"),
           {{QStringLiteral("Pno_act"), node->key}});
    while (r.next())
        archives->add(QStringLiteral("A"), r.text("NO_ACT") + QLatin1Char('-') + r.value("FICHIER").toString(),
                      QStringLiteral("(%1) %2").arg(r.date("DATE_ASS"), r.text("FICHIER")), 0);
}

void SearchTree::fillLot(TreeNode* node, const QString& idProp)
{
    TreeNode* stands = node->add(QStringLiteral("-"), kPeuplements, kPeuplements);
    {
        // The stands are read first and sorted in memory: the stable sort keeps SQL order for
        // numbers that compare equal.
        Rows r(db_, QStringLiteral("SELECT ID_PEUP, NO_PEUP, NOM_P, SUPERF FROM Inf_peup WHERE ID_PROP = :Pid ORDER BY NO_PEUP"),
               {{QStringLiteral("Pid"), idProp}});
        // Stand numbers as people count them ("2" before "10"), which no text order gives.
        struct Stand {
            QString number, key, caption;
        };
        QVector<Stand> found;
        while (r.next()) found.append({r.text("NO_PEUP"), r.text("ID_PEUP"), standCaption(r)});
        std::stable_sort(found.begin(), found.end(), [](const Stand& a, const Stand& b) {
            return TextTests::compareNumbered(a.number, b.number) < 0;
        });
        for (const Stand& stand : found) stands->add(QStringLiteral("M"), stand.key, stand.caption, 4);
    }
    TreeNode* prescriptions = node->add(QStringLiteral("-"), kPrescriptions, kPrescriptions);
    // The left joins give one row per works line, and a prescription without works still gives one
    // row. The ORDER BY keeps each prescription's rows together, which the grouping below depends
    // on.
    Rows r(db_,
           QStringLiteral("SELECT P.NO_PRESC, P.PNO_PARC, P.DATE_PRESC, T.CODE_TRAV FROM (Inf_pres P LEFT JOIN Banque_t B "
                          "ON P.NO_PRESC = B.NO_PRESC) LEFT JOIN TRAVAUX T ON B.CODE_INT = T.CODE_INT "
                          "WHERE P.ID_PROP = :Pid ORDER BY P.DATE_PRESC DESC, P.NO_PRESC DESC, T.CODE_TRAV"),
           {{QStringLiteral("Pid"), idProp}});
    QString current, parcel;
    QStringList codes;
    // Emits the prescription gathered so far. Before the first row `current` is empty, so the
    // first call adds nothing.
    auto flush = [&] {
        if (!current.isEmpty())
            prescriptions->add(QStringLiteral("C"), current, prescriptionCaption(current, codes, parcel), 1);
    };
    while (r.next()) {
        const QString no = r.text("NO_PRESC");
        // A new NO_PRESC closes the previous group; the final flush after the loop closes the last
        // one.
        if (no != current) {
            flush();
            current = no;
            parcel = r.text("PNO_PARC");
            codes.clear();
        }
        if (!r.text("CODE_TRAV").isEmpty()) codes << r.text("CODE_TRAV");
    }
    flush();
}

void SearchTree::fillPrescription(TreeNode* node)
{
    TreeNode* reports = node->add(QStringLiteral("-"), kRapports, kRapports);
    // Reports are listed newest number first, keyed NO_PRESC-NO_RAP.
    Rows r(db_, QStringLiteral("SELECT NO_PRESC, NO_RAP, DATE_EXC FROM Inf_rap WHERE NO_PRESC = :Pno ORDER BY NO_RAP DESC"),
           {{QStringLiteral("Pno"), node->key}});
    while (r.next())
        reports->add(QStringLiteral("R"), r.text("NO_PRESC") + QLatin1Char('-') + r.text("NO_RAP"),
                     QStringLiteral("No. %1 (%2)").arg(r.text("NO_RAP"), r.date("DATE_EXC")), 1);
    // A "PS" node, keyed like its prescription, is added when a .tif named after the prescription
    // exists in the Scan folder under `Path_geomatique`.
    const QString scan = Paths::findExisting(
        Paths::join(QStringList{Global_v::Path_geomatique, QStringLiteral("Scan"), Paths::safeFileName(node->key) + QStringLiteral(".tif")}));
    if (!scan.isEmpty()) node->add(QStringLiteral("PS"), node->key, QStringLiteral("Version scannée"), 0);
}

void SearchTree::fill(TreeNode* node)
{
    // Only unfilled, non-root nodes are filled, so opening a node again runs no query.
    if (!node || node->filled || node->isRoot()) return;
    const QString& k = node->kind;
    // Opening an owner records its number as the one addNote files notes for.
    if (k == QLatin1String("P") && Global_v::Documents_present) Global_v::No_act_documents = node->key;
    // A "LOT" key is NO_ACT padded to four characters followed by ID_PROP, so mid(4,10) takes back
    // the ID_PROP. For example NO_ACT "12" and ID_PROP "345" give "12  345", which yields "345".
    if (k == QLatin1String("L") || k == QLatin1String("LOT"))
        findFeature(Global_v::Layer_lot, k == QLatin1String("LOT") ? node->key.mid(4, 10) : node->key,
                    QStringLiteral("ID_PROP"), true);
    fillChildren(node);
}

void SearchTree::fillChildren(TreeNode* node)
{
    // The node is marked filled before its children are added.
    node->filled = true;
    const QString& k = node->kind;
    if (k == QLatin1String("P")) {
        // A `lotsOnly` owner gets its lots directly, without the property and archive folders.
        if (node->lotsOnly) addLots(node, node->key);
        else fillOwner(node);
    } else if (k == QLatin1String("L") || k == QLatin1String("LOT")) {
        // An "L" lot gets stands and prescriptions only when red() holds; a "LOT" from the rang
        // branch always gets them.
        if (k == QLatin1String("LOT") || node->red()) fillLot(node, k == QLatin1String("LOT") ? node->key.mid(4, 10) : node->key);
    } else if (k == QLatin1String("C")) {
        fillPrescription(node);
    } else if (k == QLatin1String("MU")) {
        Rows r(db_, QStringLiteral("SELECT CODE_CADAS, NOM_CADAS FROM U_cadast ORDER BY ")
                        + NameOrder::by(QStringLiteral("NOM_CADAS")));
        while (r.next()) {
            const QString code = r.text("CODE_CADAS");
            // Keeps every cadastral unit whose code appears anywhere in the municipality key; this
            // is a substring test, not a slot-by-slot match.
            if (!code.isEmpty() && node->key.contains(code))
                node->add(QStringLiteral("UC"), code, QStringLiteral("%1(%2)").arg(r.text("NOM_CADAS"), code), 0);
        }
    } else if (k == QLatin1String("UC")) {
        Rows r(db_, QStringLiteral("SELECT CODE, NOM FROM Rang WHERE UNITE_C = :Punite ORDER BY CODE"),
               {{QStringLiteral("Punite"), node->key}});
        while (r.next())
            node->add(QStringLiteral("RG"), node->key.leftJustified(4, QLatin1Char(' '), true) + r.text("CODE"),
                      r.text("NOM"), 0);
    } else if (k == QLatin1String("RG")) {
        // The unit code is compared as text, whatever the column's declared type.
        Rows r(db_,
               QStringLiteral("SELECT ID_PROP, LOT, NO_ACT, REFERENCE FROM Inf_prop WHERE CAST(UNITE_C AS VARCHAR(10)) = "
                              ":Punite AND SUBSTR(RANG, 1, 2) = :Prang ORDER BY LOT"),
               {{QStringLiteral("Punite"), node->key.left(4).trimmed()}, {QStringLiteral("Prang"), node->key.mid(4, 2)}});
        while (r.next()) {
            const bool reference = r.text("REFERENCE") == QLatin1String("O");
            // Lot keys follow the same layout, and fill and fillChildren take the ID_PROP back
            // with mid(4,10). Reference lots are shown in brackets.
            node->add(QStringLiteral("LOT"), r.text("NO_ACT").leftJustified(4, QLatin1Char(' '), true) + r.text("ID_PROP"),
                      reference ? QStringLiteral("[%1]").arg(r.text("LOT")) : r.text("LOT"), 0);
        }
    }
}

TreeNode* SearchTree::Ajouter_un_noeud(TreeNode* active, const QString& label, const QString& type, const QString& name)
{
    if (!active) return nullptr;
    // Inside a reports or prescriptions folder the new node becomes the folder's first child;
    // otherwise it becomes the first sibling of `active`.
    const bool folder = active->key == kRapports || active->key == kPrescriptions;
    TreeNode* under = folder ? active : active->parent;
    if (!under) return nullptr;
    TreeNode* node = under->add(type, name, label, 1, true);
    // The previous selection is kept in `beforeNew_` and the new node becomes selected.
    beforeNew_ = selected_;
    selected_ = node;
    notify();
    return node;
}

TreeNode* SearchTree::Ajout_noeud(const QString& cle)
{
    if (!selected_) return nullptr;
    // The archive node goes under whatever node is selected, captioned with today's date and the
    // key.
    TreeNode* node = selected_->add(QStringLiteral("A"), cle,
                                    QStringLiteral("(%1) %2").arg(Formats::date(QDate::currentDate()), cle), 0);
    notify();
    return node;
}

QString SearchTree::addNote()
{
    // Depends on an owner having been opened through fill, and on a Documents folder existing
    // under `Path_geomatique`.
    const QString noAct = Global_v::No_act_documents;
    const QString folder = Paths::findExisting(Paths::join(Global_v::Path_geomatique, QStringLiteral("Documents")));
    if (noAct.isEmpty() || folder.isEmpty()) {
        if (hooks.message)
            hooks.message(noAct.isEmpty() ? QStringLiteral("Ouvrez d'abord le dossier d'un propriétaire.")
                                          : QStringLiteral("Le dossier Documents est absent de la racine des données."));
        return QString();
    }
    // The date in the name allows one note per owner per day. A later call the same day returns
    // the same path and adds no new row or node.
    const QString fichier = QStringLiteral(" Note %1.txt").arg(Formats::date(QDate::currentDate()));
    const QString key = noAct + QLatin1Char('-') + fichier;
    const QString path = QDir(folder).filePath(Paths::safeFileName(key));
    // An existing note is left untouched; only a missing one is created, empty.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            if (hooks.message) hooks.message(QStringLiteral("Impossible de créer la note %1").arg(path));
            return QString();
        }
    }
    const bool recorded =
        queryValue(db_, QStringLiteral("SELECT COUNT(*) FROM Archive WHERE NO_ACT = :Pno AND FICHIER = :Pf"),
                   {{QStringLiteral("Pno"), noAct}, {QStringLiteral("Pf"), fichier}})
            .toInt() > 0;
    // The Archive row and tree node are added only the first time; the path is returned in both
    // cases.
    if (!recorded) {
        execSql(db_, QStringLiteral("INSERT INTO Archive (NO_ACT, FICHIER, DATE_ASS) VALUES (:Pno, :Pf, :Pd)"),
                {{QStringLiteral("Pno"), noAct}, {QStringLiteral("Pf"), fichier}, {QStringLiteral("Pd"), QDate::currentDate()}});
        Ajout_noeud(key);
    }
    return path;
}

// ---- area adjustment ----

std::vector<double> SearchTree::scaledAreas(const std::vector<double>& areas, double answer)
{
    // An empty input, an answer of zero or less, or a total of zero or less returns the areas
    // unchanged.
    std::vector<double> out = areas;
    if (areas.empty() || answer <= 0) return out;
    // The first area is taken as is and the others rounded to hundredths, the same total
    // adjustAreas shows.
    double total = areas[0];
    for (size_t i = 1; i < areas.size(); ++i) total += Rounding::halfEven(areas[i], 2);
    if (total <= 0) return out;
    const double factor = answer / total;
    double sum = 0;
    for (double& a : out) {
        a = Rounding::halfEven(a * factor, 1);
        sum += a;
    }
    // The rounding remainder goes onto the first area. For example {1,1,1} with answer 1 scale to
    // 0.3 each (sum 0.9), and the first becomes 0.4.
    if (std::fabs(sum - answer) > 1e-9) out[0] = Rounding::halfEven(out[0] - (sum - answer), 1);
    return out;
}

bool SearchTree::adjustAreas()
{
    auto say = [&](const QString& text) {
        if (hooks.message) hooks.message(text);
    };
    // The stand sheet must be open; without the hook this counts as closed.
    if (!hooks.sheetVisible || !hooks.sheetVisible(QStringLiteral("Info_peup"))) {
        say(QStringLiteral("Vous devez ouvrir la fiche d'un peuplement !!!"));
        return false;
    }
    // Works only when the selected node is the stands folder, and returns false silently
    // otherwise. Only its "M" children are taken, and `ids` and `areas` stay in the same order.
    if (!selected_ || !selected_->isFolder() || selected_->key != kPeuplements) return false;
    QStringList ids;
    for (auto& c : selected_->children)
        if (c->kind == QLatin1String("M")) ids << c->key;
    std::vector<double> areas;
    for (const QString& id : ids)
        areas.push_back(queryValue(db_, QStringLiteral("SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = :Pid"),
                                   {{QStringLiteral("Pid"), id}})
                            .toDouble());
    double total = areas.empty() ? 0 : areas[0];
    for (size_t i = 1; i < areas.size(); ++i) total += Rounding::halfEven(areas[i], 2);
    if (areas.empty() || total <= 0) {
        say(QStringLiteral("Aucun peuplement à ajuster : le dossier n'a pas de superficie."));
        return false;
    }
    // A cancelled prompt or a non-positive answer leaves every area as it was.
    double answer = 0;
    if (!hooks.askNumber ||
        !hooks.askNumber(QStringLiteral("Superficie totale: %1 ha").arg(Formats::fixed(total, 1)),
                         QStringLiteral("Entrer la superficie au compte de taxe"), &answer) ||
        answer <= 0)
        return false;
    const std::vector<double> scaled = scaledAreas(areas, answer);
    Dataset* stands = data_ ? data_->Inf_peup : nullptr;
    try {
        inTransaction(db_, [&] {
            for (int i = 0; i < ids.size(); ++i) {
                // A stand that the open Inf_peup dataset can locate is written through it, so an
                // open sheet shows the new value. Otherwise a direct UPDATE is used.
                if (stands && stands->active() && stands->locate(QStringLiteral("ID_PEUP"), ids[i], true)) {
                    if (!stands->edit()) throw DatasetError(QStringLiteral("modification refusée"));
                    stands->field(QStringLiteral("SUPERF")).setValue(scaled[i]);
                    if (!stands->post()) throw DatasetError(QStringLiteral("enregistrement refusé"));
                } else {
                    execSql(db_, QStringLiteral("UPDATE Inf_peup SET SUPERF = :Pa WHERE ID_PEUP = :Pid"),
                            {{QStringLiteral("Pa"), scaled[i]}, {QStringLiteral("Pid"), ids[i]}});
                }
            }
        });
    } catch (const std::exception& e) {
        // After a failure any pending edit is dropped and the dataset is reread, so it shows the
        // stored values again.
        if (stands && stands->isEditing()) stands->cancel();
        if (stands && stands->active()) stands->refresh();
        say(QStringLiteral("Les superficies n'ont pas été modifiées : %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    say(QStringLiteral("Nouvelle superficie totale: %1").arg(Formats::fixed(answer, 1)));
    return true;
}
