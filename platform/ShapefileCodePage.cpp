/*
 * Works out which code page a shapefile's attribute table declares, and keeps GDAL recoding into
 * it. declared() looks first for a .cpg beside the file and falls back to byte 29 of the .dbf
 * header, turning either into a name QTextCodec knows. Scope sets SHAPE_ENCODING for the current
 * thread only and puts back what was there when it ends. keepLanguageByte() copies that header
 * byte from the replaced table to the one written.
 */
#include "platform/ShapefileCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cpl_conv.h>

namespace ShapefileCodePage {

namespace {

// The file beside the shapefile with this extension, whatever its letter case; empty when none.
QString beside(const QFileInfo& shp, const QString& extension)
{
    // completeBaseName() keeps every dot but the last: "roads.v2.shp" looks for "roads.v2.cpg".
    // The same works when shp names the .dbf.
    const QString base = shp.completeBaseName() + QLatin1Char('.');
    for (const QString& suffix : {extension, extension.toUpper()})
        if (QFileInfo::exists(shp.dir().filePath(base + suffix))) return shp.dir().filePath(base + suffix);
    // The lower- and upper-case names are tried directly first, so only a mixed case such as
    // ".Cpg" needs the folder listed.
    const QStringList found = shp.dir().entryList({base + extension}, QDir::Files);
    return found.isEmpty() ? QString() : shp.dir().filePath(found.first());
}

QByteArray known(const QByteArray& name)
{
    QTextCodec* codec = name.isEmpty() ? nullptr : QTextCodec::codecForName(name);
    // Callers get Qt's own name for the codec, one spelling whatever alias matched; empty when the
    // name is empty or unknown.
    return codec ? codec->name() : QByteArray();
}

// A .cpg holds a code page number ("1252", "65001") or a name ("UTF-8", "ANSI 1252", "ISO-8859-1").
QByteArray fromCpg(QByteArray text)
{
    text = text.trimmed().toUpper();
    if (text.startsWith("ANSI ")) text = text.mid(5).trimmed();
    if (text.startsWith("CP")) text = text.mid(2);
    if (text == "UTF8" || text == "65001") return "UTF-8";
    if (text == "88591") return known("ISO-8859-1");
    bool number = false;
    const int page = text.toInt(&number);
    // " ansi 1252 " becomes "1252", then "windows-1252"; "CP850" becomes "850", then "IBM850".
    // "65001" and "UTF8" return "UTF-8" directly.
    if (number) return known(page >= 1250 && page <= 1258 ? "windows-" + text : "IBM" + QByteArray::number(page));
    return known(text);
}

// The dBASE language byte (offset 29 of the header).
QByteArray fromLanguageByte(quint8 id)
{
    switch (id) {
    case 0x01: return known("IBM437");
    case 0x02: return known("IBM850");
    case 0x03: case 0x57: case 0x58: case 0x59: return known("windows-1252");
    case 0x64: return known("IBM852");
    case 0x65: case 0x26: return known("IBM866");
    case 0x7D: return known("windows-1255");
    case 0x7E: return known("windows-1256");
    case 0xC8: return known("windows-1250");
    case 0xC9: return known("windows-1251");
    case 0xCA: return known("windows-1254");
    case 0xCB: return known("windows-1253");
    // Any byte not listed gives empty, and declared() then reports no code page.
    default: return {};
    }
}

} // namespace

QByteArray declared(const QString& shp)
{
    const QFileInfo info(shp);
    const QString cpg = beside(info, QStringLiteral("cpg"));
    if (!cpg.isEmpty()) {
        QFile file(cpg);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray page = fromCpg(file.read(64));
            // A .cpg that cannot be opened, or names nothing Qt knows, falls through to the .dbf's
            // language byte.
            if (!page.isEmpty()) return page;
        }
    }
    const QString dbf = beside(info, QStringLiteral("dbf"));
    QFile table(dbf);
    if (dbf.isEmpty() || !table.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = table.read(32);
    // A header shorter than 32 bytes declares nothing.
    return head.size() == 32 ? fromLanguageByte(quint8(head.at(29))) : QByteArray();
}

namespace {
const char* const Setting = "SHAPE_ENCODING";
}

Scope::Scope(const char* encoding)
{
    // Only this thread's value is read back: the process-wide one belongs to the map library.
    const char* before = CPLGetThreadLocalConfigOption(Setting, nullptr);
    // The previous value is copied before it is replaced, so nested scopes on one thread put each
    // value back in turn.
    hadPrevious_ = before != nullptr;
    if (before) previous_ = before;
    CPLSetThreadLocalConfigOption(Setting, encoding);
}

// When there was no previous value, the thread-local setting is set back to null, and GDAL again
// goes by the process-wide one.
Scope::~Scope() { CPLSetThreadLocalConfigOption(Setting, hadPrevious_ ? previous_.constData() : nullptr); }

bool keepLanguageByte(const QString& fromDbf, const QString& toDbf, QString* why)
{
    constexpr qint64 LanguageByte = 29;
    QFile from(fromDbf);
    // An absent source table means there is no byte to keep, which counts as success.
    if (!from.exists()) return true;
    char kept = 0;
    if (!from.open(QIODevice::ReadOnly) || !from.seek(LanguageByte) || !from.getChar(&kept)) {
        *why = QStringLiteral("l'en-tête de sa table %1 ne peut pas être lu").arg(QDir::toNativeSeparators(fromDbf));
        return false;
    }
    QFile to(toDbf);
    char written = 0;
    // The byte is written only when it differs, and it is flushed so a failed write shows here. A
    // target too short to hold byte 29 fails when that byte is read.
    if (to.open(QIODevice::ReadWrite) && to.seek(LanguageByte) && to.getChar(&written)
        && (written == kept || (to.seek(LanguageByte) && to.putChar(kept) && to.flush())))
        return true;
    *why = QStringLiteral("l'en-tête de la table %1 ne peut pas être écrit").arg(QDir::toNativeSeparators(toDbf));
    return false;
}

} // namespace ShapefileCodePage
