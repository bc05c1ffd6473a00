/*
 * Reads sheets of an .xlsx workbook through GDAL's XLSX vector driver into plain tables of text,
 * date and number cells. open checks that the file exists and passes the size limit, then opens it
 * read-only with forced headers and keeps the GDAL handle until the Workbook is destroyed. read
 * finds the sheet, takes at most the range's columns, refuses formulas stored without a value,
 * copies up to the range's data rows, and counts the filled rows past it into notices that build
 * up on the Workbook. A sheet holding only its header is recovered from the driver's default
 * names. The Sheet accessors apply the empty-or-"NaN" rule on top of the cells.
 */
#include "exchange/FieldWorkbook.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <mutex>

#include "exchange/WorkbookFormulas.h"
#include "exchange/WorkbookLimits.h"
#include "platform/Dataset.h"
#include "platform/Formats.h"

namespace FieldWorkbook {

namespace {

void registerDrivers()
{
    // call_once makes GDALAllRegister run once per process, even when several threads open
    // workbooks at the same moment.
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// "AE" → 31.
int columnNumber(const QString& letters)
{
    // Base 26 with no zero digit, lower case accepted: "Z" gives 26 and "AA" gives 1*26 + 1 = 27.
    int n = 0;
    for (const QChar c : letters) n = n * 26 + (c.toUpper().unicode() - 'A' + 1);
    return n;
}

QVariant cell(OGRFeatureH feature, int field)
{
    // An unset or null cell gives an empty QString, not an invalid QVariant, so text() and take()
    // both see an empty text.
    if (!OGR_F_IsFieldSetAndNotNull(feature, field)) return QString();
    OGRFieldDefnH definition = OGR_F_GetFieldDefnRef(feature, field);
    switch (OGR_Fld_GetType(definition)) {
    case OFTInteger:
    case OFTInteger64:
        return QString::number(OGR_F_GetFieldAsInteger64(feature, field));
    case OFTReal:
        return Formats::number(OGR_F_GetFieldAsDouble(feature, field));
    case OFTDate:
    case OFTDateTime: {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
        float second = 0;
        OGR_F_GetFieldAsDateTimeEx(feature, field, &year, &month, &day, &hour, &minute, &second, &zone);
        const QDate date(year, month, day);
        // A date-time cell whose time is exactly 00:00:00 comes back as a QDate, so it reads like
        // a date cell. Fractions of a second are dropped by the int conversion below.
        if (OGR_Fld_GetType(definition) == OFTDate || (hour == 0 && minute == 0 && second == 0)) return date;
        return QDateTime(date, QTime(hour, minute, int(second)));
    }
    default:
        // Any other field type comes as the driver's own UTF-8 text.
        return QString::fromUtf8(OGR_F_GetFieldAsString(feature, field));
    }
}

// The driver reads a sheet when it is first used, and takes its settings then: the header rule
// is set for the whole call, not only at opening.
class ForcedHeaders {
public:
    ForcedHeaders()
    {
        // The option is thread-local, so only this thread's driver calls see FORCE. The quiet
        // handler keeps driver warnings off the error output while the guard lives.
        CPLSetThreadLocalConfigOption("OGR_XLSX_HEADERS", "FORCE");
        CPLPushErrorHandler(CPLQuietErrorHandler);
    }
    ~ForcedHeaders()
    {
        // Undone in the reverse order of the constructor, so a handler pushed by the caller is
        // restored.
        CPLPopErrorHandler();
        CPLSetThreadLocalConfigOption("OGR_XLSX_HEADERS", nullptr);
    }
};

// A cell as text: a date in the program's own format, anything else as it reads.
QString cellText(const QVariant& v) { return v.type() == QVariant::Date ? Formats::date(v.toDate()) : v.toString(); }

} // namespace

int Sheet::column(const QString& name) const
{
    // The first case-insensitive match wins, so of two columns sharing a header the leftmost one
    // is used.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

QVariant Sheet::value(int row, const QString& name) const
{
    const int c = column(name);
    // An unknown column or an out-of-range row gives an invalid QVariant, which cellText turns
    // into an empty text.
    if (c < 0 || row < 0 || row >= rows.size()) return QVariant();
    return rows[row].value(c);
}

QString Sheet::text(int row, const QString& name) const
{
    return cellText(value(row, name));
}

bool Sheet::take(int row, const QString& name, QString* out) const { return takeAt(row, column(name), out); }

bool Sheet::takeAt(int row, int column, QString* out) const
{
    if (column < 0 || column >= columns.size() || row < 0 || row >= rows.size()) return false;
    const QString t = cellText(rows[row].value(column));
    // Only the exact spelling "NaN" counts as empty; "nan" is taken as a value. On false, out is
    // left untouched, so the caller's default stays.
    if (t.isEmpty() || t == QLatin1String("NaN")) return false;
    if (out) *out = t;
    return true;
}

Workbook::~Workbook()
{
    if (dataset_) GDALClose(static_cast<GDALDatasetH>(dataset_));
}

std::unique_ptr<Workbook> Workbook::open(const QString& path, QString* error)
{
    registerDrivers();
    // Checked before GDAL is asked, so a missing file gets its own message rather than the "not a
    // workbook" one.
    if (!QFileInfo(path).isFile()) {
        if (error) *error = QStringLiteral("Le classeur %1 n'existe pas.").arg(path);
        return nullptr;
    }
    // A workbook that would unpack to more than the reader can hold is refused before it is read.
    const QString tooLarge = WorkbookLimits::refusal(path);
    // WorkbookLimits answers with an empty text when the file is accepted, and with the refusal
    // message otherwise.
    if (!tooLarge.isEmpty()) {
        if (error) *error = tooLarge;
        return nullptr;
    }
    // Only the XLSX driver is allowed, so a file in another format fails here with the "not a
    // readable workbook" message instead of opening under another driver.
    const char* drivers[] = {"XLSX", nullptr};
    // An all-text sheet would otherwise give its header row as data.
    const char* options[] = {"HEADERS=FORCE", "FIELD_TYPES=AUTO", nullptr};
    const ForcedHeaders headers;
    GDALDatasetH dataset = GDALOpenEx(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers,
                                      options, nullptr);
    if (!dataset) {
        if (error) *error = QStringLiteral("Le fichier %1 n'est pas un classeur Excel (.xlsx) lisible.").arg(path);
        return nullptr;
    }
    // The constructor is private, so every Workbook comes from here; the object now owns the
    // handle, which the destructor closes.
    std::unique_ptr<Workbook> workbook(new Workbook);
    workbook->dataset_ = dataset;
    workbook->path_ = path;
    return workbook;
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    auto* dataset = static_cast<GDALDatasetH>(dataset_);
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i)
        names << QString::fromUtf8(OGR_L_GetName(GDALDatasetGetLayer(dataset, i)));
    return names;
}

Sheet Workbook::read(const QString& sheetName, const QString& range) const
{
    int columns = 0, dataRows = 0;
    if (!parseRange(range, &columns, &dataRows))
        throw DatasetError(QStringLiteral("La plage %1 de la feuille %2 n'est pas valide.").arg(range, sheetName));
    const ForcedHeaders headers;
    auto* dataset = static_cast<GDALDatasetH>(dataset_);
    OGRLayerH layer = nullptr;
    // A linear scan over the layers; the first layer whose name matches without regard to case is
    // read.
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset) && !layer; ++i) {
        OGRLayerH candidate = GDALDatasetGetLayer(dataset, i);
        if (QString::fromUtf8(OGR_L_GetName(candidate)).compare(sheetName, Qt::CaseInsensitive) == 0) layer = candidate;
    }
    if (!layer) throw DatasetError(QStringLiteral("La feuille %1 est absente du classeur.").arg(sheetName));
    Sheet sheet;
    sheet.name = sheetName;
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    // The range caps the columns: "A1:AE2" on a sheet with 20 columns gives 20 columns, and on a
    // sheet with 40 it gives 31.
    const int fields = qMin(columns, OGR_FD_GetFieldCount(definition));
    for (int f = 0; f < fields; ++f)
        sheet.columns << QString::fromUtf8(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, f)));
    // A formula written without its result would read as an empty cell.
    const QStringList formulas = WorkbookFormulas::withoutValue(path_, sheetName, columns, dataRows + 1);
    if (!formulas.isEmpty())
        throw DatasetError(QStringLiteral("feuille %1, cellule %2 : formule sans valeur enregistrée : ouvrez et "
                                          "enregistrez le classeur%3")
                               .arg(sheetName, formulas.first(),
                                    formulas.size() > 1 ? QStringLiteral(" (%1 cellules en tout)").arg(formulas.size())
                                                        : QString()));
    // Reading restarts from the first data row, so reading the same sheet twice gives the same
    // rows.
    OGR_L_ResetReading(layer);
    // Stops at the range's row count or at the end of the sheet; a sheet shorter than its range is
    // not an error.
    while (sheet.rows.size() < dataRows) {
        OGRFeatureH feature = OGR_L_GetNextFeature(layer);
        if (!feature) break;
        QVector<QVariant> row;
        row.reserve(fields);
        for (int f = 0; f < fields; ++f) row << cell(feature, f);
        OGR_F_Destroy(feature);
        sheet.rows << row;
    }
    // The rows below the range are not read, but told: a form may have more than the range holds.
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        bool filled = false;
        for (int f = 0; f < OGR_F_GetFieldCount(feature) && !filled; ++f)
            filled = OGR_F_IsFieldSetAndNotNull(feature, f) && OGR_F_GetFieldAsString(feature, f)[0] != '\0';
        OGR_F_Destroy(feature);
        if (filled) ++sheet.leftOut;
    }
    if (sheet.leftOut > 0) {
        // dataRows + 1 is the range's last workbook row: for "A1:AE2", rows beyond row 2 are
        // reported.
        const QString notice = QStringLiteral("La feuille %1 a %2 ligne(s) au-delà de la ligne %3, où s'arrête sa lecture : "
                                   "elles n'ont pas été importées.")
                        .arg(sheetName)
                        .arg(sheet.leftOut)
                        .arg(dataRows + 1);
        // The list is kept across reads of this Workbook without duplicates, so reading the same
        // sheet twice reports it only once.
        if (!leftOut_.contains(notice)) leftOut_ << notice;
    }
    // A sheet holding its header alone comes as one data row under the driver's own names
    // (Field1, Field2…): that row is the header, and the sheet has no data.
    if (sheet.rows.size() == 1 && OGR_L_GetFeatureCount(layer, TRUE) == 1) {
        // A sheet with no columns is left as it is.
        bool defaultNames = !sheet.columns.isEmpty();
        for (int f = 0; f < sheet.columns.size() && defaultNames; ++f)
            defaultNames = sheet.columns[f] == QStringLiteral("Field%1").arg(f + 1);
        if (defaultNames) {
            for (int f = 0; f < sheet.columns.size(); ++f) sheet.columns[f] = sheet.rows[0].value(f).toString();
            sheet.rows.clear();
        }
    }
    return sheet;
}

bool parseRange(const QString& range, int* columns, int* dataRows)
{
    // The range must start at A1 and end with one to three letters and a row number; surrounding
    // blanks are trimmed and the letters may be in either case.
    static const QRegularExpression pattern(QStringLiteral("^A1:([A-Za-z]{1,3})([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(range.trimmed());
    if (!match.hasMatch()) return false;
    const int lastRow = match.captured(2).toInt();
    // A row number of 0, or one too large for toInt (which then gives 0), is refused; "A1:C1" is
    // accepted with 0 data rows, that is, a header alone.
    if (lastRow < 1) return false;
    *columns = columnNumber(match.captured(1));
    *dataRows = lastRow - 1;
    return true;
}

QString sheetError(const QString& sheet, const QString& what)
{
    // The sheet is named in lower case, whatever case the importer asked for.
    return QStringLiteral("Une erreur est survenue dans la feuille « %1 » du classeur du formulaire terrain : %2")
        .arg(sheet.toLower(), what);
}

QString valueError(const QString& column, int workbookRow, const QString& value, const QString& reason)
{
    return QStringLiteral("colonne %1, ligne %2, valeur « %3 » : %4").arg(column).arg(workbookRow).arg(value.left(50), reason);
}

} // namespace FieldWorkbook
