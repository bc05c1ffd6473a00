/*
 * Decides, before the reader unpacks anything, whether an xlsx workbook is too large to read.
 * refusal passes over the XML and relationship parts twice. It checks first the sizes declared in
 * the zip directory, then the bytes each part really yields as it is decompressed and counted. The
 * first limit passed gives a French message. partTitle names the part in that message by mapping
 * part paths back to sheet names through workbook.xml and its relationships. An empty answer means
 * the workbook is accepted, or that it could not be opened; the reader then reports the error.
 */
#include "exchange/WorkbookLimits.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QVector>
#include <QXmlStreamReader>
#include <memory>
#include <zip.h>

namespace WorkbookLimits {

namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// One part to measure: its index in the archive, its name and the size its directory entry
// declares.
struct Part {
    zip_uint64_t index = 0;
    QString name;
    qint64 declared = 0;
};

// The parts the reader parses; pictures and other files are never unpacked by it.
bool isXml(const QString& name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

// Integer division truncates, so 1.5 MiB reads "1"; the messages therefore say "plus de".
QString megabytes(qint64 bytes) { return QString::number(bytes / (1024 * 1024)); }

// A small part read whole, at most limit bytes; empty when absent or larger.
QByteArray smallPart(zip_t* archive, const char* name, qint64 limit)
{
    zip_stat_t st;
    zip_stat_init(&st);
    // A part whose size is unknown or over the limit is treated as absent, and partTitle then
    // falls back to the part's own name.
    if (zip_stat(archive, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || qint64(st.size) > limit) return {};
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file) return {};
    // int(st.size) cannot overflow here, because size is at most limit.
    QByteArray bytes(int(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(file, bytes.data(), st.size);
    zip_fclose(file);
    // A short read gives nothing rather than a truncated part.
    return n == zip_int64_t(st.size) ? bytes : QByteArray();
}

// The attribute values of the elements called element, keyed by the key attribute.
QHash<QString, QString> attributes(const QByteArray& xml, const QString& element, const QString& key, const QString& value)
{
    QHash<QString, QString> out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != element) continue;
        const QXmlStreamAttributes found = reader.attributes();
        QString keyText, valueText;
        for (const QXmlStreamAttribute& a : found) {
            // qualifiedName keeps the prefix, so the key "r:id" matches only an attribute written
            // with the prefix "r".
            if (a.qualifiedName() == key) keyText = a.value().toString();
            if (a.qualifiedName() == value) valueText = a.value().toString();
        }
        // An element without the key attribute is stored under an empty key, and a repeated key
        // keeps the last value.
        out.insert(keyText, valueText);
    }
    return out;
}

// How the user knows the part: the sheet's name ("la feuille « inf_peup »"), or the part's own.
QString partTitle(zip_t* archive, const QString& part)
{
    constexpr qint64 Small = 1024 * 1024;
    const QHash<QString, QString> targets = attributes(smallPart(archive, "xl/_rels/workbook.xml.rels", Small),
                                                       QStringLiteral("Relationship"), QStringLiteral("Id"),
                                                       QStringLiteral("Target"));
    const QHash<QString, QString> sheets = attributes(smallPart(archive, "xl/workbook.xml", Small),
                                                      QStringLiteral("sheet"), QStringLiteral("r:id"),
                                                      QStringLiteral("name"));
    for (auto it = sheets.cbegin(); it != sheets.cend(); ++it) {
        QString target = targets.value(it.key());
        // The target is resolved as in WorkbookFormulas. cleanPath then turns
        // "xl/worksheets/../worksheets/sheet1.xml" into "xl/worksheets/sheet1.xml" before
        // comparing.
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        if (QDir::cleanPath(target) == part) return QStringLiteral("la feuille « %1 »").arg(it.value());
    }
    if (part == QLatin1String("xl/sharedStrings.xml")) return QStringLiteral("la table des textes");
    return QStringLiteral("la partie « %1 »").arg(part);
}

QString tooLarge(const QString& path, zip_t* archive, const QString& part, qint64 bytes)
{
    return QStringLiteral("Le classeur %1 ne peut pas être lu : %2 occupe plus de %3 Mo une fois décompressée "
                          "(au plus %4 Mo). Un classeur des formulaires terrain n'en occupe que quelques centaines "
                          "de ko.")
        .arg(QDir::toNativeSeparators(path), partTitle(archive, part), megabytes(bytes), megabytes(MaxPartBytes));
}

QString tooLargeWhole(const QString& path, qint64 bytes)
{
    return QStringLiteral("Le classeur %1 ne peut pas être lu : ses feuilles occupent plus de %2 Mo une fois "
                          "décompressées (au plus %3 Mo). Un classeur des formulaires terrain n'en occupe que "
                          "quelques centaines de ko.")
        .arg(QDir::toNativeSeparators(path), megabytes(bytes), megabytes(MaxWorkbookBytes));
}

} // namespace

QString refusal(const QString& path)
{
    int code = 0;
    Archive archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code), zip_discard);
    if (!archive) return {};
    QVector<Part> parts;
    qint64 declaredTotal = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry that cannot be stat'd, or has no name, is skipped.
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !st.name) continue;
        const QString name = QString::fromUtf8(st.name);
        if (!isXml(name)) continue;
        // An unknown size counts as 0 here; the second pass measures it.
        const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        // A part whose declared size already passes the limit is refused without being
        // decompressed.
        if (declared > MaxPartBytes) return tooLarge(path, archive.get(), name, declared);
        declaredTotal += declared;
        if (declaredTotal > MaxWorkbookBytes) return tooLargeWhole(path, declaredTotal);
        parts.append({zip_uint64_t(i), name, declared});
    }
    // What each part really holds, counted as it unpacks and never kept: an archive may declare
    // less than it holds.
    qint64 total = 0;
    // A single 64 KiB buffer is reused for every read.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (const Part& part : parts) {
        zip_file_t* file = zip_fopen_index(archive.get(), part.index, 0);
        if (!file) continue; // left to the reader, which says it cannot read the workbook
        qint64 size = 0;
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
            size += n;
            total += n;
            // Reading stops as soon as either limit is passed, so a part that expands far beyond
            // its declared size is never decompressed to its end.
            if (size > MaxPartBytes || total > MaxWorkbookBytes) break;
        }
        zip_fclose(file);
        // The part limit is tested first, so when both limits are passed the message names the
        // part.
        if (size > MaxPartBytes) return tooLarge(path, archive.get(), part.name, size);
        if (total > MaxWorkbookBytes) return tooLargeWhole(path, total);
    }
    return {};
}

} // namespace WorkbookLimits
