#include "shell/SearchTree.h"

#include "sheets/StandRecords.h"
#include "sheets/TInfo_pres.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <cmath>

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/NameFilter.h"
#include "sheets/StandRecords.h"

namespace {

const QString kProprietes = QStringLiteral("Propriétés");
const QString kArchives = QStringLiteral("Archives");
const QString kPeuplements = QStringLiteral("Peuplements");
const QString kPrescriptions = QStringLiteral("Prescriptions");
const QString kRapports = QStringLiteral("Rapports");

// Rows of a read-only statement, fields by their upper-case name (the engines differ in case).
class Rows {
public:
    Rows(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {}) : q_(db)
    {
        q_.setForwardOnly(true);
        if (!q_.prepare(sql)) throw DatasetError(q_.lastError().text());
        for (auto it = params.begin(); it != params.end(); ++it) q_.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!q_.exec()) throw DatasetError(q_.lastError().text());
    }
    bool next()
    {
        if (!q_.next()) return false;
        if (index_.isEmpty()) {
            const QSqlRecord r = q_.record();
            for (int i = 0; i < r.count(); ++i) index_.insert(r.fieldName(i).toUpper(), i);
        }
        return true;
    }
    QVariant value(const char* field) const { return q_.value(index_.value(QString::fromLatin1(field), -1)); }
    QString text(const char* field) const
    {
        const QVariant v = value(field);
        return v.isNull() ? QString() : v.toString().trimmed();
    }
    QString date(const char* field) const
    {
        const QVariant v = value(field);
        if (v.isNull()) return QString();
        const QDate d = v.toDate();
        return d.isValid() ? Formats::date(d) : v.toString().left(10);
    }

private:
    QSqlQuery q_;
    QHash<QString, int> index_;
};

QString standCaption(const Rows& r)
{
    const QVariant s = r.value("SUPERF");
    const QString area = s.isNull() ? QString() : QString::number(s.toDouble(), 'g', 10);
    return QStringLiteral("(%1) %2 (%3ha)").arg(r.text("NO_PEUP"), r.text("NOM_P"), area);
}

// A pending edit is settled as moving off the row would: posted through the rules, or the move
// abandoned (false) when they refuse.
bool settle(Dataset* ds, const std::function<void(const QString&)>& message)
{
    if (!ds || !ds->isEditing()) return true;
    try {
        if (ds->post()) return true;
    } catch (const std::exception& e) {
        if (message) message(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace

// ---- nodes ----

TreeNode* TreeNode::add(const QString& k, const QString& ky, const QString& c, int img, bool asFirst)
{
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

TreeNode* TreeNode::findKey(const QString& k)
{
    for (auto& c : children) {
        if (!c->kind.isEmpty() && c->key == k) return c.get();
        if (TreeNode* found = c->findKey(k)) return found;
    }
    return nullptr;
}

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
    const QString body = QStringLiteral("%1 %2 %3 %4").arg(uniteC, rang, lot, nomMunic);
    if (reference) return QStringLiteral("[%1]%2<%3>").arg(noProp, body, agence);
    return QStringLiteral("    ") + body;
}

QString SearchTree::prescriptionCaption(const QString& noPresc, const QStringList& worksCodes, const QString& pnoParc)
{
    QString works;
    for (const QString& code : worksCodes) works += code + QLatin1Char(',');
    if (works.isEmpty()) works = QStringLiteral(",");
    return QStringLiteral("%1 %2 Strate:%3").arg(noPresc, works, pnoParc);
}

QString SearchTree::municipalityKey(const QStringList& units)
{
    QString key;
    for (int i = 0; i < 8; ++i) {
        key += units.value(i).trimmed();
        if (i % 2 == 0 && i < 7) key += QLatin1Char('/');
    }
    return key;
}

QString SearchTree::agencyOfCaption(const QString& caption)
{
    const int at = caption.indexOf(QLatin1Char('<'));
    return at < 0 ? QString() : caption.mid(at + 1, 2);
}

QString SearchTree::toggledReference(const QString& reference)
{
    return reference == QLatin1String("O") ? QStringLiteral("N") : QStringLiteral("O");
}

// ---- the tree ----

SearchTree::SearchTree(const QSqlDatabase& db, DatasetCatalogue* data) : db_(db), data_(data) {}
SearchTree::~SearchTree() = default;

void SearchTree::clear()
{
    selected_ = nullptr;
    roots_.clear();
}

TreeNode* SearchTree::newRoot(const QString& caption)
{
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
    clear();
    TreeNode* root = newRoot(QStringLiteral("Liste des propriétaires"));
    Rows r(db_, QStringLiteral("SELECT NOM_PROD, NO_ACT FROM Inf_prod WHERE ") + where + QStringLiteral(" ORDER BY ") +
                    order,
           params);
    while (r.next()) root->add(QStringLiteral("P"), r.text("NO_ACT"), r.text("NOM_PROD"), 2);
    notify();
}

SearchTree::Outcome SearchTree::search(const QString& name, const QString& ownerNumber, const QString& prescription)
{
    const QString typed = name.trimmed();
    if (typed == QLatin1String("000")) {
        // Numbered companies: their names sort before any letter.
        listOwners(QStringLiteral("NOM_PROD < :Pborne"), {{QStringLiteral("Pborne"), QStringLiteral("9999999999999999")}},
                   QStringLiteral("NOM_PROD"));
        return Outcome::Owners;
    }
    if (!typed.isEmpty()) {
        const NameFilter::Condition c = NameFilter::contains(db_, QStringLiteral("NOM_PROD"), typed);
        listOwners(c.sql, {{c.param, c.value}}, QStringLiteral("NOM_PROD"));
        return Outcome::Owners;
    }
    if (!ownerNumber.trimmed().isEmpty()) {
        listOwners(QStringLiteral("NO_ACT = :Pno_act"), {{QStringLiteral("Pno_act"), ownerNumber.trimmed()}},
                   QStringLiteral("NO_ACT"));
        return Outcome::Owners;
    }
    const QString number = prescription.trimmed();
    if (number.isEmpty()) return Outcome::Nothing;
    QString pattern = number;
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    Rows r(db_,
           QStringLiteral("SELECT NO_PRESC, ID_PROP FROM Inf_pres WHERE NO_PRESC LIKE :Pno ESCAPE '\\' ORDER BY NO_PRESC"),
           {{QStringLiteral("Pno"), QLatin1Char('%') + pattern + QLatin1Char('%')}});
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
    Rows r(db_, QStringLiteral("SELECT * FROM Municipa ORDER BY NOM_MUNIC"));
    while (r.next()) {
        QStringList units;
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
    while (r.next())
        under->add(QStringLiteral("L"), r.text("ID_PROP"),
                   lotCaption(r.text("NO_PROP"), r.text("UNITE_C"), r.text("RANG"), r.text("LOT"), r.text("NOM_MUNIC"),
                              r.text("AGENCE"), r.text("REFERENCE") == QLatin1String("O")),
                   3);
}

void SearchTree::fillOwner(TreeNode* node)
{
    addLots(node->add(QStringLiteral("-"), kProprietes, kProprietes), node->key);
    TreeNode* archives = node->add(QStringLiteral("-"), kArchives, kArchives);
    if (!Global_v::Documents_present) return;
    Rows r(db_, QStringLiteral("SELECT NO_ACT, FICHIER, DATE_ASS FROM Archive WHERE NO_ACT = :Pno_act ORDER BY DATE_ASS"),
           {{QStringLiteral("Pno_act"), node->key}});
    while (r.next())
        archives->add(QStringLiteral("A"), r.text("NO_ACT") + QLatin1Char('-') + r.value("FICHIER").toString(),
                      QStringLiteral("(%1) %2").arg(r.date("DATE_ASS"), r.text("FICHIER")), 0);
    Global_v::No_act_documents = node->key;
}

void SearchTree::fillLot(TreeNode* node, const QString& idProp)
{
    TreeNode* stands = node->add(QStringLiteral("-"), kPeuplements, kPeuplements);
    {
        Rows r(db_, QStringLiteral("SELECT ID_PEUP, NO_PEUP, NOM_P, SUPERF FROM Inf_peup WHERE ID_PROP = :Pid ORDER BY NO_PEUP"),
               {{QStringLiteral("Pid"), idProp}});
        while (r.next()) stands->add(QStringLiteral("M"), r.text("ID_PEUP"), standCaption(r), 4);
    }
    TreeNode* prescriptions = node->add(QStringLiteral("-"), kPrescriptions, kPrescriptions);
    Rows r(db_,
           QStringLiteral("SELECT P.NO_PRESC, P.PNO_PARC, P.DATE_PRESC, T.CODE_TRAV FROM (Inf_pres P LEFT JOIN Banque_t B "
                          "ON P.NO_PRESC = B.NO_PRESC) LEFT JOIN TRAVAUX T ON B.CODE_INT = T.CODE_INT "
                          "WHERE P.ID_PROP = :Pid ORDER BY P.DATE_PRESC DESC, P.NO_PRESC DESC, T.CODE_TRAV"),
           {{QStringLiteral("Pid"), idProp}});
    QString current, parcel;
    QStringList codes;
    auto flush = [&] {
        if (!current.isEmpty())
            prescriptions->add(QStringLiteral("C"), current, prescriptionCaption(current, codes, parcel), 1);
    };
    while (r.next()) {
        const QString no = r.text("NO_PRESC");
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
    Rows r(db_, QStringLiteral("SELECT NO_PRESC, NO_RAP, DATE_EXC FROM Inf_rap WHERE NO_PRESC = :Pno ORDER BY NO_RAP DESC"),
           {{QStringLiteral("Pno"), node->key}});
    while (r.next())
        reports->add(QStringLiteral("R"), r.text("NO_PRESC") + QLatin1Char('-') + r.text("NO_RAP"),
                     QStringLiteral("No. %1 (%2)").arg(r.text("NO_RAP"), r.date("DATE_EXC")), 1);
    const QString scan = Paths::findExisting(
        Paths::join(QStringList{Global_v::Path_geomatique, QStringLiteral("Scan"), Paths::safeFileName(node->key) + QStringLiteral(".tif")}));
    if (!scan.isEmpty()) node->add(QStringLiteral("PS"), node->key, QStringLiteral("Version scannée"), 0);
}

void SearchTree::fill(TreeNode* node)
{
    if (!node || node->filled || node->isRoot()) return;
    node->filled = true;
    const QString& k = node->kind;
    if (k == QLatin1String("P")) {
        fillOwner(node);
    } else if (k == QLatin1String("L") || k == QLatin1String("LOT")) {
        const QString idProp = k == QLatin1String("LOT") ? node->key.mid(4, 10) : node->key;
        findFeature(Global_v::Layer_lot, idProp, QStringLiteral("ID_PROP"), true);
        if (k == QLatin1String("LOT") || node->red()) fillLot(node, idProp);
    } else if (k == QLatin1String("C")) {
        fillPrescription(node);
    } else if (k == QLatin1String("MU")) {
        Rows r(db_, QStringLiteral("SELECT CODE_CADAS, NOM_CADAS FROM U_cadast ORDER BY NOM_CADAS"));
        while (r.next()) {
            const QString code = r.text("CODE_CADAS");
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
            node->add(QStringLiteral("LOT"), r.text("NO_ACT").leftJustified(4, QLatin1Char(' '), true) + r.text("ID_PROP"),
                      reference ? QStringLiteral("[%1]").arg(r.text("LOT")) : r.text("LOT"), 0);
        }
    }
}

// ---- clicks ----

void SearchTree::findFeature(const QString& layer, const QString& key, const QString& field, bool unique)
{
    if (layer.isEmpty() || !hooks.findTheFeature) return;  // the layer is absent from the map
    hooks.findTheFeature(layer, key, field, unique);
}

void SearchTree::locateOwner(const QString& noAct)
{
    if (data_ && data_->wwInf_prod && data_->wwInf_prod->active()) {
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
    if (!noAct.isEmpty()) locateOwner(noAct);
    if (data_ && data_->wwInf_prop && data_->wwInf_prop->active()) {
        Dataset* lots = data_->wwInf_prop;
        if (!settle(lots, hooks.message)) return;
        lots->disableControls();
        lots->locate(QStringLiteral("ID_PROP"), idProp, true);
        lots->enableControls();
    }
}

QString SearchTree::lotAgency(TreeNode* lotNode) const
{
    if (!lotNode) return QString();
    if (lotNode->kind == QLatin1String("LOT")) {
        // A lot of the rang tree carries no agency in its caption: that of its municipality.
        return queryValue(db_,
                          QStringLiteral("SELECT M.AGENCE FROM Inf_prop L, Municipa M WHERE L.ID_PROP = :Pid AND "
                                         "L.MUNICIP = M.CODE_MUNIC"),
                          {{QStringLiteral("Pid"), lotNode->key.mid(4, 10)}})
            .toString()
            .left(2);
    }
    return agencyOfCaption(lotNode->caption);
}

void SearchTree::click(TreeNode* node, bool userClick)
{
    using namespace Global_v;
    Superficie_trouvee = 0;
    if (!node || node->isRoot()) {
        if (userClick && hooks.selectLayer) hooks.selectLayer(Theme_actif);
        return;
    }
    selected_ = node;
    Cle_courante = node->key;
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
        locateOwner(node->key);
        Champ_cle_courant.clear();
    } else if (k == QLatin1String("L")) {
        locateLot(node->key);
        const QVariant owner = queryValue(
            db_, QStringLiteral("SELECT D.STATUT, D.NO_ACT, L.NO_PROP FROM Inf_prop L, Inf_prod D WHERE L.ID_PROP = :Pid "
                                "AND D.NO_ACT = L.NO_ACT"),
            {{QStringLiteral("Pid"), node->key}});
        const bool inactive = owner.toString().trimmed() == QLatin1String("Inactif");
        if (userClick) Theme_actif = Layer_lot;
        Champ_cle_courant = QStringLiteral("ID_PROP");
        Id_prop_courant = node->key;
        Rows r(db_, QStringLiteral("SELECT NO_ACT, NO_PROP FROM Inf_prop WHERE ID_PROP = :Pid"),
               {{QStringLiteral("Pid"), node->key}});
        if (r.next()) Cle_propriete = r.text("NO_ACT") + r.text("NO_PROP");
        if (!inactive && !Layer_lot.isEmpty() && hooks.showPropriete)
            hooks.showPropriete(Id_prop_courant, userClick ? QString() : QStringLiteral("S"));
        if (userClick) {
            hide("Info_peup");
            hide("Info_pres");
            hide("Info_exec");
            show("Info_prod");
        }
    } else if (k == QLatin1String("M")) {
        hide("Info_pres");
        hide("Info_exec");
        if (!visible("Info_peup")) show("Info_peup");
        // The stand sheet shows the stands of the stand's lot.
        if (data_ && data_->Inf_peup && settle(data_->Inf_peup, hooks.message))
            StandRecords::showStand(*data_, node->key);
        activate(Layer_peuplement);
        Champ_cle_courant = QStringLiteral("ID_PEUP");
        findFeature(Layer_peuplement, node->key, QStringLiteral("ID_PEUP"), true);
    } else if (k == QLatin1String("C")) {
        No_agence_courant = lotAgency(node->up(2));
        if (!visible("Info_pres")) show("Info_pres");
        // The sheet's own opening entry: the prescription with its owner, lot, municipality and
        // cadastral unit positioned, as its numbering and validation read them.
        if (data_ && data_->Inf_pres && settle(data_->Inf_pres, hooks.message)) TInfo_pres::InitInfo_pres(*data_, node->key);
        No_presc_courant = node->key;
        activate(Layer_prescription);
        Champ_cle_courant = QStringLiteral("ID_PRESC");
        findFeature(Layer_prescription, node->key, QStringLiteral("ID_PRESC"), true);
    } else if (k == QLatin1String("R") || (node->isFolder() && node->key == kRapports)) {
        // A "Rapports" folder shows the reports of its prescription.
        const bool folder = node->isFolder();
        const QString noPresc = folder ? (node->parent ? node->parent->key : QString()) : node->key.left(13);
        No_agence_courant = lotAgency(node->up(folder ? 3 : 4));
        Champ_cle_courant = QStringLiteral("ID_TRAVAUX");
        activate(Layer_travaux);
        hide("Info_prod");
        hide("Info_peup");
        hide("Info_pres");
        if (data_ && data_->Inf_rap && settle(data_->Inf_rap, hooks.message)) {
            Dataset* ds = data_->Inf_rap;
            ds->close();
            ds->setParam(QStringLiteral("Pno_presc"), noPresc);
            ds->open();
            if (!folder) ds->locate(QStringLiteral("NO_RAP"), node->key.mid(14, 1), true);
        }
        if (!folder && !Layer_travaux.isEmpty()) {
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
        show("Info_exec");
    } else if (k == QLatin1String("LOT")) {
        Champ_cle_courant = QStringLiteral("ID_PROP");
        Id_prop_courant = node->key.mid(4, 10);
        Cle_courante = Id_prop_courant;
        findFeature(Layer_lot, Id_prop_courant, QStringLiteral("ID_PROP"), true);
        if (visible("Info_prod")) {
            locateLot(Id_prop_courant);
            Rows r(db_, QStringLiteral("SELECT NO_ACT, NO_PROP FROM Inf_prop WHERE ID_PROP = :Pid"),
                   {{QStringLiteral("Pid"), Id_prop_courant}});
            if (r.next()) Cle_propriete = r.text("NO_ACT") + r.text("NO_PROP");
        }
    }
    if (node->children.empty()) fill(node);
    if (userClick && hooks.selectLayer && !Theme_actif.isEmpty()) hooks.selectLayer(Theme_actif);
}

void SearchTree::doubleClick(TreeNode* node)
{
    using namespace Global_v;
    if (!node || node->isRoot()) return;
    if (node->kind == QLatin1String("A")) {
        click(node, true);
        return;
    }
    if (!node->isFolder() || !data_) return;
    if (node->key == kPeuplements && data_->Inf_peup) {
        if (hooks.showSheet) hooks.showSheet(QStringLiteral("Info_peup"));
        if (!settle(data_->Inf_peup, hooks.message)) return;
        if (!data_->Inf_peup->active()) data_->Inf_peup->open();
        data_->Inf_peup->append();
        Champ_cle_courant = QStringLiteral("ID_PEUP");
        Theme_actif = Layer_peuplement;
    } else if (node->key == kPrescriptions && data_->Inf_pres) {
        No_agence_courant = lotAgency(node->parent);
        if (hooks.showSheet) hooks.showSheet(QStringLiteral("Info_pres"));
        if (!settle(data_->Inf_pres, hooks.message)) return;
        data_->Inf_pres->close();
        data_->Inf_pres->setParam(QStringLiteral("Pno_presc"), QString());
        data_->Inf_pres->open();
        data_->Inf_pres->append();
        if (hooks.hideSheet) hooks.hideSheet(QStringLiteral("Info_prod"));
        Champ_cle_courant = QStringLiteral("ID_PRESC");
        Theme_actif = Layer_prescription;
    } else if (node->key == kRapports && data_->Inf_rap) {
        No_agence_courant = lotAgency(node->up(3));
        if (hooks.showSheet) hooks.showSheet(QStringLiteral("Info_exec"));
        if (!settle(data_->Inf_rap, hooks.message)) return;
        data_->Inf_rap->close();
        data_->Inf_rap->setParam(QStringLiteral("Pno_presc"), No_presc_courant);
        data_->Inf_rap->open();
        data_->Inf_rap->append();
        Theme_actif = Layer_travaux;
        if (hooks.hideSheet) hooks.hideSheet(QStringLiteral("Info_prod"));
    }
}

// ---- map positioning and added nodes ----

void SearchTree::Affiche_prod(const QString& typeAff, const QString& cle, const QString& autreCle)
{
    if (typeAff != QLatin1String("M")) {
        for (auto& r : roots_) r->expanded = true;
        notify();
        return;
    }
    const QString noAct = queryValue(db_, QStringLiteral("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :Pid"),
                                     {{QStringLiteral("Pid"), cle}})
                              .toString()
                              .trimmed();
    clear();
    TreeNode* root = newRoot(QStringLiteral("Propriétaires"));
    Rows r(db_, QStringLiteral("SELECT NOM_PROD, NO_ACT FROM Inf_prod WHERE NO_ACT = :Pno_act ORDER BY NO_ACT"),
           {{QStringLiteral("Pno_act"), noAct}});
    TreeNode* owner = root->add(QStringLiteral("P"), noAct, r.next() ? r.text("NOM_PROD") : noAct, 2);
    owner->filled = true;  // its lots are listed directly, without the "Propriétés" folder
    owner->expanded = true;
    addLots(owner, noAct);
    TreeNode* lot = nullptr;
    for (auto& c : owner->children)
        if (c->key == cle) lot = c.get();
    if (!lot) {
        notify();
        return;
    }
    click(lot, false);
    lot->expanded = true;
    if (!lot->children.empty()) lot->children.back()->expanded = true;
    TreeNode* reached = lot;
    if (!lot->children.empty() && !autreCle.isEmpty()) {
        TreeNode* found = nullptr;
        if (autreCle.size() == 10) {
            found = lot->child(0) ? lot->child(0)->findKey(autreCle) : nullptr;
        } else if (autreCle.size() == 13) {
            found = root->findKey(autreCle);
        } else {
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
    selected_ = reached;
    notify();
}

TreeNode* SearchTree::Ajouter_un_noeud(TreeNode* active, const QString& label, const QString& type, const QString& name)
{
    if (!active) return nullptr;
    const bool folder = active->key == kRapports || active->key == kPrescriptions;
    TreeNode* under = folder ? active : active->parent;
    if (!under) return nullptr;
    TreeNode* node = under->add(type, name, label, 1, true);
    notify();
    return node;
}

TreeNode* SearchTree::Ajout_noeud(const QString& cle)
{
    if (!selected_) return nullptr;
    TreeNode* node = selected_->add(QStringLiteral("A"), cle,
                                    QStringLiteral("(%1) %2").arg(Formats::date(QDate::currentDate()), cle), 0);
    notify();
    return node;
}

QString SearchTree::addNote()
{
    const QString noAct = Global_v::No_act_documents;
    const QString folder = Paths::findExisting(Paths::join(Global_v::Path_geomatique, QStringLiteral("Documents")));
    if (noAct.isEmpty() || folder.isEmpty()) {
        if (hooks.message)
            hooks.message(noAct.isEmpty() ? QStringLiteral("Ouvrez d'abord le dossier d'un propriétaire.")
                                          : QStringLiteral("Le dossier Documents est absent de la racine des données."));
        return QString();
    }
    const QString fichier = QStringLiteral(" Note %1.txt").arg(Formats::date(QDate::currentDate()));
    const QString key = noAct + QLatin1Char('-') + fichier;
    const QString path = QDir(folder).filePath(Paths::safeFileName(key));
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
    std::vector<double> out = areas;
    if (areas.empty() || answer <= 0) return out;
    double total = areas[0];
    for (size_t i = 1; i < areas.size(); ++i) total += Rounding::halfEven(areas[i], 2);
    if (total <= 0) return out;
    const double factor = answer / total;
    double sum = 0;
    for (double& a : out) {
        a = Rounding::halfEven(a * factor, 1);
        sum += a;
    }
    if (std::fabs(sum - answer) > 1e-9) out[0] = Rounding::halfEven(out[0] - (sum - answer), 1);
    return out;
}

bool SearchTree::adjustAreas()
{
    auto say = [&](const QString& text) {
        if (hooks.message) hooks.message(text);
    };
    if (!hooks.sheetVisible || !hooks.sheetVisible(QStringLiteral("Info_peup"))) {
        say(QStringLiteral("Vous devez ouvrir la fiche d'un peuplement !!!"));
        return false;
    }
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
        if (stands && stands->isEditing()) stands->cancel();
        if (stands && stands->active()) stands->refresh();
        say(QStringLiteral("Les superficies n'ont pas été modifiées : %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    say(QStringLiteral("Nouvelle superficie totale: %1").arg(Formats::fixed(answer, 1)));
    return true;
}
