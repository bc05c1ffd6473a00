#pragma once
// The two lists printed from the reference windows, their layouts shipped inside the program:
// the keyword texts of a choice list ("Liste des textes disponibles") and the works with their
// rates ("Liste des travaux et budgets"). Each page carries the print date and "Page n de N".
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class Dataset;
class KReportView;
class QLabel;
class RenderedReport;
class ReportTable;

namespace ReferenceReports {

// Rows of a keyword list as the list dataset holds them: ENTREE (the keyword's rank), MOT_CLE, and
// DESCRIP and ANGLAIS a line at a time (the keyword on its first line only).
std::shared_ptr<ReportTable> keywordRows(Dataset& list);
// The works, each with its texts and its rates (one row per rate; a work without rates once).
// The second and third rates are the agency execution and technical rates.
QString worksListStatement();
std::shared_ptr<ReportTable> worksRows(const QSqlDatabase& db);

// Any list laid out by a layout shipped in the program (a resource path), over the rows as given.
// In its texts "#PAGE#" and "#PAGES#" become the page number and count, "#PRINTED#" the printing
// date and time.
std::unique_ptr<RenderedReport> renderList(const QString& resource, const QStringList& names,
                                           const QVector<QVector<QVariant>>& rows, QString* error);

// Laid-out pages; nullptr with a French message in error.
std::unique_ptr<RenderedReport> keywordList(Dataset& list, QString* error);
std::unique_ptr<RenderedReport> worksList(const QSqlDatabase& db, QString* error);

} // namespace ReferenceReports

// The preview of one of these lists, from which it is printed (a fresh layout for the printer).
class ReferenceReportPreview : public QDialog {
    Q_OBJECT
public:
    using Renderer = std::function<std::unique_ptr<RenderedReport>(QString* error)>;
    // nullptr with the message shown when the list cannot be laid out.
    static ReferenceReportPreview* create(const Renderer& renderer, QWidget* parent);
    ~ReferenceReportPreview() override;
    int pageCount() const;

public slots:
    void printReport();

private:
    ReferenceReportPreview(Renderer renderer, std::unique_ptr<RenderedReport> pages, QWidget* parent);
    Renderer renderer_;
    std::unique_ptr<RenderedReport> pages_;
    KReportView* view_ = nullptr;
    QLabel* position_ = nullptr;
};
