/*
 * Holds the fixed catalogue of choice lists, each node giving its code, folder, caption, kind,
 * table or dictionary name and, for reference tables, the column it is ordered by. statement
 * builds each kind's SELECT; setStatement puts it on a shared dataset together with the table's
 * figure columns and the dictionary parameter, and the caller opens it afterwards. gridColumns
 * then picks what the grid shows from the opened dataset's fields. Lookups by code scan the node
 * vector.
 */
#include "shell/reference/ChoiceLists.h"

#include "platform/Dataset.h"
#include "platform/NameOrder.h"
#include "shell/SchemaDefinition.h"

#include <QHash>

namespace ChoiceLists {

namespace {

// Each node stores one of these as its folder; folders() returns them, decoded from UTF-8, in this
// order.
constexpr const char* kOwners = "Propriétaires";
constexpr const char* kLots = "Propriétés";
constexpr const char* kStands = "Peuplements";
constexpr const char* kPrescriptions = "Prescriptions";
constexpr const char* kReports = "Rapports d'exécution";
constexpr const char* kQuotes = "Devis d'opération";

// Single-letter aliases that keep the node table's rows short.
constexpr Kind D = Kind::Dictionary;
constexpr Kind M = Kind::Keywords;
constexpr Kind R = Kind::Reference;
constexpr Kind Q = Kind::Quote;

} // namespace

QStringList folders()
{
    return {QString::fromUtf8(kOwners), QString::fromUtf8(kLots), QString::fromUtf8(kStands),
            QString::fromUtf8(kPrescriptions), QString::fromUtf8(kReports), QString::fromUtf8(kQuotes)};
}

const QVector<Node>& nodes()
{
    // Every code is above 100, which ChoiceListEditor::load requires, and no code repeats, since
    // find returns the first match. Some nodes read the same list: 209 and 315 both edit
    // Choix_m_t, 405 and 511 the PPRODUIT dictionary, 407 and 514 the RESP dictionary, so a change
    // under one shows under the other. The vector is not sorted by code (329 and 330 come before
    // 317).
    static const QVector<Node> all = {
        {101, kOwners, "Statut", D, "STATUT", nullptr},
        {102, kOwners, "Profil", D, "OCCUPATION", nullptr},
        {103, kOwners, "Type d'action", D, "TYPE_ACT", nullptr},
        {201, kLots, "Unité de cadastre", R, "U_cadast", "Nom_cadas"},
        {202, kLots, "Municipalité/MRC", R, "Municipa", "Nom_munic"},
        {203, kLots, "Rang", R, "Rang", "Nom"},
        {204, kLots, "Tenure", D, "TENURE", nullptr},
        {205, kLots, "Zone", D, "ZONE", nullptr},
        {206, kLots, "Feuillet", D, "FEUILLET", nullptr},
        {207, kLots, "Objectifs (memo)", M, "Choix_m_o", nullptr},
        {208, kLots, "Remarques (memo)", M, "Choix_m_g", nullptr},
        {209, kLots, "Travaux touchant la propriété (memo)", M, "Choix_m_t", nullptr},
        {301, kStands, "Nom peuplement", R, "Peuple", "Code_peup"},
        {302, kStands, "Essences", R, "Essence", "Code_ess"},
        {303, kStands, "Densité", D, "CHOIX_D", nullptr},
        {304, kStands, "Hauteur", D, "CHOIX_H", nullptr},
        {305, kStands, "Age", D, "CHOIX_A", nullptr},
        {306, kStands, "Relief", D, "RELIEF", nullptr},
        {307, kStands, "Profondeur", D, "PROFOND", nullptr},
        {308, kStands, "Drainage", D, "DRAIN", nullptr},
        {309, kStands, "Densité des déchets", D, "DENS_T", nullptr},
        {310, kStands, "Texture", D, "TEXTURE", nullptr},
        {311, kStands, "Pierrosité", D, "PIERRE", nullptr},
        {312, kStands, "Arbres résiduels", D, "ARB_R", nullptr},
        {313, kStands, "Classe de site", D, "CLASSE_S", nullptr},
        {314, kStands, "Description du peuplement (memo)", M, "Choix_m_m", nullptr},
        {315, kStands, "Description des travaux (memo)", M, "Choix_m_t", nullptr},
        {316, kStands, "Description de la faune", M, "Choix_m_f", nullptr},
        {329, kStands, "Pente", D, "PENTE", nullptr},
        {330, kStands, "Origine/pert", D, "ORIG_PEUP", nullptr},
        {317, kStands, "Faune 1", D, "FAUNE1", nullptr},
        {318, kStands, "Faune 2", D, "FAUNE2", nullptr},
        {319, kStands, "Faune 3", D, "FAUNE3", nullptr},
        {320, kStands, "Faune 4", D, "FAUNE4", nullptr},
        {321, kStands, "Faune 5", D, "FAUNE5", nullptr},
        {322, kStands, "Faune 6", D, "FAUNE6", nullptr},
        {323, kStands, "Faune 7", D, "FAUNE7", nullptr},
        {324, kStands, "Faune 8", D, "FAUNE8", nullptr},
        {325, kStands, "Faune 13", D, "FAUNE13", nullptr},
        {326, kStands, "Faune 14", D, "FAUNE14", nullptr},
        {327, kStands, "Faune 15", D, "FAUNE15", nullptr},
        {328, kStands, "Faune 16", D, "FAUNE16", nullptr},
        {410, kStands, "Priorité", D, "PRIORITE", nullptr},
        {401, kPrescriptions, "Type de plants", D, "TYPE_PLANT", nullptr},
        {402, kPrescriptions, "Espacement", D, "ESPACEMENT", nullptr},
        {403, kPrescriptions, "Méthode", D, "METHODE", nullptr},
        {404, kPrescriptions, "Objectif de reboisement", D, "OBJR", nullptr},
        {405, kPrescriptions, "Produits à utiliser", D, "PPRODUIT", nullptr},
        {406, kPrescriptions, "Appareils à utiliser", D, "PAPPAREI", nullptr},
        {407, kPrescriptions, "Responsable", D, "RESP", nullptr},
        {408, kPrescriptions, "Description des interventions (memo)", M, "Choix_m_p", nullptr},
        {409, kPrescriptions, "Programmation", D, "PROGRAM", nullptr},
        {411, kPrescriptions, "Zone d'affection", D, "ZONES_AFF", nullptr},
        {412, kPrescriptions, "Pente (Carte)", D, "PENTE_C", nullptr},
        {413, kPrescriptions, "Depot (Carte)", D, "DEPOT_C", nullptr},
        {414, kPrescriptions, "Drainage (Carte)", D, "DRAIN_C", nullptr},
        {415, kPrescriptions, "Type écologique", D, "TYPE_ECO", nullptr},
        {416, kPrescriptions, "Bande de protection", D, "BANDE_P", nullptr},
        {501, kReports, "Enveloppe budgétaire", D, "ENV_BUDG", nullptr},
        {502, kReports, "Code de stock", R, "Stock_98", "No_stock"},
        {503, kReports, "Qualité du site", D, "QU_SITE", nullptr},
        {504, kReports, "Végétation compétitive", D, "VEG_COMP", nullptr},
        {505, kReports, "Qualité des tiges conservée", D, "QUALT_C", nullptr},
        {506, kReports, "Blessures aux arbres", D, "BLESSURE", nullptr},
        {507, kReports, "Disposition des déchets", D, "DISP_D", nullptr},
        {508, kReports, "Equipement utilisé", D, "EQUIP", nullptr},
        {509, kReports, "Etat des fossés", D, "ETAT_FOS", nullptr},
        {510, kReports, "Etat des ponceaux", D, "ETAT_PON", nullptr},
        {511, kReports, "Produits appliqués", D, "PPRODUIT", nullptr},
        {512, kReports, "Fabriquant du produit", D, "FABRIQUANT", nullptr},
        {513, kReports, "Exécutant du travail", D, "EXECUTANT", nullptr},
        {514, kReports, "Technicien responsable", D, "RESP", nullptr},
        {515, kReports, "Description des interventions (memo)", M, "Choix_m_r", nullptr},
        {601, kQuotes, "Accès", Q, "Devis_Acces", nullptr},
        {602, kQuotes, "Débardage", Q, "Devis_Debardage", nullptr},
        {603, kQuotes, "Faconnage", Q, "Devis_Faconnage", nullptr},
        {604, kQuotes, "Mitigation", Q, "Devis_Mitigation", nullptr},
        {605, kQuotes, "Propriétaire", Q, "Devis_Proprio", nullptr},
        {606, kQuotes, "Remarques", Q, "Devis_Remarques", nullptr},
        {607, kQuotes, "Traficabilité", Q, "Devis_Traficabilite", nullptr},
        {608, kQuotes, "Transport", Q, "Devis_Transport", nullptr},
    };
    return all;
}

// Linear scan; nullptr for any code not in the table.
const Node* find(int code)
{
    for (const Node& node : nodes())
        if (node.code == code) return &node;
    return nullptr;
}

// Dictionary lists share Liste_choix_dict, filtered by the :Dictionnaire parameter that
// setStatement binds; keyword lists are ordered by Mot_cle and quote lists are left unordered. For
// reference lists, an order column starting with "Nom" in any case goes through NameOrder::by:
// Rang (203) orders by NameOrder::by("Nom"), while Nom peuplement (301) orders by Code_peup as
// stored.
QString statement(const Node& node)
{
    const QString list = QString::fromUtf8(node.list);
    switch (node.kind) {
    case Kind::Dictionary:
        return QStringLiteral("SELECT * FROM Liste_choix_dict WHERE DICTIONNAIRE = :Dictionnaire ORDER BY "
                              "DESCRIPTION " NAME_ORDER_COLLATE);
    case Kind::Keywords: return QStringLiteral("SELECT * FROM %1 Order By Mot_cle " NAME_ORDER_COLLATE).arg(list);
    case Kind::Reference: {
        // Names (Nom_…) in French order, codes as stored.
        const QString order = QString::fromUtf8(node.orderBy);
        return QStringLiteral("SELECT * FROM %1 Order By %2")
            .arg(list, order.startsWith(QLatin1String("Nom"), Qt::CaseInsensitive) ? NameOrder::by(order) : order);
    }
    case Kind::Quote: return QStringLiteral("SELECT * FROM %1").arg(list);
    }
    // Reached only for a kind outside the four handled, giving an empty statement.
    return {};
}

namespace {

// The table a list's rows come from.
QString tableOf(const Node& node)
{
    // A dictionary node names a dictionary inside Liste_choix_dict, not a table, so its figure
    // columns come from that shared table.
    return node.kind == Kind::Dictionary ? QStringLiteral("Liste_choix_dict") : QString::fromUtf8(node.list);
}

// The French titles of the reference tables' columns, by column name (any letter case).
const QHash<QString, QString>& referenceTitles()
{
    // Built once on first use; keys are upper case, so callers upper-case a field name before the
    // lookup.
    static const QHash<QString, QString> titles = [] {
        QHash<QString, QString> t;
        const std::pair<const char*, const char*> pairs[] = {
            // Unité de cadastre, Rang
            {"CODE_CADAS", "Code"}, {"NOM_CADAS", "Unité de cadastre"}, {"UNITE_A", "Unité d'aménagement"},
            {"CODE", "Code"}, {"NOM", "Nom"}, {"UNITE_C", "Unité de cadastre"},
            // Municipalité/MRC
            {"CODE_MUNIC", "Code"}, {"NOM_MUNIC", "Municipalité"}, {"AGENCE", "Agence"}, {"COMTE", "Comté"},
            {"MUNICIPAL", "Nom officiel"}, {"M_R_C", "M.R.C."}, {"NO_DEPOT", "No dépôt"},
            {"REG_ECOL", "Région écologique"}, {"SECTEUR", "Secteur"},
            // Nom peuplement
            {"CODE_PEUP", "Code"}, {"PEUP_ANG", "Nom anglais"}, {"C_TERRAIN", "Code terrain"},
            {"AUTRE_PEUP", "Autre peuplement"}, {"ARCHIVE", "Archivé"},
            // Essences
            {"CODE_ESS", "Code"}, {"NOM_ESS", "Nom"}, {"ESS_ANG", "Nom anglais"},
            {"COEF_DEF", "Coefficient de défilement"}, {"SOLIDE_APP", "Facteur solide/apparent"},
            // Code de stock
            {"NO_STOCK", "No de stock"}, {"ESSENCE", "Essence"}, {"TYPE", "Type de plant"}, {"AGE", "Âge"},
            {"CC", "Volume de cavité (cc)"}, {"DIAMETRE", "Diamètre"}, {"HAUTEUR", "Hauteur"},
            {"PEPIN", "Pépinière"}, {"PROV", "Provenance"}, {"QTE", "Quantité"},
        };
        for (const auto& [name, title] : pairs) t.insert(QString::fromLatin1(name), QString::fromUtf8(title));
        // Adds U_CADAST1 to U_CADAST9, titled "Cadastre 1" to "Cadastre 9".
        for (int i = 1; i <= 9; ++i) t.insert(QStringLiteral("U_CADAST%1").arg(i), QStringLiteral("Cadastre %1").arg(i));
        return t;
    }();
    return titles;
}

} // namespace

// The dataset is closed and its parameters cleared first, so a previous dictionary's name cannot
// filter the new list; it is left closed for the caller to open.
void setStatement(Dataset& list, const Node& node)
{
    list.close();
    list.clearParams();
    list.setSql(statement(node));
    // The shared list reads another table each time: what is typed into it follows that table's
    // figures (a species' coefficients), never the previous table's.
    list.setFigureFields(SchemaDefinition::figureColumns(tableOf(node)));
    // The record rule that fills a new row's DICTIONNAIRE reads the name back from this parameter.
    if (node.kind == Kind::Dictionary) list.setParam(QStringLiteral("Dictionnaire"), QString::fromUtf8(node.list));
}

// Decided from the fields alone: a list with a DESCRIP field is a keyword list. load calls it
// after opening the dataset.
bool isKeywordList(const Dataset& list) { return list.hasField(QStringLiteral("DESCRIP")); }

// Keyword lists show only Mot_cle and dictionary lists Description; every other list shows all its
// fields at width 20 under their French titles, or under the field name when no title is known,
// e.g. NOM_ESS under "Nom" and an unlisted field under its own name.
QVector<GridColumn> gridColumns(int code, const Dataset& list)
{
    if (isKeywordList(list)) return {{QStringLiteral("Mot_cle"), 40, QStringLiteral("Mot_cle")}};
    if (list.hasField(QStringLiteral("DICTIONNAIRE"))) {
        QVector<GridColumn> columns{{QStringLiteral("Description"), 40, QStringLiteral("Description")}};
        // Responsable (407) and Technicien responsable (514) both read the RESP dictionary and are
        // the only lists that show Actif.
        if (code == 407 || code == 514) columns.append({QStringLiteral("Actif"), 20, QStringLiteral("Actif")});
        return columns;
    }
    // The integer key the program gives a table that has no natural one means nothing to a user.
    QString hiddenKey;
    // Only a reference node whose schema table has an auto-increment key hides that key; quote
    // lists and reference tables with a natural key show every field.
    const Node* node = find(code);
    if (node && node->kind == Kind::Reference)
        if (const SchemaDefinition::Table* table = SchemaDefinition::table(QString::fromUtf8(node->list)))
            if (const SchemaDefinition::Column* key = table->column(table->key); key && key->autoIncrement)
                hiddenKey = key->name;
    QVector<GridColumn> columns;
    // The key is matched whatever its letter case, and titles are looked up with the field name in
    // upper case.
    for (const QString& field : list.fieldNames())
        if (field.compare(hiddenKey, Qt::CaseInsensitive) != 0)
            columns.append({field, 20, referenceTitles().value(field.toUpper(), field)});
    return columns;
}

} // namespace ChoiceLists
