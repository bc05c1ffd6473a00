/*
 * Reads a dBASE table in two ways that share one open state. open() resolves the path, parses the
 * header and field descriptors straight from the file into fields_, headerLength_, recordLength_
 * and storedRecords_, and then opens the same file through GDAL. forEachRow, readAll and
 * recordCount walk the OGR layer, which yields live records, and convert each value by its
 * descriptor's type letter. forEachStoredValue and forEachStoredRecord instead read raw record
 * bytes from the file in blocks, using the header's lengths. close(), called by open() and the
 * destructor, releases the dataset and resets what was parsed, while error_ keeps the last French
 * message.
 */
#include "platform/DbfReader.h"

#include <QDate>
#include <QFile>
#include <QTextCodec>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include <climits>
#include <mutex>

#include "platform/Paths.h"

namespace {

void registerDrivers()
{
    // call_once runs GDALAllRegister a single time per process, however many readers are built and
    // from whatever thread.
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// GDAL reports its own failures on stderr; the reader reports them in French instead.
struct QuietGdal {
    // The handler is pushed for the object's lifetime and popped in its destructor, so the handler
    // stack stays balanced on every return path of the enclosing scope.
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() { CPLPopErrorHandler(); }
};

// T, Y and O are true and F and N are false, after trimming and upper-casing, so " y" gives true;
// any other text gives a null QVariant.
QVariant logicalValue(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t == "T" || t == "Y" || t == "O") return true;
    if (t == "F" || t == "N") return false;
    return QVariant(); // '?' or blank: not answered
}

} // namespace

// Worked example: a 97-byte header, 50-byte records and 10 announced records give an expected 597
// bytes. A 400-byte file holds (400 - 97) / 50 = 6 whole records, so the message cites 10 and 6.
// The qint64 arithmetic keeps recordLength * records from overflowing even for a count near 2^32.
QString dbfSizeMismatch(const QString& path, qint64 fileSize, int headerLength, int recordLength, quint32 records)
{
    // Bytes past the announced records (after the end-of-file mark, or a copy padded to a block)
    // are ignored as every reader of the format does: only a file too short is refused.
    const qint64 expected = qint64(headerLength) + qint64(recordLength) * records;
    if (fileSize >= expected) return {};
    // A zero record length skips the division and reports 0; a file shorter than its header is
    // clamped to 0 rather than giving a negative count.
    const qint64 held = recordLength > 0 ? qMax<qint64>(0, fileSize - headerLength) / recordLength : 0;
    return QStringLiteral("Le fichier %1 est incomplet ou abîmé : son en-tête annonce %2 enregistrement(s), sa taille "
                          "en contient %3. Il n'a pas été lu ; demandez-en une copie complète.")
        .arg(path)
        .arg(records)
        .arg(held);
}

// Only 'N' depends on width and decimals: any decimals give Real, width up to 4 gives
// SmallInteger, up to 9 gives Integer, and 10 or more gives Real. Letters are compared as stored,
// and anything unlisted, 'C' included, is Text.
DbfField::Kind DbfField::kind() const
{
    switch (type) {
    case 'N':
        if (decimals > 0) return Kind::Real;
        if (width <= 4) return Kind::SmallInteger;
        if (width <= 9) return Kind::Integer;
        return Kind::Real;
    case 'F': return Kind::Real;
    case 'D': return Kind::Date;
    case 'L': return Kind::Boolean;
    case 'M': return Kind::Memo;
    default: return Kind::Text;
    }
}

DbfReader::DbfReader() { registerDrivers(); }

DbfReader::~DbfReader() { close(); }

// Lengths and fields are reset along with the dataset, so after close() forEachStoredRecord fails
// on recordLength_ < 1 instead of reading with stale lengths; path_ and error_ are kept.
void DbfReader::close()
{
    if (dataset_) GDALClose(static_cast<GDALDatasetH>(dataset_));
    dataset_ = nullptr;
    fields_.clear();
    headerLength_ = recordLength_ = storedRecords_ = 0;
}

bool DbfReader::isOpen() const { return dataset_ != nullptr; }

bool DbfReader::open(const QString& path)
{
    // Closing first means a failed open leaves nothing of the previous table behind.
    close();
    error_.clear();
    // An empty result means no file matched; the message then names the native form of the path as
    // given.
    path_ = Paths::findExisting(path);
    if (path_.isEmpty()) {
        path_ = Paths::native(path);
        error_ = QStringLiteral("Le fichier %1 est introuvable.").arg(path_);
        return false;
    }
    // The descriptors and the size check come before GDAL, so a truncated file is refused with the
    // size-mismatch message before any dataset is opened.
    if (!readDescriptors(path_)) return false;
    QuietGdal quiet;
    // GDALOpenEx needs the driver list terminated by a null pointer; only the ESRI Shapefile
    // driver is tried.
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    dataset_ = GDALOpenEx(QFile::encodeName(path_).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers,
                          nullptr, nullptr);
    if (!dataset_ || GDALDatasetGetLayerCount(static_cast<GDALDatasetH>(dataset_)) < 1) {
        // close() also drops the descriptors that readDescriptors has already parsed, so isOpen()
        // and fields() agree.
        close();
        error_ = QStringLiteral("Le fichier %1 n'est pas une table dBASE lisible.").arg(path_);
        return false;
    }
    return true;
}

// The header: 32 bytes (record count at 4, header length at 8), then one 32-byte descriptor per
// field (name in 11 bytes, type at 11, width at 16, decimals at 17) up to the 0x0D terminator.
bool DbfReader::readDescriptors(const QString& path)
{
    QFile file(path);
    const QString unreadable = QStringLiteral("Le fichier %1 n'est pas une table dBASE lisible.").arg(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(path);
        return false;
    }
    const QByteArray head = file.read(32);
    if (head.size() < 32) {
        error_ = unreadable;
        return false;
    }
    // The header and record lengths are little-endian 16-bit values: bytes 0x61 0x00 give 97.
    const int headerLength = quint8(head[8]) | (quint8(head[9]) << 8);
    headerLength_ = headerLength;
    recordLength_ = quint8(head[10]) | (quint8(head[11]) << 8);
    // The 32-bit count is clamped to INT_MAX to fit an int, while dbfSizeMismatch receives the
    // unclamped value so its check uses the full announced count.
    storedRecords_ = int(qMin<quint32>(quint32(quint8(head[4])) | quint32(quint8(head[5])) << 8 |
                                           quint32(quint8(head[6])) << 16 | quint32(quint8(head[7])) << 24,
                                       quint32(INT_MAX)));
    const QString mismatch = dbfSizeMismatch(path, file.size(), headerLength, recordLength_,
                                             quint32(quint8(head[4])) | quint32(quint8(head[5])) << 8 |
                                                 quint32(quint8(head[6])) << 16 | quint32(quint8(head[7])) << 24);
    if (!mismatch.isEmpty()) {
        error_ = mismatch;
        return false;
    }
    // With a 97-byte header, 65 descriptor bytes are read. The loop takes two fields and stops at
    // 64, where only one byte is left. A header length under 32 reads nothing and ends in the
    // no-fields error.
    const QByteArray descriptors = file.read(qMax(0, headerLength - 32));
    for (int at = 0; at + 32 <= descriptors.size() && descriptors[at] != '\r'; at += 32) {
        const QByteArray d = descriptors.mid(at, 32);
        DbfField f;
        const int nul = d.indexOf('\0');
        // The name ends at the first NUL within its 11 bytes, or else takes all 11, and
        // surrounding blanks are trimmed.
        f.name = QString::fromLatin1(d.left(nul >= 0 && nul < 11 ? nul : 11)).trimmed();
        // The type is upper-cased so that a stored 'n' is handled as 'N' by kind() and forEachRow.
        f.type = char(QChar::fromLatin1(d[11]).toUpper().toLatin1());
        f.width = quint8(d[16]);
        f.decimals = quint8(d[17]);
        fields_.append(f);
    }
    if (fields_.isEmpty()) {
        error_ = unreadable;
        return false;
    }
    return true;
}

int DbfReader::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DbfReader::recordCount() const
{
    // Each call walks the whole layer from its start and returns 0 when no table is open.
    if (!dataset_) return 0;
    // OGR's quick count includes the deleted records; walking the layer skips them.
    QuietGdal quiet;
    OGRLayerH layer = GDALDatasetGetLayer(static_cast<GDALDatasetH>(dataset_), 0);
    OGR_L_ResetReading(layer);
    int count = 0;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGR_F_Destroy(feature);
        ++count;
    }
    return count;
}

// Returns true even when fn stops early. It fails only when no table is open, and then keeps an
// earlier open() message if there is one.
bool DbfReader::forEachRow(const std::function<bool(const QVariantList&)>& fn)
{
    if (!dataset_) {
        if (error_.isEmpty()) error_ = QStringLiteral("Aucune table dBASE n'est ouverte.");
        return false;
    }
    QuietGdal quiet;
    OGRLayerH layer = GDALDatasetGetLayer(static_cast<GDALDatasetH>(dataset_), 0);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    // OGR's fields follow the descriptors; match by name in case it renamed or dropped one.
    QVector<int> ogrIndex(fields_.size(), -1);
    const int ogrCount = OGR_FD_GetFieldCount(defn);
    // The same position with the same name is taken as is; otherwise OGR is searched by name, and
    // -1, meaning no such field, makes that column null in every row.
    for (int i = 0; i < fields_.size(); ++i) {
        if (i < ogrCount &&
            QString::fromUtf8(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i))).compare(fields_[i].name,
                                                                                         Qt::CaseInsensitive) == 0)
            ogrIndex[i] = i;
        else
            ogrIndex[i] = OGR_FD_GetFieldIndex(defn, fields_[i].name.toUtf8().constData());
    }
    // When OGR already recodes texts to UTF-8, they are decoded as UTF-8. Otherwise they are
    // decoded as Windows-1252, with UTF-8 used only if that codec is unavailable.
    const bool utf8 = OGR_L_TestCapability(layer, OLCStringsAsUTF8);
    QTextCodec* ansi = QTextCodec::codecForName("Windows-1252");
    auto text = [&](const char* raw) {
        return utf8 || !ansi ? QString::fromUtf8(raw) : ansi->toUnicode(raw);
    };

    OGR_L_ResetReading(layer);
    QVariantList row;
    // One row is reused and cleared for each feature, so a callback that keeps it must copy it, as
    // readAll does.
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        row.clear();
        for (int i = 0; i < fields_.size(); ++i) {
            const int k = ogrIndex[i];
            // Memo columns are always null, as are unmatched columns and fields that are unset or
            // null.
            if (k < 0 || fields_[i].type == 'M' || !OGR_F_IsFieldSetAndNotNull(feature, k)) {
                row.append(QVariant());
                continue;
            }
            switch (fields_[i].type) {
            case 'D': {
                int y = 0, m = 0, d = 0, h = 0, mi = 0, tz = 0;
                float s = 0;
                // A date that OGR cannot parse, or whose parts make an invalid QDate, becomes
                // null.
                const QDate date = OGR_F_GetFieldAsDateTimeEx(feature, k, &y, &m, &d, &h, &mi, &s, &tz)
                                       ? QDate(y, m, d)
                                       : QDate();
                row.append(date.isValid() ? QVariant(date) : QVariant());
                break;
            }
            case 'L': row.append(logicalValue(QString::fromLatin1(OGR_F_GetFieldAsString(feature, k)))); break;
            case 'N':
            case 'F': {
                // The numeric variant follows OGR's field type rather than the descriptor: integer
                // types become qlonglong and all others double.
                const OGRFieldType t = OGR_Fld_GetType(OGR_FD_GetFieldDefn(defn, k));
                if (t == OFTInteger || t == OFTInteger64)
                    row.append(QVariant(qlonglong(OGR_F_GetFieldAsInteger64(feature, k))));
                else
                    row.append(QVariant(OGR_F_GetFieldAsDouble(feature, k)));
                break;
            }
            default: {
                // Only trailing spaces are removed here; leading ones stay as OGR returns them.
                QString value = text(OGR_F_GetFieldAsString(feature, k));
                while (value.endsWith(' ')) value.chop(1);
                row.append(value);
            }
            }
        }
        // The feature is destroyed before fn is called, so an early stop leaves no feature behind.
        OGR_F_Destroy(feature);
        if (!fn(row)) break;
    }
    return true;
}

// When no table is open this returns an empty list, and error() explains why.
QVector<QVariantList> DbfReader::readAll()
{
    QVector<QVariantList> rows;
    forEachRow([&rows](const QVariantList& row) {
        rows.append(row);
        return true;
    });
    return rows;
}

// Empty when no table is open or when the layer does not recode to UTF-8; otherwise it returns the
// SOURCE_ENCODING item of the SHAPEFILE metadata domain.
QByteArray DbfReader::recodedFrom() const
{
    if (!dataset_) return {};
    OGRLayerH layer = GDALDatasetGetLayer(static_cast<GDALDatasetH>(dataset_), 0);
    if (!OGR_L_TestCapability(layer, OLCStringsAsUTF8)) return {};
    return QByteArray(GDALGetMetadataItem(layer, "SOURCE_ENCODING", "SHAPEFILE"));
}

// Records follow the header, each a deletion flag ('*' when deleted) then the fields in descriptor
// order, each as wide as its descriptor says. Read by blocks of whole records.
int DbfReader::fieldOffset(int field) const
{
    // Offset 0 holds the deletion flag. With widths 10 and 8, field 0 starts at 1 and field 1 at
    // 11, and fieldOffset(2) is 19, the sum of all widths plus the flag.
    int offset = 1;
    for (int i = 0; i < field && i < fields_.size(); ++i) offset += fields_[i].width;
    return offset;
}

bool DbfReader::forEachStoredValue(int field, const std::function<bool(int, const char*, int)>& fn)
{
    if (field < 0 || field >= fields_.size()) {
        error_ = QStringLiteral("Le champ demandé n'existe pas dans le fichier %1.").arg(path_);
        return false;
    }
    const int offset = fieldOffset(field);
    const int width = fields_[field].width;
    // Requiring offset + width ≤ recordLength_ keeps every pointer handed to fn inside the record.
    if (recordLength_ < 1 || offset + width > recordLength_) {
        error_ = QStringLiteral("Le fichier %1 n'est pas une table dBASE lisible.").arg(path_);
        return false;
    }
    return forEachStoredRecord([&](int record, const char* bytes) { return fn(record, bytes + offset, width); });
}

bool DbfReader::forEachStoredRecord(const std::function<bool(int, const char*)>& fn)
{
    // The sum of all widths must fit the record, so any field offset computed from a record
    // pointer stays within that record.
    if (recordLength_ < 1 || fieldOffset(fields_.size()) > recordLength_) {
        error_ = QStringLiteral("Le fichier %1 n'est pas une table dBASE lisible.").arg(path_);
        return false;
    }
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(headerLength_)) {
        error_ = QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(path_);
        return false;
    }
    // Blocks of about 1 MiB: 200-byte records give 5242 records and 1,048,400 bytes per block, and
    // a record longer than 1 MiB still gets one per block.
    const int perBlock = qMax(1, (1 << 20) / recordLength_);
    QByteArray block(perBlock * recordLength_, Qt::Uninitialized);
    // The loop is bounded by the header's count, not by the end of the file, so bytes after the
    // announced records are never read.
    for (int first = 0; first < storedRecords_; first += perBlock) {
        const int count = qMin(perBlock, storedRecords_ - first);
        const qint64 wanted = qint64(count) * recordLength_;
        if (file.read(block.data(), wanted) != wanted) {
            error_ = QStringLiteral("Le fichier %1 est plus court que ne le dit son en-tête.").arg(path_);
            return false;
        }
        const char* record = block.constData();
        for (int i = 0; i < count; ++i, record += recordLength_)
            if (*record != '*' && !fn(first + i, record)) return true;
    }
    return true;
}
