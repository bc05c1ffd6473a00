#pragma once
// The report catalogue's window: every list, letter, label sheet and works report goes through
// InitRapports. The window itself only shows for the works programming grid (PRG); otherwise it
// holds the request while the preview, the archive or the designer deal with it.
#include <QSqlDatabase>
#include <QWidget>

#include "reports/ReportCatalogue.h"

class QTableView;

class TRapports : public QWidget, private CatalogueScreens {
    Q_OBJECT
public:
    explicit TRapports(QWidget* parent = nullptr);

    void InitRapports(QObject* Sender, const QString& Choix_rap, const QString& Mrequete, const QString& Mtravaux,
                      const QString& Mtitre, const QString& Mordre, const QString& Metat, const QString& Mprog,
                      const QString& Menv_b, bool Ok_archive, const QString& Autre_rtm);

    // The database of the reports; the data module's main connection unless set.
    void setDatabase(const QSqlDatabase& db) { db_ = db; }
    // Where the map result goes; without one no map result is built.
    void setMapResultLayer(MapResultLayer* layer) { map_ = layer; }
    ReportCatalogue::Outcome lastOutcome() const { return outcome_; }

private:
    void design(const CataloguePrint& print) override;
    void preview(const CataloguePrint& print) override;
    void programming(const ConditionText::Bound& statement) override;

    QSqlDatabase db_;
    MapResultLayer* map_ = nullptr;
    QTableView* grid_ = nullptr;
    ReportCatalogue::Outcome outcome_ = ReportCatalogue::Outcome::Failed;
};

extern TRapports* Rapports;
