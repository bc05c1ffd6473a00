#pragma once
// The yearly layers handed to the two regional agencies and to the ministry: the works executed
// in a closed year and the management-plan stands of the plans made that year. Each run selects
// its rows with one bound query, looks every record's polygons up through the link checks (one
// key index per run) and writes its export file once. Runs without a screen: the caller passes
// the database, the folder, the role layers and what to do with progress and the report.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVector>
#include <functional>

#include "map/ExportFieldSets.h"

class QgsVectorLayer;

namespace YearPrompt {
inline const QString Title = QStringLiteral("KALDO Géomatique");
inline const QString Prompt = QStringLiteral("Entrez l'année de référence");
// The prompt's starting text: last year.
QString defaultYear(const QDate& today);
// Four digits, else false with a French message.
bool check(const QString& text, QString* error);
} // namespace YearPrompt

class YearlyExports {
public:
    struct Context {
        QSqlDatabase db;
        QString folder;                  // where the files go (the per-user folder)
        QgsVectorLayer* works = nullptr; // role layers, null when not loaded
        QgsVectorLayer* stands = nullptr;
        int epsg = 0;                    // 32180 + MTM zone
        std::function<void(int done, int total)> progress;
        std::function<void(const QUrl&)> openUrl; // shows the ministry's validation report
    };

    struct Outcome {
        bool written = false;   // the export file was written
        bool refused = false;   // the ministry validation refused the export
        QString path;           // the export file
        QString layerName;      // its name in the viewer
        int exported = 0;       // lines or stands with a polygon
        int skipped = 0;        // lines or stands without one
        QString message;        // closing message or reason
    };

    explicit YearlyExports(Context context);

    // year: four digits, already checked with YearPrompt::check.
    Outcome worksFirstAgency(const QString& year);
    Outcome planFirstAgency(const QString& year);
    Outcome worksSecondAgency(const QString& year);
    Outcome planSecondAgency(const QString& year);
    // agencyCaption: the caption of the agency's menu item (its code is the first two characters).
    Outcome ministry(const QString& year, const QString& agencyCaption);

    // The validation report of the ministry export.
    static inline const QString ReportName = QStringLiteral("Rapport_validation_partage_mrn.csv");
    // Year and month of the execution date ("yyyy-mm-dd") followed by the report number: 23051.
    static QString reportKey(const QVariant& dateExc, const QString& noRap);

private:
    using Row = QVector<QVariant>;
    using Rows = QVector<Row>;
    // The rows of a bound query (read whole: the ministry export goes over them twice).
    Rows rows(const QString& sql, const QVariantMap& values, int columns) const;
    // One export file: each row handed to the link check that adds its polygons (answering whether
    // it had any), progress told, the file written once at the end.
    Outcome write(const QString& id, const QVector<ExportFieldSets::Field>& fields, const Rows& rows,
                  const std::function<bool(class ExportLayer&, const Row&)>& link);
    // A run whose failure (thrown as a French message) becomes the outcome's message.
    static Outcome guarded(const std::function<Outcome()>& work);
    void progress(int done, int total) const;

    Context c_;
};
