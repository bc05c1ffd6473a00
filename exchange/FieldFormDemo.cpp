/*
 * Writes three demonstration workbooks in the shape the field forms deliver into
 * <dataRoot>/Formulaires: a prescription, the stands of its lot and an execution report. Their
 * data comes from records picked in the database, with GPS points placed on the demonstration
 * map's shapes. write() registers GDAL, then calls the three builders in order; the prescription
 * builder fills noPresc and idProp, which the stand builder needs to find the lot. Workbook wraps
 * GDAL's XLSX writer, removes any unfinished file and checks the finished one by reading it back.
 * MapPlaces turns a shape's extent into WGS 84 points. Every failure is a Failure, which write()
 * turns into one French error text.
 */
#include "exchange/FieldFormDemo.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cmath>
#include <memory>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "exchange/FieldPrescriptionImport.h"
#include "exchange/FieldWorkbook.h"
#include "exchange/StandImport.h"

namespace FieldFormDemo {

namespace {

// The one exception type of these builders; write() catches it.
struct Failure {
    QString text;
};

using Rows = QList<QVariantList>;

// Values are bound positionally in list order. Each row is copied as a list of all its columns,
// and a prepare or exec error throws Failure with the driver's text.
Rows select(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw Failure{q.lastError().text()};
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw Failure{q.lastError().text()};
    Rows rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
        rows << row;
    }
    return rows;
}

// Further rows are ignored, so each query's ORDER BY decides which record is used.
QVariantList first(const QSqlDatabase& db, const QString& sql, const QString& missing, const QVariantList& values = {})
{
    const Rows rows = select(db, sql, values);
    if (rows.isEmpty()) throw Failure{missing};
    return rows.first();
}

// A workbook written by GDAL's own writer, which makes a number cell of a number column, a date
// cell of a date column and a text cell of anything else. The file is made when it is closed.
class Workbook {
public:
    explicit Workbook(const QString& path) : path_(path)
    {
        // The writer refuses a file that is there already: a demonstration root is new anyway.
        GDALDriverH driver = GDALGetDriverByName("XLSX");
        // A missing XLSX driver and a failed create end in the same Failure. The zero sizes and
        // GDT_Unknown make a vector-only dataset.
        if (driver) dataset_ = GDALCreate(driver, QFile::encodeName(path).constData(), 0, 0, 0, GDT_Unknown, nullptr);
        if (!dataset_) throw Failure{QStringLiteral("Le classeur %1 ne peut pas être créé : %2").arg(path, lastError())};
    }
    // close() sets dataset_ to null, so a workbook that was closed is never removed here.
    ~Workbook()
    {
        if (dataset_) {
            GDALClose(dataset_);
            QFile::remove(path_);  // abandoned half-way: no half-made workbook stays
        }
    }

    // A sheet: its header row, then its rows (a null QVariant leaves the cell empty).
    void sheet(const char* name, const QStringList& header, const Rows& rows)
    {
        // wkbNone: a sheet is a layer without geometry. Its name is kept for the read-back check
        // in close().
        OGRLayerH layer = GDALDatasetCreateLayer(dataset_, name, nullptr, wkbNone, nullptr);
        if (!layer) throw Failure{lastError()};
        sheets_ << QString::fromLatin1(name);
        // The writer puts the column names in the first row only above a data row. A sheet with
        // none is written as one row of values, the names, under the driver's own column names
        // (Field1, Field2…), which it leaves out: what a field form gives for an empty sheet.
        const bool headerOnly = rows.isEmpty();
        // Column types come from the data through type(). In the header-only case every column is
        // text, since the one row holds the names.
        for (int c = 0; c < header.size(); ++c) {
            const QString fieldName = headerOnly ? QStringLiteral("Field%1").arg(c + 1) : header[c];
            OGRFieldDefnH field = OGR_Fld_Create(fieldName.toUtf8().constData(), headerOnly ? OFTString : type(rows, c));
            const OGRErr made = OGR_L_CreateField(layer, field, TRUE);
            OGR_Fld_Destroy(field);
            if (made != OGRERR_NONE) throw Failure{lastError()};
        }
        // For example, header {"A", "B"} with no rows makes text fields Field1 and Field2 and one
        // feature holding "A" and "B". Cells past the header or the row are skipped, so a short
        // row leaves its last cells empty.
        for (const QVariantList& row : headerOnly ? Rows{QVariantList(header.cbegin(), header.cend())} : rows) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            for (int c = 0; c < header.size() && c < row.size(); ++c) set(feature, c, row[c]);
            const OGRErr added = OGR_L_CreateFeature(layer, feature);
            OGR_F_Destroy(feature);
            if (added != OGRERR_NONE) throw Failure{lastError()};
        }
    }

    // The writer says nothing when the disk is full (the file is left empty or cut short): the
    // workbook is read back, and must show every sheet written.
    void close()
    {
        // The error state is reset just before GDALClose, where the file is actually written. Only
        // a failure during that close counts, whether CE_Failure or CE_Fatal.
        CPLErrorReset();
        GDALClose(dataset_);
        dataset_ = nullptr;
        QString why = CPLGetLastErrorType() >= CE_Failure ? lastError() : QString();
        if (why.isEmpty()) {
            // The names must match the written ones in order. A file that cannot be opened keeps
            // the reader's message in why.
            const auto written = FieldWorkbook::Workbook::open(path_, &why);
            if (written && written->sheetNames() != sheets_) why = QStringLiteral("des feuilles manquent à la relecture.");
            else if (written) return;
        }
        // Every failing path removes the file before throwing. dataset_ is already null, so the
        // destructor does not act again.
        QFile::remove(path_);
        throw Failure{QStringLiteral("Le classeur %1 n'a pas pu être écrit : %2").arg(path_, why)};
    }

private:
    static QString lastError() { return QString::fromUtf8(CPLGetLastErrorMsg()); }
    // The first non-null value decides: a date gives a date column, an int, long long or double a
    // number column, anything else text. Numeric strings such as "3" stay text, and an all-null
    // column is text. For example, a column holding a null then 12000 is a number column.
    static OGRFieldType type(const Rows& rows, int column)
    {
        for (const QVariantList& row : rows) {
            const QVariant v = row.value(column);
            if (v.isNull()) continue;
            if (v.type() == QVariant::Date) return OFTDate;
            if (v.type() == QVariant::Double || v.type() == QVariant::Int || v.type() == QVariant::LongLong) return OFTReal;
            return OFTString;
        }
        return OFTString;
    }
    static void set(OGRFeatureH feature, int c, const QVariant& v)
    {
        if (v.isNull()) return;
        if (OGR_Fld_GetType(OGR_F_GetFieldDefnRef(feature, c)) == OFTDate) {
            const QDate d = v.toDate();
            OGR_F_SetFieldDateTime(feature, c, d.year(), d.month(), d.day(), 0, 0, 0, 0);
        } else if (OGR_Fld_GetType(OGR_F_GetFieldDefnRef(feature, c)) == OFTReal) {
            OGR_F_SetFieldDouble(feature, c, v.toDouble());
        } else {
            OGR_F_SetFieldString(feature, c, v.toString().toUtf8().constData());
        }
    }

    QString path_;
    GDALDatasetH dataset_ = nullptr;
    QStringList sheets_;
};

// Where a shape of the demonstration map lies, in WGS 84 as the field forms' GPS gives it.
class MapPlaces {
public:
    explicit MapPlaces(const QString& projectFolder) : folder_(projectFolder)
    {
        // Longitude first, as x, which is the order points() writes as longitude then latitude.
        wgs84_ = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84_, 4326);
        OSRSetAxisMappingStrategy(wgs84_, OAMS_TRADITIONAL_GIS_ORDER);
    }
    ~MapPlaces() { OSRRelease(wgs84_); }

    struct Place {
        OGREnvelope extent;
        std::shared_ptr<void> transform;  // OGRCoordinateTransformationH
        // The point at fractions (fx, fy) of the shape's extent from its south-west corner.
        QPointF at(double fx, double fy) const
        {
            // For example, fx 0.5 and fy 0.5 is the centre of the extent. The point is converted
            // in place from the layer's system, and a failed conversion throws.
            double x = extent.MinX + fx * (extent.MaxX - extent.MinX), y = extent.MinY + fy * (extent.MaxY - extent.MinY);
            if (!OCTTransform(static_cast<OGRCoordinateTransformationH>(transform.get()), 1, &x, &y, nullptr))
                throw Failure{QStringLiteral("Les coordonnées de démonstration ne peuvent pas être converties.")};
            return QPointF(x, y);
        }
    };

    // The shape of file whose field holds key (compared here, never put in a filter).
    Place find(const QString& file, const char* field, const QString& key) const
    {
        const QString path = QDir(folder_).filePath(file);
        const char* drivers[] = {"ESRI Shapefile", nullptr};
        // Only the shapefile driver is allowed, read-only. The dataset and each feature are freed
        // by shared_ptr deleters on every exit, throws included.
        GDALDatasetH ds = GDALOpenEx(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers,
                                     nullptr, nullptr);
        if (!ds) throw Failure{QStringLiteral("La couche de démonstration %1 est absente.").arg(path)};
        const std::shared_ptr<void> closing(ds, [](void* d) { GDALClose(d); });
        OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
        const int index = layer ? OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), field) : -1;
        OGRSpatialReferenceH srs = layer ? OGR_L_GetSpatialRef(layer) : nullptr;
        // A missing layer, field or spatial reference all give the same "no field" message.
        if (index < 0 || !srs) throw Failure{QStringLiteral("La couche %1 n'a pas de champ %2.").arg(path, field)};
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            const std::shared_ptr<void> freeing(feature, [](void* f) { OGR_F_Destroy(f); });
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            // Features without geometry are skipped. The field text is trimmed, then compared
            // exactly and case-sensitively with key, and the first match wins.
            if (!geometry || QString::fromUtf8(OGR_F_GetFieldAsString(feature, index)).trimmed() != key) continue;
            Place place;
            OGR_G_GetEnvelope(geometry, &place.extent);
            // The layer's reference is cloned so the axis order can be set without touching the
            // layer's own. The clone is released as soon as the transformation is made.
            OGRSpatialReferenceH source = OSRClone(srs);
            OSRSetAxisMappingStrategy(source, OAMS_TRADITIONAL_GIS_ORDER);
            OGRCoordinateTransformationH transform = OCTNewCoordinateTransformation(source, wgs84_);
            OSRRelease(source);
            if (!transform) throw Failure{QStringLiteral("Le système de coordonnées de %1 est inconnu.").arg(path)};
            // The transformation outlives the dataset, which closes on return, and is destroyed
            // with the last copy of the Place.
            place.transform.reset(transform, [](void* t) { OCTDestroyCoordinateTransformation(t); });
            return place;
        }
        // Reached when no feature's field matched key.
        throw Failure{QStringLiteral("La forme %1 est absente de la couche %2.").arg(key, path)};
    }

private:
    QString folder_;
    OGRSpatialReferenceH wgs84_;
};

// GPS points spread over a shape: rows of (keys…, longitude, latitude), coordinates to 7 decimals;
// start: the place of the first in the walk, so that clusters do not fall on plots.
Rows points(const MapPlaces::Place& place, const QList<QStringList>& keys, int start = 0)
{
    Rows rows;
    // Position i runs from start, not 0, so a later call can continue the walk. The column i % 3
    // gives fx 0.2, 0.5 or 0.8, the row (i / 3) % 2 gives fy 0.25 or 0.75, and each full group of
    // six adds 0.1. For example, i = 7 gives fx 0.5 and fy 0.25 + 0.1 = 0.35.
    for (int i = start; i < start + keys.size(); ++i) {
        // A grid of three across, as a technician walks the plots line by line.
        const double fx = 0.2 + 0.3 * (i % 3), fy = 0.25 + 0.5 * ((i / 3) % 2) + 0.1 * (i / 6);
        // fy is capped at 0.95 so that late positions stay inside the extent.
        const QPointF p = place.at(fx, qMin(fy, 0.95));
        QVariantList row;
        for (const QString& k : keys[i - start]) row << k;
        // Each row is its key texts followed by longitude and latitude, each rounded to 7
        // decimals.
        row << std::round(p.x() * 1e7) / 1e7 << std::round(p.y() * 1e7) / 1e7;
        rows << row;
    }
    return rows;
}

QString prescriptionWorkbook(const QSqlDatabase& db, const MapPlaces& map, const QString& folder, Workbooks& out)
{
    // A prescription a technician can still fill: not sent (a sent one is locked), no line
    // executed or invoiced, no report.
    const QVariantList p = first(db,
                                 QStringLiteral("SELECT p.NO_PRESC, p.ID_PROP, p.NOM_P FROM Inf_pres p WHERE "
                                                "COALESCE(TRIM(p.NO_ENVOI), '') = '' AND NOT EXISTS "
                                                "(SELECT 1 FROM Banque_t b WHERE b.NO_PRESC = p.NO_PRESC AND b.ETAT IN "
                                                "('PE', 'PF')) AND NOT EXISTS (SELECT 1 FROM Inf_rap r WHERE r.NO_PRESC = "
                                                "p.NO_PRESC) ORDER BY p.NO_PRESC"),
                                 QStringLiteral("Aucune prescription de démonstration sans exécution."));
    // The first qualifying prescription by number. Its number and owner id go into out for the
    // stand builder and the caller.
    const QString noPresc = p[0].toString();
    out.noPresc = noPresc;
    out.idProp = p[1].toString();
    const QString path = QDir(folder).filePath(QStringLiteral("Prescription_%1.xlsx").arg(noPresc));
    Workbook book(path);
    // One description row that names the stand's NOM_P.
    book.sheet("pres_mem", {"NO_PRESC", "DESCRIP"},
               {{noPresc, QStringLiteral("Visite terrain : peuplement %1 vérifié, travaux prévus confirmés. Accès par le "
                                         "chemin nord, sentiers aux 20 m, bande riveraine le long du ruisseau.")
                              .arg(p[2].toString())}});
    // The single inf_pres row below has exactly one value per column, 31 in all. Quoted numbers
    // there make text columns, and bare numbers make number columns.
    const QStringList presColumns = {"PPRODUIT", "PAPPAREI", "PTNM_TOT", "NOM_P", "HAUT", "AGE", "DENSITE", "COUV",
                                     "STOCK", "MORT", "REG_R_F", "REG_F_R", "REG_F_RT", "CLASSE_S", "RESP", "ORIG_PEUP",
                                     "PENTE_C", "DEPOT_C", "DRAIN_C", "TYPE_ECOL", "ZONES_AFF", "EXECUTANT", "TIGES_QUAL",
                                     "CIME_VERTE", "ARB_F_FSC", "PCT_QUAL", "TI_OPP_L", "TI_OPP_H", "TI_OPP_F", "TIGE_OPP",
                                     "NB_MICRO"};
    book.sheet("inf_pres", presColumns,
               {{"Sciage", "Débroussailleuse", 12000, p[2], "3", "30", "B", "NaN", "", "M", 10, 20, 30, "II",
                 "Julie Després", "N", "C", "1A", "30", "MS22", "Aucune", "Coopérative sylvicole du Roc", 75, 40, "O", 60, 5, 6, 7, 8,
                 3}});
    book.sheet("demande", {"ESSENCE", "TYPE", "ESPACEMENT", "PROVENANCE"},
               {{"EPN", "RC", "2 m", "Pépinière du Roc"}, {"EPB", "RC", "2 m", "Pépinière du Roc"}});
    // The lines of the prescription, numbered as the form numbers them, on the lot's envelope.
    Rows lines;
    // Every line is written as text, with class "1". A prescription without lines gives a sheet of
    // the header row alone.
    for (const QVariantList& l : select(db, QStringLiteral("SELECT NO_LIGNE, CODE_INT, ENV_BUDGET FROM Banque_t WHERE "
                                                           "NO_PRESC = ? ORDER BY NO_LIGNE"),
                                        {noPresc}))
        lines << QVariantList{l[0].toString(), l[1].toString(), "1", l[2].toString()};
    book.sheet("banque_t", {"NO_LIGNE", "CODE_INT", "CLASSE_T", "ENV_BUDGET"}, lines);
    const QStringList types = {"Chemin nord", "Porteur", "Sciage 8 pi", "Bande riveraine", "Présence", "Sol humide", "Camion"};
    Rows quote;
    // One devis row per quoteItems() entry, its first member as the item. Types go by position;
    // past the seventh entry, types.value(i) gives a default QString.
    for (int i = 0; i < FieldPrescriptionImport::quoteItems().size(); ++i)
        quote << QVariantList{FieldPrescriptionImport::quoteItems()[i].first, types.value(i), QVariant(), QVariant()};
    book.sheet("devis", {"Devis", "Type", "Note", "Autre"}, quote);
    Rows species;
    int s = 0;
    for (const QVariantList& e :
         select(db, QStringLiteral("SELECT ESSENCE FROM Presc_inv WHERE NO_PRESC = ? ORDER BY ID"), {noPresc})) {
        // s is incremented after the basal area is taken and before the count. The first species
        // gets basal area 14 and 1200 stems, the second 10 and 900.
        const double basal = 14.0 - 4 * s++;
        species << QVariantList{e[0].toString(), 1500 - 300 * s, 400, 16.5, 85.0, basal, basal * 0.6, QVariant(), QVariant()};
    }
    book.sheet("presc_inv",
               {"ESSENCE", "TNM_NB_HA", "TM_NB_HA", "TM_DIAM", "VOL_HA", "SURFT_HA", "SURFT_RES", "POURC_ENL", "X"}, species);
    // The parcel shape whose ID_PRESC is the prescription number; without one the whole build
    // fails.
    const MapPlaces::Place parcel = map.find(QStringLiteral("Parcelles_prescrites.shp"), "ID_PRESC", noPresc);
    QList<QStringList> plots, clusters;
    for (int i = 1; i <= 6; ++i) plots << QStringList{QString::number(i)};
    clusters << QStringList{"G1"} << QStringList{"G2"};
    book.sheet("pe_xy", {"NO_PE", "longitude", "latitude"}, points(parcel, plots));
    // The clusters start at position 6, after the six plots, so G1 and G2 take fresh grid places
    // rather than the first plots' places.
    book.sheet("gr_xy", {"NO_GR", "longitude", "latitude"}, points(parcel, clusters, plots.size()));
    // The path is returned only after the workbook was written and read back.
    book.close();
    return path;
}

QString standWorkbook(const QSqlDatabase& db, const MapPlaces& map, const QString& folder, Workbooks& out)
{
    // A property may hold several lots: the lot's own number tells them apart.
    const QVariantList lot = first(db, QStringLiteral("SELECT NO_ACT, NO_PROP, LOT FROM Inf_prop WHERE ID_PROP = ?"),
                                   QStringLiteral("Le lot de démonstration est absent."), {out.idProp});
    // For example, NO_ACT 12, NO_PROP 3 and LOT 2 give Peuplements_12-3_lot2.xlsx.
    const QString path = QDir(folder).filePath(
        QStringLiteral("Peuplements_%1-%2_lot%3.xlsx").arg(lot[0].toString(), lot[1].toString(), lot[2].toString()));
    // The lot's stands surveyed again: the same stands, new texts, one inventory plot more.
    QStringList standHeader = StandImport::standColumns();
    standHeader << "ESS_P" << "ESS_P_SI";
    // ID_PEUP is selected ahead of the header's columns, so each row has one value more than
    // standHeader, and stand.mid(1) drops it. stand[1], the first header column, serves as the
    // stand's number.
    const Rows stands = select(db, QStringLiteral("SELECT ID_PEUP, %1 FROM Inf_peup WHERE ID_PROP = ? ORDER BY NO_PEUP")
                                       .arg(standHeader.join(QStringLiteral(", "))),
                               {out.idProp});
    // A lot without stands fails here, before any file exists.
    if (stands.isEmpty()) throw Failure{QStringLiteral("Le lot de démonstration n'a pas de peuplement.")};
    Rows standRows, texts, works, inventory, plotRows, clusterRows;
    QStringList inventoryHeader = {"NO_PEU"};
    inventoryHeader << StandImport::inventoryColumns();
    for (const QVariantList& stand : stands) {
        const QString id = stand[0].toString(), number = stand[1].toString();
        const QVariantList row = stand.mid(1);
        standRows << row;
        texts << QVariantList{number, QStringLiteral("Peuplement revu sur le terrain : %1, bonne vigueur.").arg(row[1].toString()),
                              QStringLiteral("Dégagement de la régénération l'an prochain."), QStringLiteral("Ravage de cerfs au sud.")};
        // One inventory row per stand is required; a missing one fails the whole build.
        const QVariantList inv = first(db, QStringLiteral("SELECT %1 FROM Inf_inv WHERE ID_PEUP = ?")
                                               .arg(StandImport::inventoryColumns().join(QStringLiteral(", "))),
                                       QStringLiteral("L'inventaire du peuplement %1 est absent.").arg(number), {id});
        QVariantList invRow{number};
        invRow << inv;
        invRow[1] = 6;  // NB_PE: one plot more than the first inventory
        inventory << invRow;
        // The stand's shape by ID_PEUP. Its two plots take grid places 0 and 1 and its cluster
        // place 2, so the three never share a point.
        const MapPlaces::Place strip = map.find(QStringLiteral("Peuplements.shp"), "ID_PEUP", id);
        plotRows << points(strip, {{number, QStringLiteral("%1-1").arg(number)}, {number, QStringLiteral("%1-2").arg(number)}});
        clusterRows << points(strip, {{number, QStringLiteral("G%1").arg(number)}}, 2);
    }
    const QVariantList work = first(db, QStringLiteral("SELECT CODE_INT FROM Taux ORDER BY CODE_INT"),
                                    QStringLiteral("Aucun taux de démonstration."));
    // A single work line on the first stand, using the lowest CODE_INT of Taux.
    works << QVariantList{stands.first()[1].toString(), work[0].toString(), 1.5, "2027", "2", "PG"};
    // Created only after every query ran, so a Failure above leaves no file at all.
    Workbook book(path);
    book.sheet("inf_peup", standHeader, standRows);
    book.sheet("mem_peup", {"NO_PEUP", "MEMO_PEUP", "MEMO_TRAV", "MEMO_FAUN"}, texts);
    book.sheet("banque_t", {"NO_PEU", "CODE_INT", "SUPERF_P", "PROGRAM", "PRIORITE", "ETAT"}, works);
    book.sheet("inf_inv", inventoryHeader, inventory);
    book.sheet("pe_xy", {"NUM_PEU", "NUM_PE", "longitude", "latitude"}, plotRows);
    book.sheet("gr_xy", {"NUM_PEU", "NUM_GR", "longitude", "latitude"}, clusterRows);
    book.close();
    return path;
}

QString reportWorkbook(const QSqlDatabase& db, const MapPlaces& map, const QString& folder, Workbooks& out)
{
    // A report still open to its field form: none of its lines invoiced nor archived.
    const QVariantList r = first(
        db,
        QStringLiteral("SELECT r.NO_PRESC, r.NO_RAP FROM Inf_rap r WHERE EXISTS (SELECT 1 FROM Banque_f f WHERE "
                       "f.NO_PRESC = r.NO_PRESC AND f.NO_RAP = r.NO_RAP) AND NOT EXISTS (SELECT 1 FROM Banque_f f WHERE "
                       "f.NO_PRESC = r.NO_PRESC AND f.NO_RAP = r.NO_RAP AND COALESCE(f.NO_FACT, '') <> '') AND NOT EXISTS "
                       "(SELECT 1 FROM Banque_h h WHERE h.NO_PRESC = r.NO_PRESC AND h.NO_RAP = r.NO_RAP) "
                       "ORDER BY r.NO_PRESC, r.NO_RAP"),
        QStringLiteral("Aucun rapport d'exécution de démonstration sans facture."));
    out.reportPresc = r[0].toString();
    out.noRap = r[1].toString();
    const QString path = QDir(folder).filePath(QStringLiteral("Rapport_%1-%2.xlsx").arg(out.reportPresc, out.noRap));
    // The same two bound values serve both queries of the report.
    const QVariantList params{out.reportPresc, out.noRap};
    Workbook book(path);
    book.sheet("rap_mem", {"NO_PRESC", "DESCRIP"},
               {{out.reportPresc, QStringLiteral("Travaux vérifiés sur le terrain : superficie mesurée au GPS, "
                                                 "sentiers conformes, aucun dommage aux tiges résiduelles.")}});
    // A fixed day of last year; DATE_TRAIT is nine days earlier. Both are QDate values, so both
    // become date columns.
    const QDate done(QDate::currentDate().year() - 1, 8, 21);
    book.sheet("inf_rap",
               {"SURF_RES_R", "LARG_CH", "BLESSURE", "EFF_TRAIT", "NB_M_SITE", "EQUIP", "DATE_TRAIT", "EXECUTANT",
                "RESP_EX", "CONFORME", "TYPE_DEBAR", "NBR_SEMAN", "DATE_TR_F", "NOUV_APPEL"},
               {{"12", "4", "Aucune", "Bonne", "3", "Débroussailleuse", done.addDays(-9), "Coopérative sylvicole du Roc",
                 "Martin L'Espérance", "O", "Porteur", "2", done, "NaN"}});
    Rows plants;
    // Plant requests are copied as selected, four columns per row.
    for (const QVariantList& d : select(db, QStringLiteral("SELECT ESSENCE, TYPE_PLANT, ESPACEMENT, PROVENANCE FROM Demande "
                                                           "WHERE NO_PRESC = ? AND NO_RAP = ? ORDER BY ID"),
                                        params))
        plants << d;
    book.sheet("demande", {"ESSENCE", "TYPE", "ESPACEMENT", "PROVENANCE"}, plants);
    // The report's lines with the area measured on the ground.
    Rows lines;
    // Each surface is reduced by 10% and rounded to one decimal. For example, 4.37 × 0.9 = 3.933
    // gives 3.9.
    for (const QVariantList& l :
         select(db, QStringLiteral("SELECT NO_LIGNE, CODE_ACT, CODE_INT, CODE_TRAV, ENV_BUDGET, SUPERFICIE FROM Banque_f "
                                   "WHERE NO_PRESC = ? AND NO_RAP = ? ORDER BY NO_LIGNE"),
                params))
        lines << QVariantList{l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString(), l[4].toString(),
                              std::round(l[5].toDouble() * 0.9 * 10) / 10};
    book.sheet("banque_f", {"NO_LIGNE", "CODE_ACT", "CODE_INT", "CODE_TRAV", "ENV_BUDGET", "SUPERFICIE"}, lines);
    // The parcel of the report's own prescription, looked up by ID_PRESC.
    const MapPlaces::Place parcel = map.find(QStringLiteral("Parcelles_prescrites.shp"), "ID_PRESC", out.reportPresc);
    book.sheet("pe_xy", {"NO_PE", "longitude", "latitude"}, points(parcel, {{"1"}, {"2"}, {"3"}, {"4"}}));
    // Four plots take places 0 to 3, and the cluster takes place 4.
    book.sheet("gr_xy", {"NO_GR", "longitude", "latitude"}, points(parcel, {{"G1"}}, 4));
    book.close();
    return path;
}

} // namespace

// The workbooks' folder, Formulaires under the data root.
QString folder(const QString& dataRoot) { return QDir(dataRoot).filePath(QStringLiteral("Formulaires")); }

bool write(const QString& dataRoot, const QSqlDatabase& db, Workbooks* written, QString* error)
{
    // Registers GDAL's drivers before Workbook and MapPlaces look up the XLSX and shapefile
    // drivers.
    GDALAllRegister();
    const QString target = folder(dataRoot);
    Workbooks out;
    try {
        if (!QDir().mkpath(target)) throw Failure{QStringLiteral("Impossible de créer le répertoire %1.").arg(target)};
        // The shapefiles are read from <dataRoot>/Projet.
        const MapPlaces map(QDir(dataRoot).filePath(QStringLiteral("Projet")));
        // The order matters: each builder reads what the previous one put in out.
        out.prescription = prescriptionWorkbook(db, map, target, out);
        out.stands = standWorkbook(db, map, target, out);
        out.report = reportWorkbook(db, map, target, out);
    } catch (const Failure& f) {
        if (error) *error = QStringLiteral("Les classeurs de formulaires de démonstration n'ont pas pu être écrits : %1")
                                .arg(f.text);
        return false;
    }
    if (written) *written = out;
    return true;
}

} // namespace FieldFormDemo
