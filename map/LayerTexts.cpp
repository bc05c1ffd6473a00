/*
 * Keeps a rewritten shapefile's texts true to its table's code page. The code page is the declared
 * one, else the one the table's texts fit, and the layer is switched to it before it is read.
 * Before a rewrite, unwritableText refuses an edited text the code page cannot hold. A Keeper set
 * up with prepare lifts the stored texts that do not fit the code page, blanks them through carry
 * while rows are written, and puts their stored bytes back with putBack. widened refuses a rewrite
 * that made a field wider.
 */
#include "map/LayerTexts.h"

#include <QFileInfo>
#include <QDir>
#include <QTextCodec>

#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>

#include "map/LayerReplace.h"
#include "platform/ShapefileCodePage.h"

namespace LayerTexts {

namespace {

QString tableOf(const QString& shp)
{
    const QFileInfo info(shp);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".dbf"));
}

QTextCodec* codecOf(const QString& name) { return name.isEmpty() ? nullptr : QTextCodec::codecForName(name.toLatin1()); }

} // namespace

QByteArray codePageOf(const QString& shp)
{
    const QByteArray declared = ShapefileCodePage::declared(shp);
    return declared.isEmpty() ? DbfTextFit::fittingCodePage(tableOf(shp)) : declared;
}

QString readInItsCodePage(QgsVectorLayer* layer, const QString& shp)
{
    QgsVectorDataProvider* provider = layer ? layer->dataProvider() : nullptr;
    if (!provider) return {};
    const QByteArray page = codePageOf(shp);
    // Codecs are compared rather than names, so a name that is only an alias of the current
    // encoding does not switch the provider.
    if (!page.isEmpty() && codecOf(QString::fromLatin1(page)) != codecOf(provider->encoding()))
        layer->setProviderEncoding(QString::fromLatin1(page));
    // The provider's encoding after any switch: its old one when no code page was found.
    return provider->encoding();
}

QString unwritableText(const QgsVectorLayer* layer, const LayerEdit& edit, QTextCodec* codec)
{
    if (!codec) return {};
    QString refusal;
    const auto check = [&](int field, const QVariant& value) {
        // Only the first failing text is reported; non-string values are never checked.
        if (!refusal.isEmpty() || value.type() != QVariant::String) return;
        const QString text = value.toString();
        if (!text.contains(QChar::ReplacementCharacter) && codec->canEncode(text)) return;
        refusal = QStringLiteral("Le thème %1 n'a pas été modifié : le texte « %2 » du champ %3 ne peut pas être écrit tel "
                                 "quel dans sa table, en %4 (un caractère que ce code page n'a pas, ou un caractère "
                                 "illisible repris de la table). Corrigez ce texte puis refaites votre modification.")
                      .arg(layer->name(), text, layer->fields().at(field).name(), QString::fromLatin1(codec->name()));
    };
    // Changes to deleted shapes and to field indexes outside the layer are not written, so they
    // are not checked.
    for (auto it = edit.values.cbegin(); it != edit.values.cend(); ++it)
        if (!edit.deleted.contains(it.key()))
            for (auto v = it.value().cbegin(); v != it.value().cend(); ++v)
                if (v.key() >= 0 && v.key() < layer->fields().count()) check(v.key(), v.value());
    for (const QgsFeature& added : edit.added)
        for (int i = 0; i < added.attributes().size() && i < layer->fields().count(); ++i) check(i, added.attribute(i));
    return refusal;
}

bool Keeper::prepare(const QgsVectorLayer* layer, const QString& shp, QTextCodec* codec, const LayerEdit& edit, QString* error)
{
    kept_.clear();
    cells_.clear();
    QVector<DbfTextFit::Unfit> unfit;
    if (!DbfTextFit::unfitTexts(tableOf(shp), codec, &unfit, error)) return false;
    for (const DbfTextFit::Unfit& u : unfit) {
        const int field = layer->fields().lookupField(u.field);
        // A cell is kept only when it will be written: its field is in the layer, its shape stays,
        // and the edit gives that field no new value.
        if (field < 0 || edit.deleted.contains(u.record)) continue;
        const auto changed = edit.values.constFind(u.record);
        if (changed != edit.values.cend() && changed->contains(field)) continue;
        // Keyed by the table's record, which carry looks up as the feature id.
        kept_[u.record].append({field, u});
    }
    return true;
}

void Keeper::carry(QgsFeature& feature, int row)
{
    const auto kept = kept_.constFind(feature.id());
    if (kept == kept_.cend()) return;
    for (const Kept& k : *kept) {
        // The writer gets an empty text, and the stored bytes are queued for the new row, which
        // counts only the shapes written: with feature 1 deleted, feature 3 is queued for row 2.
        feature.setAttribute(k.layerField, QString(""));
        cells_.append({row, k.stored.field, k.stored.stored});
    }
}

// Writes the queued cells into the staged table, so it runs after every row was carried and the
// writer closed.
bool Keeper::putBack(const QString& dbf, QString* error) const { return DbfTextFit::putBack(dbf, cells_, error); }

QString widened(const QString& layerName, const QString& before, const QString& after)
{
    QStringList fields;
    QString error;
    if (!DbfTextFit::widenedFields(before, after, &fields, &error))
        return QStringLiteral("Le thème %1 n'a pas été modifié : %2").arg(layerName, error);
    // No field grew, so the rewrite may go on.
    if (fields.isEmpty()) return {};
    return QStringLiteral("Le thème %1 n'a pas été modifié : la réécriture aurait élargi sa table (%2), un texte "
                          "dépassant la largeur de son champ. Raccourcissez-le puis refaites votre modification.")
        .arg(layerName, fields.join(QStringLiteral(", ")));
}

} // namespace LayerTexts
