/*
 * Links the polygon picked on the map to the record chosen in the tree, or unlinks it when it is
 * already linked, by writing or clearing the key field named in Global_v::Champ_cle_courant. The
 * selection comes from MapToolState (Select_lyr, Activeshp) and the key from the Global_v globals.
 * run chooses the path: dissociate, works for works lines, or writeWithRecord with an optional
 * posting built by prescription or postStandArea. The polygon is written first and is restored if
 * that posting is refused. Every posting goes through postInto, which cancels only an edit it
 * opened itself.
 */
#include "map/MapAssociation.h"

#include <QRandomGenerator>
#include <QSqlQuery>

#include <qgsmapcanvas.h>
#include <qgsvectorlayer.h>

#include "map/LayerReplace.h"
#include "map/MapLink.h"
#include "map/MapToolState.h"
#include "map/MapWorkspace.h"
#include "platform/Dataset.h"
#include "platform/DatasetSql.h"
#include "platform/DatasetValue.h"
#include "platform/RecordEdit.h"
#include "platform/Questions.h"
#include "shell/DatasetCatalogue.h"
#include "shell/Global_v.h"

namespace {

// The works key field: run hands polygons keyed on it to works, and they need no key chosen in the
// tree.
const QString WorksField = QStringLiteral("ID_TRAVAUX");

QString trimmed(Dataset* ds, const char* field) { return ds->field(QLatin1String(field)).asString().trimmed(); }

// The prescription is posted without the provincial validation; the flag comes back whatever
// happens, or every later prescription would be saved unvalidated.
class ValidationPaused {
public:
    // The flag is saved and cleared on construction and restored by the destructor, so it comes
    // back even when the posting throws.
    ValidationPaused() : saved_(Global_v::Valid_sigga_actif) { Global_v::Valid_sigga_actif = false; }
    ~ValidationPaused() { Global_v::Valid_sigga_actif = saved_; }
private:
    bool saved_;
};

// A refusal of a save the association opened itself: its edit is gone with it, so the sheet shows
// what is stored and nothing is there to save again.
DatasetError withoutOpenEdit(const DatasetError& refusal)
{
    QString text = refusal.text;
    // Only a refusal whose text contains this phrase is rewritten: the text up to the phrase is
    // kept and a new ending replaces the rest. Any other refusal is returned as it was.
    const int cut = text.indexOf(QStringLiteral(" Elles sont maintenant affichées"));
    if (cut < 0) return refusal;
    text = text.left(cut) + QStringLiteral(" Elles sont maintenant affichées ; rien n'a été associé : associez de nouveau "
                                           "pour y écrire les valeurs du polygone.");
    return DatasetError(text);
}

// Posts what set writes into the record. Refused, a record this posting put in edit goes back as it
// was; one the user was editing keeps what was typed.
bool postInto(Dataset* record, const std::function<void()>& set)
{
    // Read before edit() so that dropOwnEdit cancels only an edit this call opened, never one the
    // user already had open.
    const bool wasEditing = record->isEditing();
    const auto dropOwnEdit = [&] {
        if (!wasEditing && record->isEditing()) record->cancel();
    };
    try {
        if (!record->edit()) return false;
        set();
        if (record->post()) return true;
    } catch (const DatasetError& e) {
        dropOwnEdit();
        // The user's own edit is still open, so the refusal goes out unchanged. An edit this call
        // opened is gone, so the text is rewritten by withoutOpenEdit.
        if (wasEditing) throw;
        throw withoutOpenEdit(e);
    } catch (...) {
        dropOwnEdit();
        throw;
    }
    // post() answered false without throwing: the edit is dropped in the same way and the caller
    // sees false.
    dropOwnEdit();
    return false;
}

} // namespace

MapAssociation::MapAssociation(MapWorkspace& workspace, MapToolState& state, DatasetCatalogue& data)
    : workspace_(workspace), state_(state), data_(data)
{
}

QString MapAssociation::zoneText(const QString& affectation)
{
    // Affectation codes of the site layer; an unknown or blank code gives an empty string, which
    // prescription leaves unwritten.
    static const QHash<QString, QString> zones{
        {"1", QStringLiteral("Zone de conservation")},
        {"2", QStringLiteral("Zone de protection")},
        {"3", QStringLiteral("Zone d'aménagement spécifique")},
        {"4", QStringLiteral("Zone d'aménagement forestier en harmonie avec les autres ressources")},
        {"0", QStringLiteral("Publique")},
        {"9", QStringLiteral("Agricole")},
    };
    return zones.value(affectation.trimmed());
}

bool MapAssociation::writeShape(const QList<QPair<QString, QString>>& values)
{
    QgsVectorLayer* layer = state_.Select_lyr;
    // Without a selected layer and shape nothing is written; a write error from MapLink is shown,
    // and success flashes the polygon red once.
    if (!layer || !state_.Activeshp) return false;
    QString error;
    if (!MapLink::writeFields(layer, state_.Activeshp->id, values, &error)) {
        Messages::show(error);
        return false;
    }
    workspace_.canvas()->flashFeatureIds(layer, QgsFeatureIds{state_.Activeshp->id}, QColor(255, 0, 0, 255), QColor(255, 0, 0, 0), 1);
    return true;
}

bool MapAssociation::dissociate()
{
    // An empty key field means the polygon's link is unknown, so nothing can be cleared.
    if (Global_v::Champ_cle_courant.isEmpty()) {
        Messages::show(QStringLiteral("Le polygone n'est lié à aucun enregistrement connu : rien n'a été dissocié."));
        return false;
    }
    // An empty value clears the key in the polygon.
    QList<QPair<QString, QString>> values{{Global_v::Champ_cle_courant, QString()}};
    // An unlinked lot polygon keeps none of the lot's keys.
    if (Global_v::Champ_cle_courant == QLatin1String("ID_PROP")) values << MapLink::lotKeys(state_.Select_lyr, data_.wwInf_prop->database(), QString());
    if (!writeShape(values)) return false;
    // The polygon is free: the next association links it.
    Global_v::Item_associe = false;
    return true;
}

bool MapAssociation::run()
{
    // The polygon first: a vertex edit or a dissociation written since the pick leaves none chosen.
    if (Global_v::Item_associe && (!state_.Activeshp || !state_.Select_lyr)) {
        Messages::show(QStringLiteral("Vous devez d'abord sélectionner le polygone à associer : rien n'a été associé."));
        return false;
    }
    if (Global_v::Item_associe) {
        if (!Questions::yes(Questions::Id::Dissociate)) return false;
        return dissociate();
    }
    QgsVectorLayer* layer = state_.Select_lyr;
    const QString field = Global_v::Champ_cle_courant;
    // A works polygon takes its key from the report's lines; the others the record chosen in the
    // tree (a folder is none).
    if (field.isEmpty() || (field != WorksField && Global_v::Cle_courante.trimmed().isEmpty())) {
        Messages::show(QStringLiteral("Vous devez d'abord choisir dans l'arbre l'enregistrement à associer : rien n'a "
                                      "été associé."));
        return false;
    }
    if (!state_.Activeshp || !layer) {
        Messages::show(QStringLiteral("Vous devez d'abord sélectionner le polygone à associer : rien n'a été associé."));
        return false;
    }
    // The polygon's current key is read before anything is written; only works uses it.
    const QString shapeKey = MapLink::fieldText(layer, state_.Activeshp->id, field).trimmed();
    QList<QPair<QString, QString>> values{{field, Global_v::Cle_courante}};
    std::function<bool()> post;
    try {
        // With the report open, works lines take the works path and return directly. Otherwise the
        // works field is written like any other key.
        if (field == WorksField && data_.Inf_rap->active()) return works(layer, shapeKey);
        if (field == QLatin1String("ID_PROP")) values << MapLink::lotKeys(layer, data_.wwInf_prop->database(), Global_v::Cle_courante);
        if (field == QLatin1String("ID_PRESC")) {
            // prescription may answer an empty function; writeWithRecord treats that as nothing to
            // post.
            post = prescription();
        } else if (field == QLatin1String("ID_PEUP") && standShown()) {
            // The stand number goes into the polygon only when the sheet shows the stand being
            // linked, and then the stand's area is posted too.
            values.append({QStringLiteral("No_peup"), data_.Inf_peup->field(QStringLiteral("NO_PEUP")).asString()});
            post = [this] { return postStandArea(); };
        }
    } catch (const DatasetError& e) {
        Messages::show(e.text);
        return false;
    }
    return writeWithRecord(layer, values, post);
}

bool MapAssociation::writeWithRecord(QgsVectorLayer* layer, const QList<QPair<QString, QString>>& values,
                                     const std::function<bool()>& post)
{
    // Only the fields about to be written are saved, so the undo restores just those.
    const qint64 id = state_.Activeshp->id;
    const QgsAttributeMap before = MapLink::valuesOf(layer, id, values);
    if (!writeShape(values)) return false;
    QString refusal;
    try {
        // No posting, or a posting that succeeds, keeps the polygon as written.
        if (!post || post()) return true;
    } catch (const DatasetError& e) {
        refusal = e.text;
    }
    // A record that cannot be posted takes the key back out of the polygon.
    LayerEdit undo;
    undo.values.insert(id, before);
    QString error;
    // If the undo fails too, the polygon keeps the key; the message says so and is added after any
    // refusal.
    if (!LayerReplace::apply(layer, undo, &error))
        refusal += QStringLiteral("%1La fiche n'a pas été enregistrée, mais le polygone garde la clé %2 : %3")
                       .arg(refusal.isEmpty() ? QString() : QStringLiteral("\n"), Global_v::Cle_courante, error);
    // A posting that answered false without throwing restores the polygon without a message.
    if (!refusal.isEmpty()) Messages::show(refusal);
    return false;
}

std::function<bool()> MapAssociation::prescription()
{
    Dataset* pres = data_.Inf_pres;
    // The posting applies only when the sheet shows the prescription whose NO_PRESC equals the
    // chosen key.
    if (!pres->active() || pres->isEmpty() || pres->field(QStringLiteral("NO_PRESC")).asString() != Global_v::Cle_courante)
        return {};
    QgsVectorLayer* site = workspace_.vectorLayer(Global_v::Layer_ppmv);
    if (!site) return {};
    // The site is the PPMV polygon nearest the shape's centroid within siteTolerance; with none
    // found, only the polygon gets the key.
    const auto found = MapLink::nearest(site, state_.Activeshp->geometry.centroid().asPoint(), siteTolerance);
    if (!found) return {};
    const qint64 siteId = found->id;
    // Captured by value because the posting runs later, after writeWithRecord has written the
    // polygon.
    return [pres, site, siteId] {
        ValidationPaused paused;
        return postInto(pres, [&] {
            const auto copy = [&](const char* from, const char* to) {
                // Only empty fields are filled, so values already on the sheet are kept.
                if (pres->field(QLatin1String(to)).asString().trimmed().isEmpty())
                    pres->field(QLatin1String(to)).setValue(MapLink::fieldText(site, siteId, QLatin1String(from)));
            };
            copy("Classe_de", "PENTE_C");
            copy("Depot_suf", "DEPOT_C");
            copy("Cls_draina", "DRAIN_C");
            copy("Type_ecolo", "TYPE_ECOL");
            if (pres->field(QStringLiteral("ZONES_AFF")).asString().trimmed().isEmpty()) {
                const QString zone = zoneText(MapLink::fieldText(site, siteId, QStringLiteral("Affecatio")));
                if (!zone.isEmpty()) pres->field(QStringLiteral("ZONES_AFF")).setValue(zone);
            }
        });
    };
}

bool MapAssociation::standShown() const
{
    Dataset* stands = data_.Inf_peup;
    return stands->active() && !stands->isEmpty()
           && stands->field(QStringLiteral("ID_PEUP")).asString() == Global_v::Cle_courante;
}

bool MapAssociation::postStandArea()
{
    Dataset* stand = data_.Inf_peup;
    const double hectares = MapLink::roundedHectares(state_.Activeshp->geometry.area());
    // A save writes only what differs from what the sheet read: an area another workstation saved
    // since would stay under the polygon's key when it equals the one read, or be overwritten
    // unseen when not. The association writes the polygon's area over what the sheet read, or not
    // at all.
    const QVariant read = stand->oldValue(QStringLiteral("SUPERF"));
    const QString id = stand->field(QStringLiteral("ID_PEUP")).asString();
    QSqlQuery query(stand->database());
    {
        RecordEdit::Within within(stand);
        // The stored area is read straight from the table, not from the sheet's buffer, to catch a
        // save from another workstation.
        DatasetSql::runPositional(query, QStringLiteral("SELECT SUPERF FROM Inf_peup WHERE ID_PEUP = ?"), {id});
    }
    // A stand deleted meanwhile is the save's to tell. An area, however the engine gives it.
    const auto differs = [](const QVariant& a, const QVariant& b) {
        const bool an = DatasetValue::isNull(a), bn = DatasetValue::isNull(b);
        // Nulls differ only from non-nulls, and numbers are compared as doubles: a stored "2.5"
        // and a read 2.5 are equal.
        return an != bn || (!an && a.toDouble() != b.toDouble());
    };
    // With no row (the stand was deleted), the check is skipped and the save itself reports it.
    if (query.next() && differs(query.value(0), read)) {
        const QVariant stored = DatasetValue::isNull(query.value(0)) ? QVariant() : QVariant(query.value(0).toDouble());
        const bool editing = stand->isEditing();
        // The sheet is reloaded only when the user has no edit open, so typed changes are not
        // lost.
        if (!editing) stand->refresh();
        throw DatasetError(
            QStringLiteral("La superficie du peuplement %1 a été modifiée par un autre poste depuis que ce poste l'a lue : "
                           "%2 (lue : %3). Rien n'a été associé, pour ne pas effacer la modification de l'autre poste. "
                           "%4 pour y écrire la superficie du polygone (%5 ha).")
                .arg(id, RecordEdit::shown(stored), RecordEdit::shown(read),
                     editing ? QStringLiteral("Votre modification de la fiche reste ouverte : enregistrez-la ou annulez-la, "
                                              "puis associez de nouveau")
                             : QStringLiteral("La fiche affiche maintenant ce qui est enregistré : associez de nouveau"),
                     DatasetValue::text(hectares)));
    }
    return postInto(stand, [&] { stand->field(QStringLiteral("SUPERF")).setValue(hectares); });
}

QString MapAssociation::freshWorksKey(QgsVectorLayer* layer)
{
    const QSqlDatabase db = data_.Banque_f->database();
    // At most 1000 draws. A key is taken only when it is absent from ID_ARC in Banque_f and
    // Banque_h and from the layer's works field; otherwise a DatasetError reaches run, which shows
    // it.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // drawKey, when set, replaces the random draw, which gives 0 to 999999999.
        const QString key = drawKey ? drawKey() : QString::number(QRandomGenerator::global()->bounded(1000000000));
        const QVariantMap k{{"k", key}};
        if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Banque_f WHERE ID_ARC = :k"), k).toInt() > 0) continue;
        if (queryValue(db, QStringLiteral("SELECT COUNT(*) FROM Banque_h WHERE ID_ARC = :k"), k).toInt() > 0) continue;
        if (!MapLink::matching(layer, WorksField, key).isEmpty()) continue;
        return key;
    }
    throw DatasetError(QStringLiteral("Aucune clé de travaux libre n'a pu être tirée."));
}

bool MapAssociation::works(QgsVectorLayer* layer, const QString& shapeKey)
{
    Dataset* lines = data_.Banque_f;
    const int count = lines->active() ? lines->recordCount() : 0;
    // With no works lines, nothing is written and the polygon stays unlinked.
    if (count == 0) return false;
    enum class Mode { Single, All, Current } mode = Mode::Single;
    // With several lines the user chooses all of them or only the current one; a single line needs
    // no question.
    if (count > 1)
        mode = Questions::yes(Questions::Id::AllLinesOnePolygon) ? Mode::All : Mode::Current;

    // A key already in the polygon is reused; otherwise a free key is drawn before any line
    // changes.
    QString key = shapeKey.isEmpty() ? freshWorksKey(layer) : shapeKey;
    const double hectares = MapLink::roundedHectares(state_.Activeshp->geometry.area());
    const auto press = [&](NavigatorButton button) {
        // A navigator hook that answers false stops everything silently; the catch below cancels
        // and reloads the lines.
        if (navigator && !navigator(button)) throw SilentAbort{};
    };
    const auto giveKey = [&](bool withArea) {
        if (!lines->edit()) throw SilentAbort{};
        lines->field(QStringLiteral("ID_ARC")).setValue(key);
        // The area is written only when the path passes true (the single-line case), for a line in
        // state "PE" whose SUPERFICIE is 0.
        if (withArea && trimmed(lines, "ETAT") == QLatin1String("PE") && lines->field(QStringLiteral("SUPERFICIE")).asFloat() == 0)
            lines->field(QStringLiteral("SUPERFICIE")).setValue(hectares);
        if (!lines->post()) throw SilentAbort{};
    };

    bool writeKey = false, warn = false;
    try {
        inTransaction(lines->database(), [&] {
            if (mode == Mode::Single) {
                lines->first();
                const QString arc = trimmed(lines, "ID_ARC");
                if (!arc.isEmpty()) {
                    key = arc;
                } else {
                    press(NavigatorButton::Edit);
                    giveKey(true);
                    press(NavigatorButton::Post);
                }
                // For example, polygon key "12" and line key "34": the key becomes "34", the
                // polygon is not written, and the user is warned. With an empty line, the line
                // takes "12" and no warning is shown.
                writeKey = shapeKey.isEmpty();
                warn = !writeKey && !arc.isEmpty();
            } else if (mode == Mode::All) {
                press(NavigatorButton::Edit);
                bool lastHadKey = false;
                for (lines->first(); !lines->eof(); lines->next()) {
                    const QString arc = trimmed(lines, "ID_ARC");
                    // A keyed line makes its key the current one, so later keyless lines get the
                    // last key seen. For example, lines [empty, "7", empty] with fresh key "5"
                    // give 5, 7, 7, and the polygon gets 7.
                    lastHadKey = !arc.isEmpty();
                    if (lastHadKey)
                        key = arc;
                    else
                        giveKey(false);
                }
                writeKey = shapeKey.isEmpty();
                warn = !writeKey && lastHadKey;
            } else {
                // Only the line the dataset stands on is used, and any key already in the polygon
                // brings the warning.
                const QString arc = trimmed(lines, "ID_ARC");
                if (arc.isEmpty()) {
                    press(NavigatorButton::Edit);
                    giveKey(false);
                } else {
                    key = arc;
                }
                writeKey = shapeKey.isEmpty();
                warn = !writeKey;
            }
            // The polygon and the lines change together: a layer that cannot be saved leaves
            // the lines as they were.
            QString error;
            if (writeKey && !MapLink::writeFields(layer, state_.Activeshp->id, {{WorksField, key}}, &error))
                throw DatasetError(error + QStringLiteral("\nLes lignes de travaux gardent leur clé."));
            // In the all-lines case, Post is pressed only after the polygon has been written.
            if (mode == Mode::All) press(NavigatorButton::Post);
        });
    } catch (const SilentAbort&) {
        // The lines are reloaded after the cancel so that they show what is stored.
        if (lines->isEditing()) lines->cancel();
        lines->refresh();
        return false;
    } catch (const DatasetError& e) {
        if (lines->isEditing()) lines->cancel();
        lines->refresh();
        Messages::show(withoutOpenEdit(e).text);
        return false;
    }
    if (writeKey)
        workspace_.canvas()->flashFeatureIds(layer, QgsFeatureIds{state_.Activeshp->id}, QColor(255, 0, 0, 255), QColor(255, 0, 0, 0), 1);
    if (warn) Messages::show(QStringLiteral("Vous devez vider votre champ ID_TRAVAUX !!!"));
    // True only when the polygon was written, not when only the lines changed.
    return writeKey;
}
