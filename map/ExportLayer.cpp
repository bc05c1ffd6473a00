#include "map/ExportLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

#include <cpl_vsi.h>

#include <qgscoordinatereferencesystem.h>
#include <qgscoordinatetransformcontext.h>
#include <qgsattributes.h>
#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsfields.h>
#include <qgsvectorfilewriter.h>
#include <qgsvectorlayer.h>
#include <qgswkbtypes.h>

#include "map/StagedShapefile.h"
#include "platform/ErrorText.h"

namespace {

QgsFields toFields(const QVector<ExportFieldSets::Field>& set)
{
    QgsFields fields;
    for (const ExportFieldSets::Field& f : set) {
        switch (f.kind) {
        case ExportFieldSets::Kind::Character:
            fields.append(QgsField(f.name, QVariant::String, QStringLiteral("String"), f.width));
            break;
        case ExportFieldSets::Kind::Float:
            // The writer counts the decimal point on top of the length it is given.
            fields.append(QgsField(f.name, QVariant::Double, QStringLiteral("Real"),
                                   f.decimals > 0 ? f.width - 1 : f.width, f.decimals));
            break;
        case ExportFieldSets::Kind::Date:
            fields.append(QgsField(f.name, QVariant::Date, QStringLiteral("Date")));
            break;
        }
    }
    return fields;
}

// How a number goes into its dBASE field (width counts the sign and the decimal point): with the
// field's decimals when that fits; else with fewer, when only zeros are dropped ("26325" in a
// field of 6 with 3 decimals), written over the driver's text afterwards; else not at all, since
// any text that fits would be another number.
enum class NumberFit { Driver, Patched, NotWritten };

NumberFit fitNumber(const ExportFieldSets::Field& f, double value, QString* text)
{
    if (!std::isfinite(value)) return NumberFit::NotWritten;
    QString t = QString::number(value, 'f', f.decimals);
    if (t.size() <= f.width) return NumberFit::Driver;
    while (t.size() > f.width && t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    if (t.size() > f.width) return NumberFit::NotWritten;
    *text = t;
    return NumberFit::Patched;
}

// Puts texts into the numeric cells of a dBASE table held in memory: (record, field) → text,
// right-aligned as dBASE writes numbers.
void patchNumbers(GByte* dbf, vsi_l_offset length, const QVector<std::tuple<int, int, QString>>& cells)
{
    if (cells.isEmpty() || length < 32) return;
    const int headerLength = dbf[8] | (dbf[9] << 8);
    const int recordLength = dbf[10] | (dbf[11] << 8);
    QVector<int> offsets, widths;
    int offset = 1;
    for (vsi_l_offset at = 32; at + 32 <= vsi_l_offset(headerLength) && dbf[at] != 0x0D; at += 32) {
        offsets << offset;
        widths << dbf[at + 16];
        offset += dbf[at + 16];
    }
    for (const auto& [record, field, text] : cells) {
        if (field >= offsets.size()) continue;
        const vsi_l_offset at = vsi_l_offset(headerLength) + vsi_l_offset(record) * recordLength + offsets[field];
        const int width = widths[field];
        if (at + width > length || text.size() > width) continue;
        const QByteArray bytes = text.toLatin1().rightJustified(width, ' ');
        memcpy(dbf + at, bytes.constData(), size_t(width));
    }
}

// The polygons' type in the file: multi when every source gives multi polygons (a shapefile read
// by the map library does), so that the writer has no polygon to convert; the file's shape type
// is the same either way.
QgsWkbTypes::Type polygonType(const QList<QgsVectorLayer*>& sources)
{
    for (QgsVectorLayer* source : sources)
        if (!QgsWkbTypes::isMultiType(source->wkbType())) return QgsWkbTypes::Polygon;
    return sources.isEmpty() ? QgsWkbTypes::Polygon : QgsWkbTypes::MultiPolygon;
}

// A shapefile written in the driver's memory file system, saved to disk part by part and gone
// with this object.
class InMemory {
public:
    explicit InMemory(const QString& shpName)
        : folder_(QStringLiteral("/vsimem/kaldo-export-%1").arg(QUuid::createUuid().toString(QUuid::Id128))),
          shp_(folder_ + QLatin1Char('/') + shpName)
    {
        VSIMkdir(folder_.toUtf8().constData(), 0755);
    }
    ~InMemory() { VSIRmdirRecursive(folder_.toUtf8().constData()); }
    const QString& shp() const { return shp_; }
    QString dbf() const { return shp_.left(shp_.size() - 4) + QStringLiteral(".dbf"); }

    // Every part the writer made, saved beside staged under the same names.
    bool saveTo(const QString& staged, QString* why) const
    {
        const QStringList from = StagedShapefile::parts(shp_);
        const QStringList to = StagedShapefile::parts(staged);
        for (int i = 0; i < from.size(); ++i) {
            vsi_l_offset length = 0;
            GByte* bytes = VSIGetMemFileBuffer(from.at(i).toUtf8().constData(), &length, FALSE);
            if (!bytes) continue; // a part this writer does not make
            QFile file(to.at(i));
            bool written = file.open(QIODevice::WriteOnly)
                           && file.write(reinterpret_cast<const char*>(bytes), qint64(length)) == qint64(length);
            file.close();
            if (!written || file.error() != QFileDevice::NoError) {
                *why = QStringLiteral("le fichier %1 n'a pas pu être écrit (%2)").arg(to.at(i), fileErrorText(file));
                return false;
            }
        }
        return true;
    }

private:
    QString folder_, shp_;
};

} // namespace

ExportLayer::ExportLayer(const QString& folder, const QString& id, const QVector<ExportFieldSets::Field>& fields,
                         int epsg)
    : folder_(folder), id_(id), fields_(fields), epsg_(epsg)
{
}

QString ExportLayer::fileName() const { return QStringLiteral("Export_%1.shp").arg(id_); }

QString ExportLayer::path() const { return QDir(folder_).filePath(fileName()); }

int ExportLayer::column(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).name == name) return i;
    for (int i = 0; i < fields_.size(); ++i) // as the map library finds a field by name
        if (fields_.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void ExportLayer::add(QgsVectorLayer* source, qint64 fid, const QVariantMap& values)
{
    QVector<QVariant> ordered(fields_.size());
    for (auto v = values.cbegin(); v != values.cend(); ++v) {
        const int i = column(v.key());
        if (i >= 0) ordered[i] = v.value();
    }
    pending_.append({source, fid, ordered});
}

void ExportLayer::addOrdered(QgsVectorLayer* source, qint64 fid, const QVector<QVariant>& values)
{
    pending_.append({source, fid, values});
}

QVector<QVariant> ExportLayer::ordered(const QStringList& names, std::initializer_list<QVariant> values)
{
    auto found = columns_.constFind(&names);
    if (found == columns_.constEnd()) {
        QVector<int> columns;
        for (const QString& name : names) columns << column(name);
        found = columns_.insert(&names, columns);
    }
    QVector<QVariant> result(fields_.size());
    const QVector<int>& columns = found.value();
    int k = 0;
    for (const QVariant& v : values) {
        if (k < columns.size() && columns.at(k) >= 0) result[columns.at(k)] = v;
        ++k;
    }
    return result;
}

bool ExportLayer::save(QString* error)
{
    // The polygons of every source, read in one request per source layer.
    QHash<QgsVectorLayer*, QHash<qint64, QgsGeometry>> geometries;
    QHash<QgsVectorLayer*, QgsFeatureIds> wanted;
    for (const Pending& p : pending_) wanted[p.source].insert(p.fid);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        QgsFeatureRequest request;
        request.setFilterFids(it.value());
        request.setNoAttributes();
        QgsFeatureIterator features = it.key()->getFeatures(request);
        QgsFeature feature;
        auto& byId = geometries[it.key()];
        while (features.nextFeature(feature)) byId.insert(feature.id(), feature.geometry());
    }

    const QgsFields fields = toFields(fields_);
    cut_.clear();
    notWritten_.clear();
    QVector<int> texts; // the character fields, whose texts are cut to their width
    QVector<int> numbers; // the number fields, whose values must fit as they are
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_.at(i).kind == ExportFieldSets::Kind::Character && fields_.at(i).width > 0) texts << i;
        if (fields_.at(i).kind == ExportFieldSets::Kind::Float) numbers << i;
    }
    QVector<std::tuple<int, int, QString>> patched; // (record, field, text) written over the driver's
    QgsFeatureList features;
    features.reserve(pending_.size());
    for (const Pending& p : pending_) {
        const QHash<qint64, QgsGeometry>& byId = geometries[p.source];
        const auto found = byId.constFind(p.fid);
        if (found == byId.constEnd()) {
            if (error) *error = QStringLiteral("Le polygone %1 de la couche %2 est introuvable ; le fichier %3 n'a pas été écrit.")
                                    .arg(p.fid).arg(p.source->name(), path());
            return false;
        }
        QgsAttributes attributes(p.values); // shared with the line's other polygons until a value changes
        attributes.resize(fields_.size());
        for (int i : numbers) {
            const QVariant v = attributes.at(i);
            if (v.isNull()) continue;
            // A work code or any text that is not a number, or a number the field cannot hold as
            // it is: the field stays empty and the closing message names the value.
            bool ok = true;
            const double d = v.type() == QVariant::String ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            if (v.type() == QVariant::String && v.toString().trimmed().isEmpty()) {
                attributes[i] = QVariant();
                continue;
            }
            QString text;
            const NumberFit fit = ok ? fitNumber(fields_.at(i), d, &text) : NumberFit::NotWritten;
            if (fit == NumberFit::NotWritten) {
                auto& n = notWritten_[fields_.at(i).name];
                if (n.second++ == 0) n.first = v.toString().trimmed();
                attributes[i] = QVariant();
            } else if (fit == NumberFit::Patched) {
                attributes[i] = QVariant();
                patched << std::make_tuple(int(features.size()), i, text);
            } else if (v.type() == QVariant::String) {
                attributes[i] = d;
            }
        }
        for (int i : texts) {
            // A text longer than its field is cut to the field, as a dBASE table holds it (a works
            // code of the catalogue may be longer than the recipients' field), and told.
            if (attributes.at(i).type() != QVariant::String) continue;
            const QString text = attributes.at(i).toString();
            if (text.size() > fields_.at(i).width) {
                attributes[i] = text.left(fields_.at(i).width);
                ++cut_[fields_.at(i).name];
            }
        }
        QgsFeature feature(fields);
        feature.setGeometry(found.value());
        feature.setAttributes(attributes);
        features << feature;
    }

    QgsVectorFileWriter::SaveVectorOptions options;
    options.driverName = QStringLiteral("ESRI Shapefile");
    options.fileEncoding = QStringLiteral("windows-1252");
    options.layerName = QFileInfo(path()).completeBaseName();
    const QgsCoordinateReferenceSystem crs(QStringLiteral("EPSG:%1").arg(epsg_));
    return StagedShapefile::write(path(), [&](const QString& staged, QString* why) {
        // The shapefile is written in memory, then saved in one piece per file: written straight
        // to disk, the driver seeks and writes once per record of each of its files.
        const InMemory memory(QFileInfo(staged).fileName());
        QString newFile, newLayer;
        std::unique_ptr<QgsVectorFileWriter> writer(QgsVectorFileWriter::create(
            memory.shp(), fields, polygonType(wanted.keys()), crs, QgsCoordinateTransformContext(), options,
            QgsFeatureSink::SinkFlags(), &newFile, &newLayer));
        if (writer->hasError() != QgsVectorFileWriter::NoError) {
            *why = writer->errorMessage();
            return false;
        }
        if (!writer->addFeatures(features)) {
            *why = writer->errorMessage();
            return false;
        }
        writer.reset(); // closes the files
        vsi_l_offset length = 0;
        if (GByte* dbf = VSIGetMemFileBuffer(memory.dbf().toUtf8().constData(), &length, FALSE))
            patchNumbers(dbf, length, patched);
        const bool saved = memory.saveTo(staged, why);
        return saved;
    }, error);
}

QString ExportLayer::cutNotice() const { return cutNotice(cut_); }

QString ExportLayer::notWrittenNotice() const
{
    if (notWritten_.isEmpty()) return {};
    QStringList parts;
    int total = 0;
    for (auto it = notWritten_.cbegin(); it != notWritten_.cend(); ++it) {
        parts << QStringLiteral("%1 « %2 » (%3)").arg(it.key(), it.value().first).arg(it.value().second);
        total += it.value().second;
    }
    return QStringLiteral("%1 valeur(s) laissée(s) vide(s), pas un nombre ou trop large(s) pour leur champ : %2.")
        .arg(total)
        .arg(parts.join(QStringLiteral(", ")));
}

QString ExportLayer::cutNotice(const QMap<QString, int>& cut)
{
    if (cut.isEmpty()) return {};
    QStringList parts;
    int total = 0;
    for (auto it = cut.cbegin(); it != cut.cend(); ++it) {
        parts << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
        total += it.value();
    }
    return QStringLiteral("%1 texte(s) coupé(s) à la largeur de leur champ : %2.").arg(total).arg(parts.join(QStringLiteral(", ")));
}
