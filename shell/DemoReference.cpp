/*
 * Fills the reference tables of a demonstration database from constant tables kept in this file,
 * each table through its own DemoRows, which prepares one insert and throws DemoRows::Error on the
 * first failing row. The accessors build their lists once, on first call, and write() reads the
 * same lists to derive its rows: agency rows per programme, municipality links, rates per envelope
 * and sector counters. As a result, the derived rows stay in step with what the header exposes.
 * write() needs the tables to exist already, and needs SECTEUR only when sectors is set.
 */
#include "shell/DemoReference.h"

#include <QDir>
#include <QHash>

#include "shell/DemoRows.h"
#include "shell/SchemaDefinition.h"

namespace DemoReference {

namespace {

// One species of the Essence table: taper goes to Coef_def, beside a fixed 0.9 in Solide_app.
struct Species {
    const char* code;
    const char* french;
    const char* english;
    double taper;
};
// The species are written in this order, 26 in all; EPN, EPB and PIG also appear as the ESSENCE of
// the stock rows in write().
const Species speciesRows[] = {
    {"SAB", "Sapin baumier", "Balsam fir", 0.45},          {"EPB", "Épinette blanche", "White spruce", 0.45},
    {"EPN", "Épinette noire", "Black spruce", 0.44},        {"EPO", "Épinette de Norvège", "Norway spruce", 0.45},
    {"MEL", "Mélèze laricin", "Tamarack", 0.42},            {"THO", "Thuya occidental", "Eastern white cedar", 0.40},
    {"PIB", "Pin blanc", "Eastern white pine", 0.43},        {"PIR", "Pin rouge", "Red pine", 0.44},
    {"PIG", "Pin gris", "Jack pine", 0.43},                 {"PRU", "Pruche du Canada", "Eastern hemlock", 0.42},
    {"PET", "Peuplier faux-tremble", "Trembling aspen", 0.41}, {"PEB", "Peuplier baumier", "Balsam poplar", 0.41},
    {"BOP", "Bouleau à papier", "White birch", 0.40},        {"BOJ", "Bouleau jaune", "Yellow birch", 0.39},
    {"ERS", "Érable à sucre", "Sugar maple", 0.39},          {"ERR", "Érable rouge", "Red maple", 0.39},
    {"ERP", "Érable de Pennsylvanie", "Striped maple", 0.38}, {"FRN", "Frêne noir", "Black ash", 0.40},
    {"FRA", "Frêne d'Amérique", "White ash", 0.40},          {"CEP", "Cerisier de Pennsylvanie", "Pin cherry", 0.38},
    {"CET", "Cerisier tardif", "Black cherry", 0.39},        {"CHR", "Chêne rouge", "Red oak", 0.40},
    {"HEG", "Hêtre à grandes feuilles", "American beech", 0.39}, {"TIL", "Tilleul d'Amérique", "Basswood", 0.40},
    {"SAL", "Saule", "Willow", 0.37},                        {"AUT", "Autres feuillus", "Other hardwoods", 0.38},
};

// One stand type of Peuple: terrain goes to C_TERRAIN as text, and other goes to AUTRE_PEUP as 1
// or 0.
struct StandType {
    const char* code;
    const char* name;
    const char* english;
    const char* terrain;
    bool other;
};
// Through standTypes() these codes also become the NOM_P pick list, so a row added here adds both
// a Peuple row and a list entry.
const StandType standTypeRows[] = {
    {"ERFT", "Érablière à feuillus tolérants", "Sugar maple and tolerant hardwoods", "3", false},
    {"EPN", "Pessière noire", "Black spruce stand", "2", false},
    {"SABO", "Sapinière à bouleau à papier", "Balsam fir and white birch", "2", false},
    {"PEBO", "Peupleraie à bouleau", "Aspen and birch stand", "3", false},
    {"PLRE", "Plantation de résineux", "Softwood plantation", "2", false},
    {"MELR", "Mélèzin", "Tamarack stand", "2", false},
    {"CEDH", "Cédrière de terrain humide", "Wet cedar stand", "4", false},
    {"FRIC", "Friche herbacée", "Old field", "1", true},
};

// A pick list: each item becomes one Liste_choix_dict row under the dictionary's name, in the
// listed order.
struct Choice {
    const char* dictionary;
    QStringList items;
};
// Each dictionary is written on its own, so the same item may appear under several names. The
// technician who has left is recognised in write() by his exact text, so renaming him here would
// leave him ticked.
const Choice choices[] = {
    {"TENURE", {"2A1 Producteur regroupé", "2B1 Organisme de gestion en commun", "4A1 Producteur individuel"}},
    {"ENV_BUDG", {"PAMV-AR", "PAMV-AI", "FONDS-REG"}},
    {"TYPE_RAP", {"Suivi de plantation", "Suivi d'éclaircie", "Suivi de dégagement"}},
    {"CHOIX_D", {"A - 81 % et plus", "B - 61 à 80 %", "C - 41 à 60 %", "D - 25 à 40 %"}},
    {"CHOIX_H", {"1 - 22 m et plus", "2 - 17 à 22 m", "3 - 12 à 17 m", "4 - 7 à 12 m", "5 - 4 à 7 m", "6 - moins de 4 m"}},
    {"CHOIX_A", {"10", "30", "50", "70", "90", "120", "JIN", "VIN"}},
    // The prescription sheet's density box reads the dictionary named after its field.
    {"DENSITE", {"A - 81 % et plus", "B - 61 à 80 %", "C - 41 à 60 %", "D - 25 à 40 %"}},
    {"PENTE_C", {"A - nulle", "B - faible", "C - douce", "D - modérée", "E - forte", "F - abrupte"}},
    {"DRAIN", {"10 - rapide", "20 - bon", "30 - modéré", "40 - imparfait", "50 - mauvais"}},
    {"TEXTURE", {"Sable", "Loam sableux", "Loam", "Loam argileux", "Argile", "Organique"}},
    {"PROFOND", {"Mince (moins de 50 cm)", "Moyen (50 à 100 cm)", "Épais (plus de 100 cm)"}},
    {"RELIEF", {"Plat", "Ondulé", "Vallonné", "Accidenté"}},
    {"ECHELLE", {"1:20000", "1:10000", "1:15000", "1:5000"}},
    {"FEUILLET", {"21L14-200-0101", "21L14-200-0102", "21M03-200-0201"}},
    {"ZONE", {"Agricole", "Forestière", "Villégiature"}},
    {"PRIORITE", {"1", "2", "3"}},
    {"PROGRAM", {"2024", "2025", "2026"}},
    {"ORIG_PEUP", {"CT - coupe totale", "BR - brûlis", "CHT - chablis", "FR - friche"}},
    {"CLASSE_S", {"I", "II", "III", "IV"}},
    {"TYPE_ECO", {"MS22", "RS22", "FE32", "MJ12"}},
    {"TYPE_ACT", {"Ordinaire", "Privilégiée"}},
    {"STATUT", {"Actif", "Inactif", "Décédé"}},
    // The technicians of the demonstration records, and one who has left.
    {"RESP", {"Julie Després", "Martin L'Espérance", "Sophie Fortin", "Éric D'Auteuil", "Luc Bergeron"}},
    {"OCCUPATION", {"Francophone", "Anglophone"}},
    {"DEGAG_PL", {"Dégagé", "Partiellement dégagé", "À dégager"}},
    {"SANTE", {"Bonne", "Moyenne", "Mauvaise"}},
    {"FAUNE1", {"Cerf de Virginie", "Orignal", "Gélinotte huppée", "Lièvre d'Amérique"}},
    // The plant requests' and the contractors' lists, in the forms the provincial checks accept:
    // the plant types of the validation, objectives starting with their number 1 to 5, contractors
    // starting with their kind (E entreprise, C coopérative, P producteur, A autre).
    {"TYPE_PLANT", {"RC", "RN", "RS", "NS", "NT"}},
    {"METHODE", {"Manuelle", "Mécanisée"}},
    {"ESPACEMENT", {"1,8 m", "2 m", "2,5 m"}},
    {"OBJR", {"1 - Production de matière ligneuse", "2 - Protection des sols et de l'eau", "3 - Habitat faunique",
              "4 - Paysage", "5 - Autre objectif"}},
    {"EXECUTANT", {"Entreprises forestières Roy inc.", "Coopérative sylvicole du Roc", "Coop forestière de l'Anse"}},
};

// A keyword text of one of the Choix_m_ tables: key goes to MOT_CLE, french to DESCRIP and english
// to ANGLAIS.
struct Keyword {
    const char* table;
    const char* key;
    const char* french;
    const char* english;
};
// The rows name different tables, so write() opens a separate DemoRows for each one.
const Keyword keywords[] = {
    {"Choix_m_m", "PEUP-JEUNE", "Jeune peuplement en croissance, bien régénéré. ", "Young, well regenerated stand. "},
    {"Choix_m_m", "PEUP-MUR", "Peuplement mûr, à récolter d'ici cinq ans. ", "Mature stand, to be harvested within five years. "},
    {"Choix_m_t", "TRAV-EPC", "Éclaircie précommerciale à prévoir. ", "Precommercial thinning to plan. "},
    {"Choix_m_t", "TRAV-PL", "Reboisement en épinettes après préparation du terrain. ", "Spruce planting after site preparation. "},
    {"Choix_m_f", "FAUNE-CERF", "Ravage de cerfs à proximité : conserver l'abri d'hiver. ", "Deer yard nearby: keep winter cover. "},
    {"Choix_m_l", "LOT-ACCES", "Accès par le chemin du rang, praticable l'été. ", "Access by the concession road, usable in summer. "},
    {"Choix_m_g", "GEN-OBJ", "Le propriétaire désire améliorer la valeur de son boisé. ", "The owner wishes to improve the woodlot's value. "},
    {"Choix_m_o", "OBJ-BOIS", "Production de bois d'œuvre. ", "Sawlog production. "},
    {"Choix_m_p", "PRES-STD", "Travaux à réaliser selon les normes de l'agence. ", "Works to be done to the agency's standards. "},
    {"Choix_m_r", "RAP-CONF", "Travaux conformes à la prescription. ", "Works comply with the prescription. "},
};

// One field of the list query builder's Champs_p table: view goes to Vue, alias to Alias, column
// to NOM, table to REF_SQL, kind to TYPE and width to LARGEUR.
struct QueryField {
    const char* view;
    const char* alias;
    const char* column;
    const char* table;
    const char* kind;
    int width;
};
// Kinds used here are C, N, L and D; dates take width 10 and the one L field takes width 1.
const QueryField queryFields[] = {
    {"1", "Nom du propriétaire", "NOM_PROD", "P", "C", 60}, {"1", "Municipalité", "MUNICIP", "P", "C", 50},
    {"1", "Code postal", "CODE_POST", "P", "C", 7},         {"1", "Abonné au journal", "ABON_JOURN", "P", "L", 1},
    {"1", "Date de statut", "DATE_STAT", "P", "D", 10},     {"2", "Tenure", "TENURE", "L", "C", 3},
    {"2", "Superficie totale", "SUP_T", "L", "N", 10},      {"2", "Lot", "LOT", "L", "C", 12},
    {"2", "Date d'échéance du PAF", "DATE_PSG", "L", "D", 10}, {"A", "Type d'action", "TYPE_ACT", "A", "C", 20},
    {"4", "Type de peuplement", "NOM_P", "M", "C", 7},      {"4", "Superficie du peuplement", "SUPERF", "M", "N", 10},
    {"6", "Date de prescription", "DATE_PRESC", "C", "D", 10}, {"6", "Technicien", "RESP", "C", "C", 30},
    {"6", "Code de travail", "CODE_ACT", "D", "C", 4},      {"7", "Date d'exécution", "DATE_EXC", "R", "D", 10},
    {"8", "Enveloppe budgétaire", "ENV_BUDGET", "T", "C", 10},
};

} // namespace

// A function-local static, built on first call and kept afterwards; write() gives each agency two
// agence rows, one per programme.
const QVector<Agency>& agencies()
{
    // The codes must stay "01", "02", "03" in this order: write() turns a municipality's agency
    // code into an index from 0 and reads mrcs, agencyShortNames and cadastres() with it.
    static const QVector<Agency> rows = {
        {"01", "03", "07", "Agence de mise en valeur des forêts privées de la Vallée-Verte"},
        {"02", "12", "12", "Agence forestière des Trois-Monts"},
        {"03", "04", "15", "Agence des boisés du Lac-aux-Hérons"},
    };
    return rows;
}

const QVector<Municipality>& municipalities()
{
    // Each municipality lists one to three cadastral codes. write() reads three positions with
    // QStringList::value, which gives an empty string past the end, so "17010" fills only
    // U_CADAST1.
    static const QVector<Municipality> rows = {
        {"17001", "Saint-Aubin-des-Bois", "01", "01", {"1201", "1202"}},
        {"17005", "L'Anse-aux-Cèdres", "01", "01", {"1202", "1203"}},
        {"17010", "Sainte-Colombe", "01", "02", {"1203"}},
        {"17015", "Lac-des-Érables", "01", "02", {"1201", "1203"}},
        {"18002", "Saint-Onésime", "02", "03", {"1301", "1302"}},
        {"18007", "Notre-Dame-du-Roc", "02", "03", {"1302", "1303"}},
        {"18012", "Rivière-à-l'Ours", "02", "03", {"1303"}},
        {"19003", "Saint-Éloi-du-Lac", "03", "04", {"1401", "1402"}},
        {"19008", "Val-Fleuri", "03", "04", {"1402", "1403"}},
        {"19013", "Petit-Sault", "03", "04", {"1403"}},
    };
    return rows;
}

const QVector<Cadastre>& cadastres()
{
    // Three units per agency, grouped in agency order. write() takes cadastres()[agency * 3].unit
    // as a municipality's UNITE_A, so agency "02" gives index 3 and unit "036".
    static const QVector<Cadastre> rows = {
        {"1201", "Canton d'Ashburn", "035"}, {"1202", "Canton de Ixworth", "035"}, {"1203", "Par. de Saint-Aubin", "035"},
        {"1301", "Canton de Bellerive", "036"}, {"1302", "Canton de Lemieux", "036"}, {"1303", "Seigneurie du Roc", "036"},
        {"1401", "Canton de Fournier", "037"}, {"1402", "Canton d'Estcourt", "037"}, {"1403", "Canton de Verdure", "037"},
    };
    return rows;
}

const QVector<Work>& works()
{
    // The two numbers are the technical and execution rates per unit before any envelope
    // adjustment. "008" and "009" carry no execution rate, and "012" is written with ACTIF 0.
    static const QVector<Work> rows = {
        {"001", "PMEC", "PT-MEC", "Préparation de terrain mécanique", "PT", "ha", 180, 420, true},
        {"002", "PLRE", "PL-RES", "Plantation de résineux", "PL", "mpl", 95, 310, true},
        {"003", "RGNI", "RG-RES", "Regarni de plantation", "RG", "mpl", 95, 310, true},
        {"004", "DMEC", "ER-DEG", "Dégagement mécanique de plantation", "ER", "ha", 120, 380, true},
        {"005", "EPCR", "CP-EPC", "Éclaircie précommerciale résineuse", "CP", "ha", 150, 650, true},
        {"006", "ECOM", "CC-ECO", "Éclaircie commerciale", "CC", "ha", 210, 520, true},
        {"007", "DRAI", "DR-FOR", "Drainage forestier", "DR", "km", 90, 700, true},
        {"008", "PAFB", "AU-PAF", "Plan d'aménagement forestier", "AU", "plan", 450, 0, true},
        {"009", "VMAR", "TP-MAR", "Visite-conseil et martelage", "TP", "ha", 60, 0, true},
        {"010", "ELAG", "PP-ELA", "Élagage de résineux", "PP", "ha", 110, 480, true},
        {"011", "CJAR", "CC-JAR", "Coupe de jardinage", "CC", "ha", 190, 560, true},
        {"012", "VOIR", "AU-VOI", "Voirie forestière d'accès", "AU", "km", 70, 900, false},
    };
    return rows;
}

const QStringList& envelopes()
{
    // Taux gets one row per work for each envelope, three per work. techRate and execRate test for
    // "FONDS-REG" by its literal text, so renaming it here would change which rows are adjusted.
    static const QStringList rows = {"PAMV-AR", "PAMV-AI", "FONDS-REG"};
    return rows;
}

const QStringList& tenures()
{
    // With sectors, each tenure gets one SECTEUR counter per sector; a fourth code would shrink
    // every range from 750 to 9000 / 16 = 562.
    static const QStringList rows = {"2A1", "2B1", "4A1"};
    return rows;
}

const QStringList& standTypes()
{
    // The lambda runs once and copies the codes of standTypeRows in their order.
    static const QStringList rows = [] {
        QStringList codes;
        for (const StandType& s : standTypeRows) codes << s.code;
        return codes;
    }();
    return rows;
}

// The regional fund pays a little more for the execution, a little less for the technical part.
double techRate(const Work& work, const QString& envelope) { return envelope == "FONDS-REG" ? work.techRate * 0.9 : work.techRate; }
// Under FONDS-REG an execution rate of 310 becomes 341, and in techRate a rate of 95 becomes 85.5;
// any other envelope text keeps the catalogue rates.
double execRate(const Work& work, const QString& envelope) { return envelope == "FONDS-REG" ? work.execRate * 1.1 : work.execRate; }

QString provincialFolder(const QString& dataRoot, const QString& agencyCode)
{
    // For agency "01" this gives the data root followed by SIGGA/Agence01.
    return QDir(dataRoot).filePath(QStringLiteral("SIGGA/Agence") + agencyCode);
}

// Each DemoRows prepares its insert in its constructor, so a table or column the schema lacks
// throws before any row of that table is written; rows of the tables already written are not
// undone here.
void write(const QSqlDatabase& db, const QString& dataRoot, bool sectors, int startPrescription)
{
    DemoRows agence(db, "agence", {"CODE", "PROGRAMME", "NOM_AGENCE", "ADR_AGENCE", "VIL_AGENCE", "COD_AGENCE", "CONS_FOR",
                                   "NO_AGENCE", "REGION_ADM", "NEXT_PRESC", "NO_FACTURE", "NEXT_ENVOI", "ACTIF_FACT",
                                   "ACTIF_PRES", "CHEMIN_MRN", "CHEMIN_DBF"});
    // CHEMIN_DBF holds the tenure code whose lots the selection and the registration form give to
    // that agency row: one row for each tenure the demo lots carry.
    const QHash<QString, QString> tenureOf = {{"01AR", "2A1"}, {"02AR", "2B1"}, {"03AI", "4A1"}};
    // n counts the agence rows across both loops, so the street numbers run 125, 150, … 250 over
    // the six rows.
    int n = 0;
    for (const Agency& a : agencies())
        for (const char* programme : {"AR", "AI"}) {
            // An empty dataRoot leaves CHEMIN_MRN empty instead of a path relative to the working
            // directory.
            const QString folder = dataRoot.isEmpty() ? QString() : provincialFolder(dataRoot, a.code);
            // Every agency's NEXT_PRESC starts at startPrescription, and the invoice and sending
            // counters start at 1. Only 01AR, 02AR and 03AI have a tenure; the other three rows
            // get the empty string that QHash::value returns for a missing key.
            agence.add({a.code, programme, a.name, QString("%1, rue de l'Église").arg(100 + 25 * ++n), "Saint-Aubin-des-Bois",
                        "G0R 1A0", a.adviser, QString("AG-%1").arg(a.code), a.region, startPrescription, 1, 1, "O", "O",
                        folder, tenureOf.value(QString(a.code) + programme)});
        }

    DemoRows constant(db, "constant", {"NOM_CIE", "ADRESSE", "CODE_POSTE", "TELEPHONE", "NOM_RECL", "NOM_TRANS"});
    constant.add({"Groupement forestier de la Vallée-Verte", "145, rue Principale", "G0R 2T0", "418 555-0199",
                  "Lucie Bérubé", "Marc-Antoine D'Astous, ing.f."});

    // Names the agence table's neighbour by the file's own spelling, Municipa; one row per
    // municipality, ten in all.
    DemoRows municipa(db, "Municipa", {"CODE_MUNIC", "NOM_MUNIC", "AGENCE", "COMTE", "MUNICIPAL", "M_R_C", "NO_DEPOT",
                                       "REG_ECOL", "SECTEUR", "UNITE_A", "U_CADAST1", "U_CADAST2", "U_CADAST3"});
    // M_R_C: the regional county's code in characters 2 to 4, its name from character 6.
    const char* mrcs[] = {"0171-Des Érables", "0182-De la Vallée", "0193-Des Trois-Monts"};
    const char* agencyShortNames[] = {"Vallée-Verte", "Trois-Monts", "Lac-aux-Hérons"};
    for (const Municipality& m : municipalities()) {
        // Agency "03" gives index 2, the last entry of mrcs and agencyShortNames. An agency code
        // outside 01 to 03 would read past these three-entry arrays.
        const int agency = QString(m.agency).toInt() - 1;
        // AGENCE becomes, for example, "01 Vallée-Verte", and NO_DEPOT is "D" followed by the
        // sector, as in "D02".
        municipa.add({m.code, m.name, QString(m.agency) + " " + agencyShortNames[agency], "Comté de Vazuzu", m.name,
                      mrcs[agency], QString("D%1").arg(m.sector), "4e-T", m.sector, cadastres()[agency * 3].unit,
                      m.cadastres.value(0), m.cadastres.value(1), m.cadastres.value(2)});
    }

    DemoRows cadastre(db, "U_cadast", {"CODE_CADAS", "NOM_CADAS", "UNITE_A"});
    DemoRows rang(db, "Rang", {"CODE", "NOM", "UNITE_C"});
    const char* rangs[] = {"RANG UN", "RANG DEUX", "RANG SAINT-JEAN", "RANG DU LAC", "RANG DE L'ÉGLISE"};
    for (const Cadastre& c : cadastres()) {
        cadastre.add({c.code, c.name, c.unit});
        // A lot keeps its rang's name, whose first two characters are the code the tree and the
        // transfers read: "01 RANG UN".
        for (int r = 0; r < 5; ++r) {
            // Codes "01" to "05", zero-padded to two digits. The same five codes repeat under each
            // of the nine units, so Rang gets 45 rows told apart by UNITE_C.
            const QString code = QString("%1").arg(r + 1, 2, 10, QChar('0'));
            rang.add({code, code + " " + rangs[r], c.code});
        }
    }

    DemoRows travaux(db, "TRAVAUX", {"CODE_INT", "CODE_ACT", "CODE_TRAV", "TRAITEMENT", "GROUPE", "UNITE_TR", "ACTIF",
                                     "CONTRAT", "CONTRAT_I", "DESC_FACT", "DESC_ANG", "TAUX", "TAUX_INTRA"});
    DemoRows memTrav(db, "Mem_trav", {"CODE_INT", "FRANCAIS", "ANGLAIS"});
    DemoRows taux(db, "Taux", {"CODE_INT", "ENV_BUDGET", "BUDGET_AI", "BUDGET_AR", "TAUX_AR", "TAUX_EXEC_", "TAUX_SUBV",
                               "TAUX_TECH", "TAUX_TECH_"});
    for (const Work& w : works()) {
        // The code test comes first: "008" gets PAFBSL, group TP (only "009" here) gets FIXE, and
        // all others get NORMAL.
        const QString contract = QString(w.codeInt) == "008" ? "PAFBSL" : QString(w.group) == "TP" ? "FIXE" : "NORMAL";
        // CONTRAT_I is "O" only for group CC, which here means "006" and "011". TAUX is 80 % of
        // the unadjusted execution rate, so 310 gives 248, and TAUX_INTRA is fixed at 40.
        travaux.add({w.codeInt, w.codeAct, w.codeTrav, w.treatment, w.group, w.unit, w.active ? 1 : 0, contract,
                     QString(w.group) == "CC" ? "O" : "N", QString("Travaux : %1").arg(w.treatment),
                     QString("Works: %1").arg(w.codeTrav), w.execRate * 0.8, 40.0});
        memTrav.add({w.codeInt, QString("%1 réalisée selon les normes en vigueur.").arg(w.treatment),
                     QString("%1 done to current standards.").arg(w.codeTrav)});
        for (const QString& envelope : envelopes()) {
            const double tech = techRate(w, envelope), exec = execRate(w, envelope);
            // For "002" under FONDS-REG this writes TAUX_TECH 85.5, TAUX_SUBV 341, TAUX_AR 426.5,
            // TAUX_EXEC_ 51.15 and TAUX_TECH_ 12.825. Under the other two envelopes it writes 95,
            // 310 and 405. Both budget columns are the same on every row.
            taux.add({w.codeInt, envelope, 25000.0, 40000.0, tech + exec, exec * 0.15, exec, tech, tech * 0.15});
        }
    }

    DemoRows programme(db, "Programme", {"PROGRAMME", "ENV_BUDGET"});
    programme.add({"AR", "PAMV-AR"});
    programme.add({"AI", "PAMV-AI"});
    // The regional fund is no provincial programme: the province checks none of its lines.
    programme.add({"XX", "FONDS-REG"});

    // Flags per works code and agency: the planting "002" marks stand type, plant request and
    // spacing, while the thinning "005" marks stand type, density, height, age and first species.
    // That makes six rows in all.
    DemoRows presc(db, "Presc_ty", {"CODE_INT", "AGENCE", "NOM_P", "DENSITE", "HAUT", "AGE", "DEMANDE_P", "ESPACEMENT", "ESS1"});
    for (const Agency& a : agencies()) {
        presc.add({"002", a.code, 1, 0, 0, 0, 1, 1, 0});
        presc.add({"005", a.code, 1, 1, 1, 1, 0, 0, 1});
    }

    DemoRows essence(db, "Essence", {"CODE_ESS", "NOM_ESS", "ESS_ANG", "Coef_def", "Solide_app", "ARCHIVE"});
    for (const Species& s : speciesRows) essence.add({s.code, s.french, s.english, s.taper, 0.9, 0});
    const char* groups[][3] = {{" SE", "Sapin-Épinette", "Fir-Spruce"}, {" AR", "Autres résineux", "Other softwoods"},
                               {" TP", "Tremble-Peuplier", "Aspen-Poplar"}, {" AF", "Autres feuillus", "Other hardwoods"}};
    // The group codes begin with a space, as in " SE", all take 0.42 as their taper, and they
    // follow the 26 species.
    for (const auto& g : groups) essence.add({g[0], g[1], g[2], 0.42, 0.9, 0});

    DemoRows peuple(db, "Peuple", {"CODE_PEUP", "NOM", "PEUP_ANG", "C_TERRAIN", "AUTRE_PEUP", "ARCHIVE"});
    for (const StandType& s : standTypeRows) peuple.add({s.code, s.name, s.english, s.terrain, s.other ? 1 : 0, 0});

    // The stock's type is the plant-type code the province's stock file gives (all grown in
    // containers): a report's plantation row takes it as its plant type.
    DemoRows stock(db, "Stock_98", {"NO_STOCK", "ESSENCE", "TYPE", "AGE", "CC", "DIAMETRE", "HAUTEUR", "PEPIN", "PROV", "QTE"});
    // Every value, quantities included, is written as text.
    stock.add({"EPN-110-2", "EPN", "RC", "2-0", "25", "3", "25", "Pépinière du Roc", "Zone 3", "45000"});
    stock.add({"EPB-350-2", "EPB", "RC", "2-0", "45", "4", "35", "Pépinière du Roc", "Zone 3", "30000"});
    stock.add({"PIG-067-1", "PIG", "RC", "1-0", "67", "2", "15", "Pépinière L'Avenir", "Zone 2", "60000"});

    DemoRows dict(db, "Liste_choix_dict", {"DICTIONNAIRE", "DESCRIPTION", "ACTIF"});
    // One technician has left: the responsible lists show him unticked.
    for (const Choice& c : choices)
        for (const QString& item : c.items) dict.add({c.dictionary, item, item == QLatin1String("Luc Bergeron") ? 0 : 1});
    // NOM_P comes after all the choices lists, with every stand type ticked.
    for (const QString& type : standTypes()) dict.add({"NOM_P", type, 1});

    // A fresh DemoRows for each keyword, because each names its own table; its statement is
    // therefore prepared once per keyword.
    for (const Keyword& k : keywords) DemoRows(db, k.table, {"MOT_CLE", "DESCRIP", "ANGLAIS"}).add({k.key, k.french, k.english});

    DemoRows champs(db, "Champs_p", {"Vue", "Alias", "NOM", "REF_SQL", "TYPE", "LARGEUR"});
    for (const QueryField& f : queryFields) champs.add({f.view, f.alias, f.column, f.table, f.kind, f.width});

    if (sectors) {
        // Sectors of one agency share the number's prefix and the counter has four digits: each
        // counter gets a range of its own within them.
        QStringList sectorCodes;
        // Sector codes are kept in first-seen order, which gives 01, 02, 03, 04.
        for (const Municipality& m : municipalities())
            if (!sectorCodes.contains(m.sector)) sectorCodes << m.sector;
        // With four sectors and three tenures the range is 9000 / 12 = 750; integer division drops
        // any remainder, so the last range never ends past 9000.
        const int range = 9000 / (sectorCodes.size() * tenures().size());
        DemoRows secteur(db, "SECTEUR", {"SECTEUR", "TENURE", "COMPTEUR"});
        int block = 0;
        for (const QString& sector : sectorCodes)
            for (const QString& tenure : tenures()) secteur.add({sector, tenure, 1 + range * block++});
    }
}

} // namespace DemoReference
