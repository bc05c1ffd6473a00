/*
 * Runs the lot multiple-selection dialog over the data module's datasets. open loads the budget
 * envelopes and the owner list; each change of current owner, through the dataset signals wired in
 * the constructor or through filterOwners, reloads that owner's lots. addCurrentLot copies a lot
 * into Sel_mult under this run's session key, and the label statements and nothingToPrint read
 * those rows back by that key. In mode "T", chooseWork finds or creates the Banque_r row for the
 * selected property, accept adds areas to it and purge deletes rows with nothing left to invoice.
 * close undoes what open opened.
 */
#include "shell/MultipleSelection.h"

#include "platform/Dataset.h"
#include "platform/Formats.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "shell/AgencyOfLot.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"
#include "shell/NameFilter.h"
#include "shell/TenureAgency.h"

namespace {

// The LEFT JOINs keep a lot whose municipality or cadastral unit code has no match, with null
// names. Lots are ordered by property number, then lot.
const QString LotsStatement = QStringLiteral(
    "SELECT Inf_prop.*, Municipa.Nom_munic, U_cadast.Nom_cadas FROM Inf_prop "
    "LEFT JOIN Municipa ON Municipa.Code_munic = Inf_prop.Municip "
    "LEFT JOIN U_cadast ON U_cadast.Code_cadas = Inf_prop.Unite_c "
    "WHERE Inf_prop.No_act = :Pno_act ORDER BY Inf_prop.NO_PROP, Inf_prop.LOT");

// Returns "" when the dataset is missing, closed or empty, so callers can compare or store the
// result without checking the dataset first.
QString text(Dataset* ds, const char* field)
{
    return ds && ds->active() && !ds->isEmpty() ? ds->field(QLatin1String(field)).asString() : QString();
}

} // namespace

// Starts from the Controls defaults and changes only what the mode differs in. An unknown mode, or
// "", keeps the defaults. For example, "T" shows the works group and hides forms, labels and
// folders, while "E" hides only forms.
MultipleSelection::Controls MultipleSelection::controlsOf(const QString& mode)
{
    Controls c;
    if (mode == QLatin1String("F")) {
        c.transfer = true;
        c.labels = c.folders = c.lotGrids = c.forms = false;
    } else if (mode == QLatin1String("M")) {
        c.attach = true;
        c.labels = c.forms = false;
    } else if (mode == QLatin1String("E")) {
        c.forms = false;
    } else if (mode == QLatin1String("P") || mode == QLatin1String("R") || mode == QLatin1String("S")) {
        c.labels = c.folders = false;
    } else if (mode == QLatin1String("T")) {
        c.worksInProgress = true;
        c.forms = c.labels = c.folders = false;
    }
    return c;
}

MultipleSelection::MultipleSelection(DatasetCatalogue& dm, const QSqlDatabase& db, QObject* parent)
    : QObject(parent), dm_(dm), db_(db)
{
    // Reloads the lots only when the owner's NO_ACT differs from the one last loaded. Moving
    // between rows of the same owner, or an edit that leaves NO_ACT alone, does not reopen
    // Select_inf_prop.
    auto follow = [this] {
        if (text(dm_.Select_inf_prod, "NO_ACT") != currentOwner_) ownerChanged();
    };
    connect(dm_.Select_inf_prod, &Dataset::currentChanged, this, follow);
    connect(dm_.Select_inf_prod, &Dataset::dataChanged, this, follow);
}

MultipleSelection::~MultipleSelection() = default;

void MultipleSelection::open(const QString& mode)
{
    mode_ = mode;
    // Cleared so that a value from an earlier opening is not handed back when nothing is attached
    // this time.
    Global_v::Id_prop_rattache.clear();
    if (mode == QLatin1String("T")) {
        // Records whether each reference dataset was closed before, so close() shuts only the ones
        // opened here.
        openedAgence_ = !dm_.wwAgence->active();
        openedTravaux_ = !dm_.wwTravaux->active();
        if (openedAgence_) dm_.wwAgence->open();
        if (openedTravaux_) dm_.wwTravaux->open();
    }

    Dataset* dict = dm_.ADODict_list;
    // The dictionary dataset is shared, so it is closed and given this statement before each use.
    dict->close();
    dict->setSql(QStringLiteral(
        "SELECT * FROM Liste_choix_dict WHERE Dictionnaire = :Pdict ORDER BY Description " NAME_ORDER_COLLATE));
    dict->setParam(QStringLiteral("Pdict"), QStringLiteral("ENV_BUDG"));
    dict->open();
    envelopes_.clear();
    for (dict->first(); !dict->eof(); dict->next()) envelopes_ << dict->field(QStringLiteral("DESCRIPTION")).asString();

    if (!dm_.Select_inf_prod->active()) dm_.Select_inf_prod->open();
    currentOwner_ = QStringLiteral("\x01");  // reload the lots whatever was shown before
    ownerChanged();

    // Only this run's selection is emptied: other workstations and runs keep theirs.
    dm_.Sel_mult->close();
    // Sel_mult is closed while this session's rows are deleted by SQL, then reopened so it
    // reflects the deletion.
    execSql(db_, QStringLiteral("DELETE FROM Sel_mult WHERE CLE_SESSION = :k"), {{QStringLiteral("k"), Global_v::Cle_session}});
    dm_.Sel_mult->open();
}

void MultipleSelection::filterOwners(const QString& typed)
{
    // The typed text is trimmed, so leading and trailing spaces do not narrow the match. Only the
    // pattern is bound as a parameter; the text never enters the SQL.
    const NameFilter::Condition c = NameFilter::contains(db_, QStringLiteral("Nom_prod"), typed.trimmed());
    Dataset* owners = dm_.Select_inf_prod;
    owners->close();
    // Earlier parameters are cleared because the statement is replaced and its parameter name
    // comes from NameFilter.
    owners->clearParams();
    owners->setSql(QStringLiteral("SELECT Nom_prod, No_act FROM Inf_prod WHERE ") + c.sql +
                   QStringLiteral(" ORDER BY NOM_PROD " NAME_ORDER_COLLATE));
    owners->setParam(c.param, c.value);
    owners->open();
    // The lots follow the new current owner. When no owner matches, currentOwner_ becomes "" and
    // the lots statement is bound with an empty No_act.
    ownerChanged();
}

void MultipleSelection::ownerChanged()
{
    currentOwner_ = text(dm_.Select_inf_prod, "NO_ACT");
    Dataset* lots = dm_.Select_inf_prop;
    lots->close();
    lots->setSql(LotsStatement);
    lots->setParam(QStringLiteral("Pno_act"), currentOwner_);
    lots->open();
}

bool MultipleSelection::addCurrentLot()
{
    Dataset* owners = dm_.Select_inf_prod;
    Dataset* lots = dm_.Select_inf_prop;
    Dataset* sel = dm_.Sel_mult;
    // Needs an open, non-empty lot list and a current owner row.
    if (!lots->active() || lots->isEmpty() || owners->isEmpty()) return false;
    const QString noAct = owners->field(QStringLiteral("NO_ACT")).asString();
    const QString noProp = lots->field(QStringLiteral("NO_PROP")).asString();
    // A lot already in the selection, matched on owner and property number, is refused with a
    // message rather than added twice.
    if (sel->locate({QStringLiteral("NO_ACT"), QStringLiteral("NO_PROP")}, {noAct, noProp})) {
        Messages::show(QStringLiteral("Sélection existante "));
        return false;
    }
    const QString tenure = lots->field(QStringLiteral("TENURE")).asString();
    // The agency derived from the lot's tenure is stored with the row. chooseWork later uses its
    // first two characters to pick the works envelope.
    const QString agency = TenureAgency::code(db_, tenure);
    if (!sel->append()) return false;
    // The session key marks the row as this run's: open() deletes by it, and the label statements
    // select by it.
    sel->field(QStringLiteral("CLE_SESSION")).setValue(Global_v::Cle_session);
    sel->field(QStringLiteral("NO_ACT")).setValue(noAct);
    sel->field(QStringLiteral("NOM_PROD")).setValue(owners->field(QStringLiteral("NOM_PROD")).asString());
    sel->field(QStringLiteral("NO_PROP")).setValue(noProp);
    for (const char* column : {"UNITE_C", "RANG", "LOT", "ID_PROP", "TENURE"})
        sel->field(QLatin1String(column)).setValue(lots->field(QLatin1String(column)).asString());
    sel->field(QStringLiteral("AGENCE")).setValue(agency);
    // False when append or post fails.
    return sel->post();
}

// Hands back "" when there is no owner row.
void MultipleSelection::transfer() { Global_v::No_act_transfert = text(dm_.Select_inf_prod, "NO_ACT"); }

// Hands back "" when the selection is empty.
void MultipleSelection::attach() { Global_v::Id_prop_rattache = text(dm_.Sel_mult, "ID_PROP"); }

QVector<MultipleSelection::AgencyRow> MultipleSelection::agencyRows() const
{
    QVector<AgencyRow> rows;
    Dataset agencies(db_);
    // Ordered by CODE, then ID, so when several rows share a code and programme, worksEnvelope's
    // loop meets the lowest ID first.
    agencies.setSql(QStringLiteral("SELECT CODE, PROGRAMME FROM agence ORDER BY CODE, ID"));
    agencies.open();
    for (agencies.first(); !agencies.eof(); agencies.next())
        rows.append({agencies.field(QStringLiteral("CODE")).asString(), agencies.field(QStringLiteral("PROGRAMME")).asString()});
    return rows;
}

// Example: selection agency "0312" gives code "03". With programme X and agency rows (03, X) and
// (05, X), the result is "X-03". With (03, X) as the only row, it is "Prog.reg". With no row
// matching both code and programme, it is X alone. The size test counts every agency row, not only
// matching ones.
QString MultipleSelection::worksEnvelope(const QString& tenure, const QString& selectionAgency,
                                         const QVector<AgencyRow>& agencies)
{
    const QString programme = AgencyOfLot::programmeCode(tenure);
    const QString code = selectionAgency.left(2);
    for (const AgencyRow& row : agencies)
        if (row.code == code && row.programme == programme)
            return agencies.size() < 2 ? QStringLiteral("Prog.reg") : programme + QLatin1Char('-') + row.code;
    return programme;
}

bool MultipleSelection::chooseWork(const QString& codeInt)
{
    Dataset* sel = dm_.Sel_mult;
    if (!sel->active() || sel->isEmpty()) {
        Messages::show(QStringLiteral("Choisissez d'abord une propriété : l'activité s'ajoute aux travaux en cours du "
                                      "lot choisi."));
        return false;
    }
    // An empty code does nothing and shows no message.
    if (codeInt.isEmpty()) return false;
    const QString idProp = sel->field(QStringLiteral("ID_PROP")).asString();
    Dataset* works = dm_.Banque_r;
    works->close();
    // Banque_r is left holding the chosen work, and accept and purge act on whatever it holds.
    works->clearParams();
    works->setSql(QStringLiteral("SELECT * FROM Banque_r WHERE ID_PROP = :PId_prop AND CODE_INT = :Pcode_int"));
    works->setParam(QStringLiteral("PId_prop"), idProp);
    works->setParam(QStringLiteral("Pcode_int"), codeInt);
    works->open();
    // A work already recorded for the property is reused, so choosing it twice creates no
    // duplicate row.
    if (works->isEmpty()) {
        if (!works->append()) return false;
        works->field(QStringLiteral("ID_PROP")).setValue(idProp);
        works->field(QStringLiteral("CODE_INT")).setValue(codeInt);
        works->field(QStringLiteral("ETAT")).setValue(QStringLiteral("EX"));
        if (!works->post()) return false;
        Messages::show(QStringLiteral("Activité ajoutée !!!!"));
    }
    const QString envelope = worksEnvelope(sel->field(QStringLiteral("TENURE")).asString(),
                                           sel->field(QStringLiteral("AGENCE")).asString(), agencyRows());
    // The envelope is written on every choice, so it also overwrites the envelope of an existing
    // row.
    if (!works->edit()) return false;
    works->field(QStringLiteral("ENV_BUDGET")).setValue(envelope);
    return works->post();
}

bool MultipleSelection::accept(const QString& areaText)
{
    Dataset* works = dm_.Banque_r;
    if (!works->active() || works->isEmpty()) {
        Messages::show(QStringLiteral("Choisissez d'abord l'activité en cours."));
        return false;
    }
    bool ok = false;
    // Only the parsed number is used; a text that does not parse changes nothing.
    const double area = Formats::toNumber(areaText, &ok);
    if (!ok) {
        Messages::show(QStringLiteral("« %1 » n'est pas une superficie valide.").arg(areaText.trimmed()));
        return false;
    }
    if (!works->edit()) return false;
    // The same area goes to both totals. For example, SUPERF_R 2.5 and SUPERF_F 1.0 with area 1.5
    // become 4.0 and 2.5.
    works->field(QStringLiteral("SUPERF_R")).setValue(works->field(QStringLiteral("SUPERF_R")).asFloat() + area);
    works->field(QStringLiteral("SUPERF_F")).setValue(works->field(QStringLiteral("SUPERF_F")).asFloat() + area);
    return works->post();
}

void MultipleSelection::purge()
{
    Dataset* works = dm_.Banque_r;
    if (!works->active()) {
        Messages::show(QStringLiteral("Choisissez d'abord l'activité en cours."));
        return;
    }
    // All deletions run as one transaction. The loop advances only past a kept row, so it relies
    // on deleteRecord leaving the cursor on the following row.
    inTransaction(db_, [works] {
        works->first();
        while (!works->eof()) {
            if (works->field(QStringLiteral("SUPERF_F")).asFloat() <= 0) {
                // A refused delete throws out of the transaction's body instead of leaving the
                // loop on the same row.
                if (!works->deleteRecord()) throw DatasetError(QStringLiteral("Épuration refusée"));
            } else {
                works->next();
            }
        }
    });
    Messages::show(QStringLiteral("Épuration terminée"));
}

// Sel_mult stays open for the caller. The flags are reset so that a second close does not shut
// datasets that others have opened since.
void MultipleSelection::close()
{
    dm_.Banque_r->close();
    if (openedTravaux_) dm_.wwTravaux->close();
    if (openedAgence_) dm_.wwAgence->close();
    openedTravaux_ = openedAgence_ = false;
}

// These are inner joins: a selected lot without a matching owner, municipality or cadastral unit
// gives no row. That is why nothingToPrint counts the statement's rows separately.
QString MultipleSelection::labelsStatement()
{
    return QStringLiteral(
        "SELECT P.*, L.*, M.*, C.* FROM Sel_mult S, Inf_prod P, Inf_prop L, Municipa M, U_cadast C "
        "WHERE S.CLE_SESSION = :Cle_session AND S.Id_prop = L.Id_prop AND L.No_act = P.No_act "
        "AND L.Municip = M.Code_munic AND L.Unite_c = C.Code_cadas "
        "ORDER BY P.Nom_prod " NAME_ORDER_COLLATE);
}

// Also needs a List_lot row matching both property and owner numbers. No_act and No_prop are
// selected first from Inf_prop, although P.* and LL.* repeat those columns.
QString MultipleSelection::foldersStatement()
{
    return QStringLiteral(
        "SELECT L.No_act AS No_act, L.No_prop AS No_prop, P.*, L.*, M.*, C.*, LL.* "
        "FROM Sel_mult S, Inf_prod P, Inf_prop L, Municipa M, U_cadast C, List_lot LL "
        "WHERE S.CLE_SESSION = :Cle_session AND S.Id_prop = L.Id_prop AND L.No_act = P.No_act "
        "AND L.No_prop = LL.No_prop AND L.No_act = LL.No_act "
        "AND L.Municip = M.Code_munic AND L.Unite_c = C.Code_cadas "
        "ORDER BY P.Nom_prod " NAME_ORDER_COLLATE);
}

ReportRun::TemplateRows MultipleSelection::labelRows(const QString& statement)
{
    ReportRun::TemplateRows rows;
    rows.sql = statement;
    // Binds this run's session key to the :Cle_session that both label statements use.
    rows.values = {{QStringLiteral("Cle_session"), Global_v::Cle_session}};
    rows.labels = true;
    rows.paper = QStringLiteral("Letter");
    return rows;
}

// Checks the selection first, then counts the statement's rows as a subquery under the same
// binding, so each case gets its own message.
QString MultipleSelection::nothingToPrint(const QSqlDatabase& db, const QString& statement)
{
    const QVariantMap run{{QStringLiteral("Cle_session"), Global_v::Cle_session}};
    if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Sel_mult WHERE CLE_SESSION = :Cle_session"), run).toLongLong() == 0)
        return QStringLiteral("Aucun lot n'est choisi : il n'y a rien à imprimer. Choisissez d'abord les lots (un "
                              "clic sur un lot de la liste les ajoute à la sélection).");
    if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM (%1) labels").arg(statement), run).toLongLong() == 0)
        return QStringLiteral("Les lots choisis n'ont pas d'étiquette à imprimer : leur municipalité, leur unité "
                              "cadastrale ou leur liste de lots manque.");
    return {};
}
