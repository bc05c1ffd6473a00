#include "map/KeyIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <cmath>
#include <cstring>

#include <cpl_conv.h>
#include <cpl_string.h>

#include <qgsfeature.h>
#include <qgsfeatureiterator.h>
#include <qgsfeaturerequest.h>
#include <qgsvectordataprovider.h>
#include <qgsvectorlayer.h>

#include "platform/DbfReader.h"
#include "platform/Paths.h"

namespace {

template <typename Source>
void readKeys(Source& source, int column, KeyIndex& index)
{
    QgsFeatureRequest request;
    request.setFlags(QgsFeatureRequest::NoGeometry);
    request.setSubsetOfAttributes(QgsAttributeList{column});
    QgsFeatureIterator it = source.getFeatures(request);
    QgsFeature feature;
    while (it.nextFeature(feature)) {
        const QVariant value = feature.attribute(column);
        if (value.isNull()) continue;
        index.add(KeyIndex::keyText(value), feature.id());
    }
}

// The printable ASCII characters, which every code page a works layer comes in keeps as they are;
// checked once per read, so that a key made of them alone is decoded without a converter.
QByteArray printableAscii()
{
    QByteArray bytes;
    for (char c = 0x20; c < 0x7F; ++c) bytes += c;
    return bytes;
}

bool printable(const char* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (uchar(bytes[i]) < 0x20 || uchar(bytes[i]) > 0x7E) return false;
    return true;
}

// The key column of a plain shapefile read straight from its dBASE table, every other column and
// the geometry left alone: the map library builds a feature, an attribute vector and a variant for
// each of the layer's rows, which over a works layer of 100 000 polygons costs more than the export
// that needs the keys. Taken only where it gives what the map library gives, feature for feature:
// - a shapefile on disk that is neither filtered nor being edited, a text field of the file itself
//   ('C' in the table), as many records in the table as shapes in the file;
// - the texts as the file reader hands them over: cut at a NUL, blanks dropped at both ends, a blank
//   value null (not indexed), a deleted record skipped, a feature id the record's position;
// - then decoded as the layer decodes them: recoded to UTF-8 from the file's code page by the same
//   converter when the file reader recodes (the layer then decodes UTF-8), else through the layer's
//   own codec (the program never overrides a layer's encoding).
// False, with nothing read, where any of that does not hold.
bool readShapefileKeys(QgsVectorLayer* layer, int column, KeyIndex& index)
{
    if (layer->providerType() != QLatin1String("ogr") || !layer->subsetString().isEmpty() || layer->isEditable()
        || !layer->dataProvider())
        return false;
    const QFileInfo shp(layer->source().section(QLatin1Char('|'), 0, 0));
    if (shp.suffix().compare(QLatin1String("shp"), Qt::CaseInsensitive) != 0 || !shp.isFile()) return false;
    const QgsFields& fields = layer->fields();
    if (fields.fieldOrigin(column) != QgsFields::OriginProvider || fields.at(column).type() != QVariant::String)
        return false;
    QTextCodec* codec = QTextCodec::codecForName(layer->dataProvider()->encoding().toLatin1());
    if (!codec) return false;

    // The table and the shape count beside the shapefile, as the file reader finds them: the
    // provider's fields are the table's, in its order; the reader walks as many records as the
    // index file (.shx) declares shapes, its length in 16-bit words at byte 24 (big-endian), after
    // a header of 100 bytes, 8 bytes a shape.
    const QString base = shp.dir().filePath(shp.completeBaseName());
    DbfReader table;
    QFile shx(Paths::findExisting(base + QStringLiteral(".shx")));
    if (!table.open(base + QStringLiteral(".dbf")) || !shx.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = shx.read(28);
    if (head.size() < 28) return false;
    const qint64 words = qint64(quint8(head[24])) << 24 | quint8(head[25]) << 16 | quint8(head[26]) << 8 | quint8(head[27]);
    const int tableColumn = fields.fieldOriginIndex(column);
    if (table.fields().size() != layer->dataProvider()->fields().size() || tableColumn < 0
        || tableColumn >= table.fields().size() || table.fields().at(tableColumn).type != 'C'
        || table.fields().at(tableColumn).name.compare(fields.at(column).name(), Qt::CaseInsensitive) != 0
        || (words * 2 - 100) / 8 != table.storedRecordCount())
        return false;
    // Recoded by the file reader, the layer decodes UTF-8; raw bytes, its own codec.
    const QByteArray encoding = table.recodedFrom();
    const bool recoded = !encoding.isEmpty();
    if (recoded && codec->mibEnum() != 106) return false;

    const QByteArray ascii = printableAscii();
    bool asciiKept = false;
    if (recoded) {
        char* utf8 = CPLRecode(ascii.constData(), encoding.constData(), CPL_ENC_UTF8);
        asciiKept = utf8 && ascii == utf8;
        CPLFree(utf8);
    } else {
        asciiKept = codec->toUnicode(ascii) == QLatin1String(ascii);
    }
    KeyIndex read = index;
    read.reserve(table.storedRecordCount());
    QString text;
    QByteArray raw;
    const bool done = table.forEachStoredValue(tableColumn, [&](int record, const char* bytes, int length) {
        if (const void* nul = memchr(bytes, 0, size_t(length))) length = int(static_cast<const char*>(nul) - bytes);
        while (length > 0 && *bytes == ' ') ++bytes, --length;
        while (length > 0 && bytes[length - 1] == ' ') --length;
        if (length == 0) return true; // a blank text is null
        if (asciiKept && printable(bytes, length)) {
            text.resize(length);
            QChar* out = text.data();
            for (int i = 0; i < length; ++i) out[i] = QLatin1Char(bytes[i]);
        } else if (recoded) {
            raw = QByteArray(bytes, length);
            char* utf8 = CPLRecode(raw.constData(), encoding.constData(), CPL_ENC_UTF8);
            text = QString::fromUtf8(utf8);
            CPLFree(utf8);
        } else {
            text = codec->toUnicode(bytes, length);
        }
        read.add(QStringView(text).trimmed(), record);
        return true;
    });
    if (!done) return false;
    index = read;
    return true;
}

} // namespace

KeyIndex KeyIndex::build(QgsVectorLayer* layer, const QString& field)
{
    KeyIndex index;
    if (!layer || !layer->isValid()) return index;
    const int column = layer->fields().lookupField(field);
    if (column < 0) return index;
    index.field_ = layer->fields().at(column).name();
    index.valid_ = true;
    if (!readShapefileKeys(layer, column, index)) readKeys(*layer, column, index);
    return index;
}

KeyIndex KeyIndex::build(QgsAbstractFeatureSource& source, int column, const QString& fieldName)
{
    KeyIndex index;
    if (column < 0) return index;
    index.field_ = fieldName;
    index.valid_ = true;
    readKeys(source, column, index);
    return index;
}

QVector<qint64> KeyIndex::ids(const QString& key) const
{
    QVector<qint64> found;
    const int at = find(QStringView(key).trimmed());
    if (at < 0) return found;
    for (int i = keys_.at(at).first; i >= 0; i = next_.at(i)) found.append(ids_.at(i));
    return found;
}

int KeyIndex::find(QStringView key) const { return find(key, qHash(key)); }

int KeyIndex::find(QStringView key, uint hash) const
{
    if (slots_.isEmpty()) return -1;
    const int mask = slots_.size() - 1;
    for (int i = int(hash & uint(mask));; i = (i + 1) & mask) {
        const int at = slots_.at(i);
        if (at < 0) return -1;
        const Key& k = keys_.at(at);
        if (k.hash == hash && k.length == key.size() && QStringView(text_.constData() + k.offset, k.length) == key)
            return at;
    }
}

void KeyIndex::reserve(int keys)
{
    keys_.reserve(keys);
    ids_.reserve(keys);
    next_.reserve(keys);
    int size = 16;
    while (size < 2 * keys) size *= 2;
    if (size > slots_.size()) {
        slots_.clear(); // rebuilt below at the new size
        slots_.resize(size);
        slots_.fill(-1);
        const int mask = size - 1;
        for (int at = 0; at < keys_.size(); ++at) {
            int i = int(keys_.at(at).hash & uint(mask));
            while (slots_.at(i) >= 0) i = (i + 1) & mask;
            slots_[i] = at;
        }
    }
}

void KeyIndex::add(QStringView key, qint64 id)
{
    const uint hash = qHash(key);
    const int entry = ids_.size();
    ids_.append(id);
    next_.append(-1);
    const int at = find(key, hash);
    if (at >= 0) {
        Key& k = keys_[at];
        next_[k.last] = entry;
        k.last = entry;
        return;
    }
    if (2 * (keys_.size() + 1) > slots_.size()) reserve(qMax(8, 2 * keys_.size()));
    keys_.append({text_.size(), int(key.size()), hash, entry, entry});
    text_.append(key.data(), int(key.size()));
    const int mask = slots_.size() - 1;
    int i = int(hash & uint(mask));
    while (slots_.at(i) >= 0) i = (i + 1) & mask;
    slots_[i] = keys_.size() - 1;
}

QString KeyIndex::keyText(const QVariant& value)
{
    if (value.type() == QVariant::Double) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
    }
    return value.toString().trimmed();
}
