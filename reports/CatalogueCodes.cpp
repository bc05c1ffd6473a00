/*
 * Turns a report code into a Code: its kind, template, and the paper settings of its print
 * component. The lookup and captions read static tables in order and take the first match. A
 * one-letter entry matches any code that begins with that letter. A few codes get more: labels are
 * forced onto Letter paper, RT4 and RT8 get a title, RT8 gets column captions.
 */
#include "reports/CatalogueCodes.h"

#include <QStringList>

namespace CatalogueCodes {

namespace {

// Print settings shared by several entries, which refer to them by position in components.
struct Component {
    const char* name;
    const char* pipeline;
    QPageSize::PageSizeId paper;
    QPageLayout::Orientation orientation;
};

// Order matters: entries name these rows by index 0 to 6. ppReport6 has an empty pipeline.
const Component components[] = {
    {"ppReport1", "BDEPipeline1", QPageSize::Legal, QPageLayout::Portrait},
    {"ppReport2", "BDEPipeline3", QPageSize::Letter, QPageLayout::Portrait},
    {"ppReport3", "BDEPipeline3", QPageSize::A4, QPageLayout::Portrait},
    {"ppReport4", "BDEPipeline4", QPageSize::A4, QPageLayout::Portrait},
    {"ppReport5", "BDEPipeline5", QPageSize::Legal, QPageLayout::Landscape},
    {"ppReport6", "", QPageSize::Letter, QPageLayout::Portrait},
    {"ppReport7", "ppBDBPipeline7", QPageSize::Letter, QPageLayout::Portrait},
};

struct Entry {
    const char* code;   // a list letter alone stands for any variant
    Kind kind;
    // -1 only for PRG, whose Code keeps its default component, pipeline and paper.
    int component;      // index in components, -1 for none
    const char* templateName;
};

// RT8 borrows RT4's template and component. The one-letter entries "A", "M", "E" and "X" share no
// first letter with any other entry, so their order does not change which entry matches.
const Entry entries[] = {
    {"RT1", Kind::WorksList, 1, "rap_trav1"}, {"RT2", Kind::Summary, 1, "rap_trav2"},
    {"RT4", Kind::Summary, 2, "rap_trav4"},   {"RT5", Kind::ByInvoice, 3, "rap_trav5"},
    {"RT6", Kind::WorksList, 1, "rap_trav6"}, {"RT7", Kind::WorksList, 1, "rap_trav7"},
    {"RT8", Kind::Summary, 2, "rap_trav4"},   {"RT9", Kind::WorksList, 1, "rap_trav9"},
    {"RP1", Kind::Plants, 4, "rap_pl1"},      {"RP2", Kind::Plants, 4, "rap_pl2"},
    {"HP1", Kind::History, 6, "rap_hp1"},     {"PRG", Kind::Programming, -1, ""},
    {"P1", Kind::List, 0, "rap_prod"},        {"P3", Kind::List, 0, "rap_jour"},
    {"P4", Kind::List, 0, "Lettre_1"},        {"P5", Kind::List, 0, "Etiquet_1"},
    {"L1", Kind::List, 0, "rap_prop"},        {"L2", Kind::List, 0, "rap_conv"},
    {"L3", Kind::List, 0, "Lettre_2"},        {"L4", Kind::List, 0, "Etiquet_2"},
    {"A", Kind::List, 0, "rap_action"},       {"M", Kind::List, 0, "rap_peup"},
    {"C1", Kind::List, 0, "rap_pres"},        {"C2", Kind::List, 0, "Lettre_p"},
    {"E", Kind::List, 0, "Lettre_3"},         {"X", Kind::List, 0, "rap_exec"},
};

// The reports that print through another's template, and the one that lends it.
const struct {
    const char* code;
    const char* title;
} sharedTemplates[] = {{"RT4", "Compte rendu par activité"}, {"RT8", "Sommaire par technicien"}};

// Each code by the menu items that ask for it; a list letter alone stands for any variant.
const std::pair<const char*, const char*> captions[] = {
    {"P1", "Liste de propriétaires, Générale"},
    {"P3", "Liste de propriétaires, Abonnés au journal"},
    {"P4", "Liste de propriétaires, Lettre personnalisée"},
    {"P5", "Liste de propriétaires, Etiquettes"},
    {"A", "Liste de propriétaires, Actions"},
    {"L1", "Liste des propriétés, Générales"},
    {"L2", "Liste des propriétés, Convention"},
    {"L3", "Liste des propriétés, Renouvellement de conventions"},
    {"L4", "Liste des propriétés, Etiquettes de dossier"},
    {"M", "Liste des peuplements"},
    {"C1", "Liste des prescriptions, Générales"},
    {"C2", "Liste des prescriptions, Participation du propriétaire"},
    {"X", "Liste des rapports d'exécution"},
    {"E", "Liste des travaux, Travaux facturés"},
    {"RT1", "Liste des travaux, Suivi des travaux"},
    {"RT9", "Liste des travaux, Suivi comparatif"},
    {"RT2", "Liste des travaux, Sommaire par no. de producteur"},
    {"RT8", "Liste des travaux, Sommaire par technicien"},
    {"RT4", "Liste des travaux, Compte rendu par activité"},
    {"RT5", "Liste des travaux, Détail par facture"},
    {"HP1", "Liste des travaux, Historique de parcelle"},
    {"RT7", "Liste des travaux, Prévus au plan d'aménagement"},
    {"RT6", "Liste des travaux, En cours"},
    {"RP1", "Liste de plants, Par type de plant"},
    {"RP2", "Liste de plants, Facturés par code de stock"},
    {"PRG", "Programmation des travaux"},
};

} // namespace

// Expects a code already trimmed and upper-cased as lookup() leaves it; answers an empty text when
// no caption matches, as for "PRG2".
QString caption(const Code& code)
{
    for (const auto& [name, text] : captions) {
        const QString key = QString::fromLatin1(name);
        if (key.size() == 1 ? code.code.startsWith(key) : code.code == key) return QString::fromUtf8(text);
    }
    return {};
}

Code lookup(const QString& given)
{
    Code code;
    // " rt1 " becomes "RT1"; an empty text leaves listLetter at its default and falls through to
    // Unknown.
    code.code = given.trimmed().toUpper();
    if (!code.code.isEmpty()) code.listLetter = code.code.at(0);
    for (const Entry& e : entries) {
        const QString name = QString::fromLatin1(e.code);
        const bool anyVariant = name.size() == 1;
        // "A2" matches the "A" entry; "P2" matches none, since the P codes are all exact and there
        // is no "P" entry.
        if (anyVariant ? !code.code.startsWith(name) : code.code != name) continue;
        code.kind = e.kind;
        code.templateName = QString::fromLatin1(e.templateName);
        if (e.component >= 0) {
            const Component& c = components[e.component];
            code.component = QString::fromLatin1(c.name);
            code.pipeline = QString::fromLatin1(c.pipeline);
            code.paper = c.paper;
            code.orientation = c.orientation;
        }
        // Derived from the template's prefix: P4, L3, C2 and E are letters, P5 and L4 are labels.
        code.letter = code.templateName.startsWith(QLatin1String("Lettre"));
        code.labels = code.templateName.startsWith(QLatin1String("Etiquet"));
        // Labels print on label stock: a letter sheet of 30 labels.
        if (code.labels) code.paper = QPageSize::Letter;
        for (const auto& shared : sharedTemplates)
            if (code.code == QLatin1String(shared.code)) code.title = QString::fromUtf8(shared.title);
        // The summary by technician counts no works in progress (they have no technician): its C
        // columns say so, and its T columns that they add F and E alone.
        if (code.code == QLatin1String("RT8"))
            code.captions = {{QStringLiteral("Sup. C"), QStringLiteral("Sup. C s.o.")},
                             {QStringLiteral("Mont. C"), QStringLiteral("Mont. C s.o.")},
                             {QStringLiteral("Sup. T"), QStringLiteral("Sup. F+E")},
                             {QStringLiteral("Mont. T"), QStringLiteral("Mont. F+E")}};
        // The first matching entry ends the search; the rest of the table is not read.
        return code;
    }
    // Two-letter list codes that the table does not name ("P2", "C3") have no template either.
    code.kind = Kind::Unknown;
    return code;
}

// Each template once, in table order: rap_trav4 appears once though RT4 and RT8 use it, and PRG's
// empty name is skipped.
QStringList templateNames()
{
    QStringList names;
    for (const Entry& e : entries) {
        const QString name = QString::fromLatin1(e.templateName);
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    return names;
}

// Any paper other than Legal or A4 is named Letter; RP1 gives "Legal landscape", RT5 gives "A4".
QString paperName(const Code& code)
{
    QString name = code.paper == QPageSize::Legal ? QStringLiteral("Legal")
                   : code.paper == QPageSize::A4  ? QStringLiteral("A4")
                                                  : QStringLiteral("Letter");
    if (code.orientation == QPageLayout::Landscape) name += QStringLiteral(" landscape");
    return name;
}

} // namespace CatalogueCodes
