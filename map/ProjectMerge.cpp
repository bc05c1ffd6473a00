#include "map/ProjectMerge.h"

#include <QDomDocument>
#include <QHash>
#include <QSet>
#include <optional>

namespace {

using Value = std::optional<QString>;  // absent: the element is not in that version

// Legend items unfolded or folded in the theme bar: how the bar looks, not what the map says.
bool ignored(const QString& attribute) { return attribute == QLatin1String("expanded"); }
// Not set by a user: a layer's extent as last computed (it follows the layer's shapes, which any
// workstation may rewrite), and the snapping entries the library keeps for each layer on the map.
bool computed(const QString& element)
{
    return element == QLatin1String("extent") || element == QLatin1String("wgs84extent")
           || element == QLatin1String("individual-layer-settings");
}

// The element as a text in which attribute order, indentation and line breaks no longer count.
void canonical(const QDomNode& node, QString& out)
{
    if (node.isText() || node.isCDATASection()) {
        const QString text = node.nodeValue().simplified();
        if (!text.isEmpty()) out += QLatin1Char('"') + text + QLatin1Char('"');
        return;
    }
    if (!node.isElement()) return;
    const QDomElement element = node.toElement();
    if (computed(element.tagName())) return;
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        if (!ignored(attribute.name())) attributes << attribute.name() + QLatin1Char('=') + attribute.value();
    }
    attributes.sort();
    out += QLatin1Char('<') + element.tagName() + QLatin1Char(' ') + attributes.join(QLatin1Char(' ')) + QLatin1Char('>');
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) canonical(child, out);
    out += QLatin1String("</>");
}

QString canonical(const QDomNode& node)
{
    QString out;
    canonical(node, out);
    return out;
}

struct Layer {
    QDomElement definition;  // <maplayer>: source, name, style, scales, labels
    QDomElement legend;      // <layer-tree-layer>: its box in the theme bar
    QString name;
    Value style, box;
};

// Rebuilt from the merged themes rather than compared as sections.
const QStringList LayerSections{"layer-tree-group", "projectlayers", "layerorder", "legend"};
const QString View = QStringLiteral("mapcanvas");

struct Side {
    QDomDocument doc;
    bool empty = true;
    bool ok = true;
    QStringList order;  // the theme bar's, top first
    QHash<QString, Layer> layers;
    QStringList sectionKeys;
    QHash<QString, QDomElement> sections;
    QHash<QString, QString> groups;  // group path ("A/B") → its own settings (ticked or not, …)

    Value style(const QString& id) const { return layers.contains(id) ? layers[id].style : Value(); }
    Value box(const QString& id) const { return layers.contains(id) ? layers[id].box : Value(); }
    Value group(const QString& path) const { return groups.contains(path) ? Value(groups.value(path)) : Value(); }
    Value section(const QString& key) const
    {
        return sections.contains(key) ? Value(canonical(sections.value(key))) : Value();
    }
    bool sameLayer(const Side& other, const QString& id) const
    {
        return style(id) == other.style(id) && box(id) == other.box(id);
    }
};

Side read(const QByteArray& bytes)
{
    Side side;
    if (bytes.trimmed().isEmpty()) return side;
    side.empty = false;
    side.ok = side.doc.setContent(bytes) && side.doc.documentElement().tagName() == QLatin1String("qgis");
    if (!side.ok) return side;
    const QDomElement root = side.doc.documentElement();
    const QDomElement defined = root.firstChildElement(QStringLiteral("projectlayers"));
    for (QDomElement e = defined.firstChildElement(QStringLiteral("maplayer")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("maplayer"))) {
        Layer layer;
        layer.definition = e;
        layer.name = e.firstChildElement(QStringLiteral("layername")).text();
        layer.style = canonical(e);
        side.layers.insert(e.firstChildElement(QStringLiteral("id")).text(), layer);
    }
    const QDomNodeList boxes =
        root.firstChildElement(QStringLiteral("layer-tree-group")).elementsByTagName(QStringLiteral("layer-tree-layer"));
    for (int i = 0; i < boxes.count(); ++i) {
        const QDomElement e = boxes.at(i).toElement();
        const QString id = e.attribute(QStringLiteral("id"));
        if (!side.layers.contains(id) || side.order.contains(id)) continue;
        side.layers[id].legend = e;
        side.layers[id].box = canonical(e);
        side.order << id;
    }
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (LayerSections.contains(e.tagName())) continue;
        QString key = e.tagName();
        if (e.hasAttribute(QStringLiteral("name"))) key += QLatin1Char('#') + e.attribute(QStringLiteral("name"));
        while (side.sections.contains(key)) key += QLatin1Char('+');
        side.sectionKeys << key;
        side.sections.insert(key, e);
    }
    return side;
}

enum class Take { Theirs, Ours, Conflict };

Take decide(const Value& base, const Value& theirs, const Value& ours)
{
    if (ours == theirs || ours == base) return Take::Theirs;
    if (theirs == base) return Take::Ours;
    return Take::Conflict;
}

// The ids of order that are in keep, in that order.
QStringList restricted(const QStringList& order, const QSet<QString>& keep)
{
    QStringList out;
    for (const QString& id : order)
        if (keep.contains(id)) out << id;
    return out;
}

QSet<QString> idsOf(const Side& side)
{
    QSet<QString> ids;
    for (auto it = side.layers.cbegin(); it != side.layers.cend(); ++it) ids.insert(it.key());
    return ids;
}

QString sectionLabel(const QString& key)
{
    const QString tag = key.section(QLatin1Char('#'), 0, 0);
    if (tag == QLatin1String("projectCrs")) return QStringLiteral("le système de coordonnées de la carte");
    if (tag == QLatin1String("visibility-presets")) return QStringLiteral("les thèmes de carte enregistrés");
    if (tag == QLatin1String("properties")) return QStringLiteral("les propriétés du projet");
    return QStringLiteral("la partie « %1 » du projet").arg(tag);
}

void removeChildren(QDomElement& element)
{
    while (!element.firstChild().isNull()) element.removeChild(element.firstChild());
}

const QString GroupTag = QStringLiteral("layer-tree-group");
const QString BoxTag = QStringLiteral("layer-tree-layer");

// The names of the groups from the theme bar's top down to this group (empty for the top).
QStringList ownPath(const QDomElement& group)
{
    QStringList path;
    for (QDomElement g = group; !g.isNull() && g.tagName() == GroupTag && g.parentNode().toElement().tagName() == GroupTag;
         g = g.parentNode().toElement())
        path.prepend(g.attribute(QStringLiteral("name")));
    return path;
}
// The same for the group that holds the box.
QStringList groupPath(const QDomElement& box) { return ownPath(box.parentNode().toElement()); }

// The group at that path under top; null when one of its groups is not there.
QDomElement groupAt(const QDomElement& top, const QStringList& path)
{
    QDomElement group = top;
    for (const QString& name : path) {
        QDomElement found;
        for (QDomElement g = group.firstChildElement(GroupTag); !g.isNull() && found.isNull(); g = g.nextSiblingElement(GroupTag))
            if (g.attribute(QStringLiteral("name")) == name) found = g;
        if (found.isNull()) return {};
        group = found;
    }
    return group;
}

// A group's own attributes (its box ticked or not, its options), not its content nor whether it is
// unfolded.
QString groupSettings(const QDomElement& group)
{
    QStringList attributes;
    const QDomNamedNodeMap map = group.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr attribute = map.item(i).toAttr();
        if (!ignored(attribute.name())) attributes << attribute.name() + QLatin1Char('=') + attribute.value();
    }
    attributes.sort();
    return attributes.join(QLatin1Char(' '));
}

// The theme bar's groups under its top, each path once (the first group of a path stands for it).
QList<QDomElement> nestedGroups(const QDomElement& top)
{
    QList<QDomElement> out;
    const QDomNodeList nested = top.elementsByTagName(GroupTag);
    for (int i = 0; i < nested.count(); ++i) {
        const QDomElement g = nested.at(i).toElement();
        if (groupAt(top, ownPath(g)) == g) out << g;
    }
    return out;
}

void readGroups(Side& side)
{
    if (!side.ok || side.empty) return;
    for (const QDomElement& g : nestedGroups(side.doc.documentElement().firstChildElement(GroupTag)))
        side.groups.insert(ownPath(g).join(QLatin1Char('/')), groupSettings(g));
}

} // namespace

QString sourceOf(const Layer& layer)
{
    return layer.definition.firstChildElement(QStringLiteral("provider")).text() + QLatin1Char('|')
           + layer.definition.firstChildElement(QStringLiteral("datasource")).text();
}

struct ProjectMerge::Impl {
    Side base, theirs, ours;

    // A file both workstations added since the base is one theme, not two of the same file (the
    // role scan would then find two layers of one role): this workstation's takes the other's id.
    void sameAdditions()
    {
        const QSet<QString> theirsOwn = idsOf(theirs) - idsOf(base) - idsOf(ours);
        for (const QString& id : idsOf(ours) - idsOf(base) - idsOf(theirs)) {
            Layer layer = ours.layers.value(id);
            QString same;
            for (const QString& other : theirsOwn)
                if (sourceOf(theirs.layers.value(other)) == sourceOf(layer)) same = other;
            if (same.isEmpty() || ours.layers.contains(same)) continue;
            QDomElement key = layer.definition.firstChildElement(QStringLiteral("id"));
            key.removeChild(key.firstChild());
            key.appendChild(ours.doc.createTextNode(same));
            layer.style = canonical(layer.definition);
            if (!layer.legend.isNull()) {
                layer.legend.setAttribute(QStringLiteral("id"), same);
                layer.box = canonical(layer.legend);
            }
            ours.layers.remove(id);
            ours.layers.insert(same, layer);
            const int at = ours.order.indexOf(id);
            if (at >= 0) ours.order[at] = same;
        }
    }

    struct Choice {
        bool kept = false;
        bool styleOurs = false;
        bool boxOurs = false;
    };

    // Settles each theme; conflicts are listed when wanted.
    QHash<QString, Choice> themes(bool keepOurs, QStringList* conflicts) const
    {
        QHash<QString, Choice> out;
        QStringList ids = theirs.order;
        for (const QString& id : ours.order + idsOf(theirs).values() + idsOf(ours).values())
            if (!ids.contains(id)) ids << id;
        for (const QString& id : ids) {
            const bool inBase = base.layers.contains(id), inTheirs = theirs.layers.contains(id),
                       inOurs = ours.layers.contains(id);
            const QString name = (inOurs ? ours.layers[id] : theirs.layers[id]).name;
            Choice c;
            if (inTheirs && inOurs) {
                c.kept = true;
                const auto settle = [&](Take take, const QString& what) {
                    if (take == Take::Conflict && conflicts)
                        *conflicts << QStringLiteral("le thème %1 : %2").arg(name, what);
                    return take == Take::Ours || (take == Take::Conflict && keepOurs);
                };
                c.styleOurs = settle(decide(base.style(id), theirs.style(id), ours.style(id)),
                                     QStringLiteral("son style et ses réglages"));
                c.boxOurs = settle(decide(base.box(id), theirs.box(id), ours.box(id)),
                                   QStringLiteral("sa case dans la barre de thèmes (affiché ou masqué)"));
            } else if (inTheirs) {
                // Removed here: kept when the other workstation changed it meanwhile, unless told.
                const bool changed = inBase && !theirs.sameLayer(base, id);
                if (changed && conflicts)
                    *conflicts << QStringLiteral("le thème %1 : retiré de la carte sur ce poste, modifié par l'autre poste").arg(name);
                c.kept = !inBase || (changed && !keepOurs);
            } else if (inOurs) {
                const bool changed = inBase && !ours.sameLayer(base, id);
                if (changed && conflicts)
                    *conflicts << QStringLiteral("le thème %1 : retiré de la carte par l'autre poste, modifié sur ce poste").arg(name);
                c.kept = !inBase || (changed && keepOurs);
                c.styleOurs = c.boxOurs = true;
            }
            if (c.kept) out.insert(id, c);
        }
        return out;
    }

    // The theme bar's order of the kept themes: the order one side changed, the other side's
    // additions placed under the theme they followed there.
    QStringList order(const QSet<QString>& kept, bool keepOurs, QStringList* conflicts, bool* fromOurs = nullptr) const
    {
        const auto moved = [&](const Side& side) {
            const QSet<QString> shared = idsOf(base) & idsOf(side) & kept;
            return restricted(side.order, shared) != restricted(base.order, shared);
        };
        bool oursFirst = false;
        if (moved(ours)) {
            oursFirst = true;
            if (moved(theirs)) {
                const QSet<QString> shared = idsOf(theirs) & idsOf(ours) & kept;
                if (restricted(theirs.order, shared) != restricted(ours.order, shared)) {
                    if (conflicts) *conflicts << QStringLiteral("l'ordre des thèmes dans la barre de thèmes");
                    oursFirst = keepOurs;
                }
            }
        }
        if (fromOurs) *fromOurs = oursFirst;
        const QStringList& primary = oursFirst ? ours.order : theirs.order;
        const QStringList& secondary = oursFirst ? theirs.order : ours.order;
        QStringList out = restricted(primary, kept);
        for (int i = 0; i < secondary.size(); ++i) {
            const QString& id = secondary.at(i);
            if (!kept.contains(id) || out.contains(id)) continue;
            int at = 0;
            for (int j = i - 1; j >= 0; --j)
                if (out.contains(secondary.at(j))) {
                    at = out.indexOf(secondary.at(j)) + 1;
                    break;
                }
            out.insert(at, id);
        }
        return out;
    }

    // The groups whose settings come from this workstation (paths), conflicts listed when wanted.
    QSet<QString> groupsOurs(bool keepOurs, QStringList* conflicts) const
    {
        QSet<QString> out;
        for (auto it = theirs.groups.cbegin(); it != theirs.groups.cend(); ++it) {
            if (!ours.groups.contains(it.key())) continue;
            const Take take = decide(base.group(it.key()), it.value(), ours.group(it.key()));
            if (take == Take::Conflict && conflicts)
                *conflicts << QStringLiteral("le groupe %1 : sa case dans la barre de thèmes (affiché ou masqué)")
                                  .arg(QString(it.key()).replace(QLatin1Char('/'), QStringLiteral(" / ")));
            if (take == Take::Ours || (take == Take::Conflict && keepOurs)) out.insert(it.key());
        }
        return out;
    }

    QStringList sectionKeys() const
    {
        QStringList keys = theirs.sectionKeys;
        for (const QString& key : ours.sectionKeys)
            if (!keys.contains(key)) keys << key;
        return keys;
    }

    // Which sections come from this workstation.
    QSet<QString> sectionsOurs(bool keepOurs, QStringList* conflicts) const
    {
        QSet<QString> out;
        for (const QString& key : sectionKeys()) {
            const Take take = decide(base.section(key), theirs.section(key), ours.section(key));
            // The view is where this workstation's user left it.
            const bool view = key.startsWith(View);
            if (take == Take::Conflict && !view && conflicts) *conflicts << sectionLabel(key);
            if (take == Take::Ours || (take == Take::Conflict && (keepOurs || view))) out.insert(key);
        }
        return out;
    }
};

ProjectMerge::ProjectMerge(const QByteArray& base, const QByteArray& theirs, const QByteArray& ours) : d(new Impl)
{
    d->base = read(base);
    d->theirs = read(theirs);
    d->ours = read(ours);
    // A base that cannot be read says nothing: every theme counts as added on both sides.
    if (!d->base.ok) d->base = Side();
    for (Side* side : {&d->base, &d->theirs, &d->ours}) readGroups(*side);
    d->sameAdditions();
}

ProjectMerge::~ProjectMerge() = default;

bool ProjectMerge::readable() const
{
    return d->theirs.ok && !d->theirs.empty && d->ours.ok && !d->ours.empty;
}

bool ProjectMerge::oursUnchanged() const
{
    if (idsOf(d->ours) != idsOf(d->base) || d->ours.order != d->base.order) return false;
    for (const QString& id : idsOf(d->ours))
        if (!d->ours.sameLayer(d->base, id)) return false;
    if (d->ours.groups != d->base.groups) return false;
    QStringList keys = d->ours.sectionKeys;
    for (const QString& key : d->base.sectionKeys)
        if (!keys.contains(key)) keys << key;
    for (const QString& key : keys)
        if (!key.startsWith(View) && d->ours.section(key) != d->base.section(key)) return false;
    return true;
}

QStringList ProjectMerge::conflicts() const
{
    if (!readable()) return {};
    QStringList out;
    const auto kept = d->themes(false, &out);
    QSet<QString> ids;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) ids.insert(it.key());
    d->order(ids, false, &out);
    d->groupsOurs(false, &out);
    d->sectionsOurs(false, &out);
    return out;
}

void ProjectMerge::placeBoxes(QDomElement& top, const QStringList& order,
                              const std::function<QDomElement(const QString&)>& box, bool orderOurs) const
{
    // Each theme goes to its group in the side whose order is kept (in the other side's when that
    // one lacks it; at the top when the group is gone), in the merged order, in the places the
    // themes held among the group's subgroups.
    const auto sideBox = [&](const QString& id) {
        const Side& first = orderOurs ? d->ours : d->theirs;
        const Side& second = orderOurs ? d->theirs : d->ours;
        const QDomElement e = first.layers.value(id).legend;
        return e.isNull() ? second.layers.value(id).legend : e;
    };
    QHash<QString, QStringList> members;  // group path → ids, top first
    for (const QString& id : order) {
        QStringList path = groupPath(sideBox(id));
        if (groupAt(top, path).isNull()) path.clear();
        members[path.join(QLatin1Char('/'))] << id;
    }
    QList<QDomElement> groups{top};
    const QDomNodeList nested = top.elementsByTagName(GroupTag);
    for (int i = 0; i < nested.count(); ++i) groups << nested.at(i).toElement();
    for (QDomElement& group : groups) {
        const QString key = ownPath(group).join(QLatin1Char('/'));
        // A second group of the same name and place gets nothing: its themes went to the first.
        const bool first = groupAt(top, ownPath(group)) == group;
        const QStringList ids = first ? members.value(key) : QStringList();
        QList<QDomElement> slots;
        for (QDomElement b = group.firstChildElement(BoxTag); !b.isNull(); b = b.nextSiblingElement(BoxTag)) slots << b;
        QDomNode previous;
        int placed = 0;
        for (const QString& id : ids) {
            const QDomElement e = box(id);
            if (e.isNull()) continue;
            if (placed < slots.size()) {
                group.replaceChild(e, slots.at(placed));
            } else if (!previous.isNull()) {
                group.insertAfter(e, previous);
            } else {
                QDomElement next = group.firstChildElement(GroupTag);
                if (next.isNull()) next = group.firstChildElement(QStringLiteral("custom-order"));
                if (next.isNull()) group.appendChild(e);
                else group.insertBefore(e, next);
            }
            previous = e;
            ++placed;
        }
        for (int i = placed; i < slots.size(); ++i) group.removeChild(slots.at(i));
    }
}

QByteArray ProjectMerge::merged(bool keepOurs) const
{
    if (!readable()) return {};
    // Built on a copy of the other workstation's file, so that whatever it holds that is not
    // compared here stays as it saved it.
    QDomDocument doc = d->theirs.doc.cloneNode(true).toDocument();
    QDomElement root = doc.documentElement();
    const Side& theirs = d->theirs;
    const Side& ours = d->ours;

    const QSet<QString> fromOurs = d->sectionsOurs(keepOurs, nullptr);
    QHash<QString, QDomElement> present;  // the copy's sections, by key
    {
        int i = 0;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (!LayerSections.contains(e.tagName())) present.insert(theirs.sectionKeys.value(i++), e);
    }
    for (const QString& key : fromOurs) {
        QDomElement mine = ours.sections.value(key);
        QDomElement now = present.value(key);
        if (mine.isNull()) {
            if (!now.isNull()) root.removeChild(now);
        } else if (now.isNull()) {
            root.appendChild(doc.importNode(mine, true));
        } else {
            root.replaceChild(doc.importNode(mine, true), now);
        }
    }

    const auto choices = d->themes(keepOurs, nullptr);
    QSet<QString> kept;
    for (auto it = choices.cbegin(); it != choices.cend(); ++it) kept.insert(it.key());
    bool orderOurs = false;
    const QStringList order = d->order(kept, keepOurs, nullptr, &orderOurs);
    QStringList all = order;
    for (const QString& id : theirs.order + ours.order + kept.values())
        if (kept.contains(id) && !all.contains(id)) all << id;

    const auto element = [&](const QString& id, bool fromOursSide, bool legend) {
        const Layer& layer = fromOursSide || !theirs.layers.contains(id) ? ours.layers[id] : theirs.layers[id];
        const QDomElement e = legend ? layer.legend : layer.definition;
        return e.isNull() ? QDomElement() : doc.importNode(e, true).toElement();
    };

    QDomElement definitions = root.firstChildElement(QStringLiteral("projectlayers"));
    if (definitions.isNull()) definitions = root.appendChild(doc.createElement(QStringLiteral("projectlayers"))).toElement();
    removeChildren(definitions);
    for (const QString& id : all) definitions.appendChild(element(id, choices[id].styleOurs, false));

    QDomElement group = root.firstChildElement(GroupTag);
    if (group.isNull()) group = root.insertBefore(doc.createElement(GroupTag), definitions).toElement();
    placeBoxes(group, order, [&](const QString& id) { return element(id, choices[id].boxOurs, true); }, orderOurs);
    // A group ticked or unticked on this workstation only keeps its tick, as a theme's box does.
    const QSet<QString> groupsOurs = d->groupsOurs(keepOurs, nullptr);
    QHash<QString, QDomElement> oursGroups;
    for (const QDomElement& g : nestedGroups(ours.doc.documentElement().firstChildElement(GroupTag)))
        oursGroups.insert(ownPath(g).join(QLatin1Char('/')), g);
    for (QDomElement& g : nestedGroups(group)) {
        const QString path = ownPath(g).join(QLatin1Char('/'));
        if (!groupsOurs.contains(path)) continue;
        const QDomElement mine = oursGroups.value(path);
        const QDomNamedNodeMap now = g.attributes();
        QStringList names;
        for (int i = 0; i < now.count(); ++i) names << now.item(i).toAttr().name();
        for (const QString& name : names)
            if (!ignored(name) && !mine.hasAttribute(name)) g.removeAttribute(name);
        const QDomNamedNodeMap settings = mine.attributes();
        for (int i = 0; i < settings.count(); ++i) {
            const QDomAttr attribute = settings.item(i).toAttr();
            if (!ignored(attribute.name())) g.setAttribute(attribute.name(), attribute.value());
        }
    }
    QDomElement custom = group.firstChildElement(QStringLiteral("custom-order"));
    if (!custom.isNull()) {
        removeChildren(custom);
        for (const QString& id : order) {
            QDomElement item = doc.createElement(QStringLiteral("item"));
            item.appendChild(doc.createTextNode(id));
            custom.appendChild(item);
        }
    }
    QDomElement layerOrder = root.firstChildElement(QStringLiteral("layerorder"));
    if (!layerOrder.isNull()) {
        removeChildren(layerOrder);
        for (const QString& id : order) {
            QDomElement item = doc.createElement(QStringLiteral("layer"));
            item.setAttribute(QStringLiteral("id"), id);
            layerOrder.appendChild(item);
        }
    }
    return doc.toByteArray(2);
}
