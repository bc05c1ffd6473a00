#pragma once
// The pipelines of one report run as the templates name them. The main pipeline's columns are
// named plainly ("NOM_PROD") or with its user name ("BDEPipeline1.NOM_PROD"); the second pipeline
// ("BDEPipeline2.ESS_INV1") follows the main row's No_presc; the companion pipelines
// ("DBPipeline_c_4.NO_PEUP") show their first row; the picture and text holders ("Vue_presc",
// "Memo_env") show the files of the current main row.
#include <QHash>
#include <QString>
#include <memory>

#include "platform/Paths.h"
#include "reports/ReportDataSource.h"

// Always held by a shared_ptr (std::make_shared): its data sources share it.
class ReportPipelines : public ReportExtraValues, public std::enable_shared_from_this<ReportPipelines> {
public:
    struct Tables {
        std::shared_ptr<ReportTable> main;
        std::shared_ptr<ReportTable> second;
        QHash<QString, std::shared_ptr<ReportTable>> companions; // by pipeline user name
    };
    // imagesRoot empty: no pictures (the holders stay empty).
    ReportPipelines(Tables tables, int pageCode, const QString& imagesRoot);

    QVariant value(int row, const QString& name, bool* found) const override;
    QStringList names() const override;

    // A fresh data source over the main pipeline (the report engine owns and deletes it).
    KReportDataSource* createDataSource() const;
    std::shared_ptr<const ReportTable> mainTable() const { return tables_.main; }
    // The same pipelines over other main rows (a part of these).
    std::shared_ptr<ReportPipelines> withMainRows(std::shared_ptr<ReportTable> rows) const;

private:
    QVariant holderValue(int row, const QString& holder) const;

    Tables tables_;
    int pageCode_;
    QString imagesRoot_;
    // The second row of a main row: the first with the same No_presc (without regard to case), else
    // the first without a No_presc (a job with one second row leaves it empty), else none.
    QHash<QString, int> secondRowByPresc_;
    int secondRowForAll_ = -1;
    // The files and contents of the last row asked for: the engine asks for each holder several
    // times per row.
    mutable int filesRow_ = -1;
    mutable QHash<QString, QString> files_;
    mutable QHash<QString, QVariant> contents_;
    // The picture folders as listed at the first row, for every row of this call and its parts.
    std::shared_ptr<Paths::FolderListings> listings_ = std::make_shared<Paths::FolderListings>();
};
