#pragma once
// The on-screen preview of a report: page navigation, and printing through the print dialog.
#include <QDialog>
#include <functional>
#include <memory>

class KReportView;
class QLabel;
class QPrinter;
class RenderedReport;
class ReportRun;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(const ReportRun& run, std::unique_ptr<RenderedReport> pages, QWidget* parent = nullptr);
    // Printing lays the report out afresh on the printer the user chose.
    ReportPreview(const QString& title, std::unique_ptr<RenderedReport> pages,
                  std::function<bool(QPrinter&)> print, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const;
    int currentPage() const;

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    // Asks for a printer and prints a fresh copy of the report.
    void printReport();

private:
    void showPosition();

    std::function<bool(QPrinter&)> print_;
    std::unique_ptr<RenderedReport> pages_;
    KReportView* view_ = nullptr;
    QLabel* position_ = nullptr;
};
