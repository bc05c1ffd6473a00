#pragma once
// Operation quotes without a screen: the works lines of an owner, the quote of one line in the
// quote database, its categories, copy and paste, and the rows of the quote document. The main
// database and the quote database are separate files: their rows meet here, paired by the works
// line's ID (bt_ID = Banque_t.ID = Devis_Presc.No_Ref_Presc).
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class Dataset;
class ReportTable;

class OperationQuotes {
public:
    OperationQuotes(const QSqlDatabase& main, const QSqlDatabase& quotes) : main_(main), quotes_(quotes) {}

    // The owner's prescribed, in-progress and invoiced lines of prescriptions of the last 1825
    // days, newest first.
    void openWorksLines(Dataset& lines, const QString& owner, const QDate& today) const;

    // What a quote's conflicts with another workstation call it and its texts: the quote of its
    // works line (code and prescription, read in the main database) and the window's captions.
    void describeQuotes() const;

    // OpenDevisPresc: the quote of a works line (posting a pending edit of the former one first).
    static void openQuote(Dataset& quote, qlonglong btId);
    // One works line chosen: its quote is created when missing, its remarks taken from the
    // prescription's texts while they are empty.
    void selectLine(Dataset& quote, qlonglong btId, const QString& noPresc, const QDate& today) const;
    // A category item chosen: its description and "; " appended to the category; the quote stays
    // in edit so that typing goes on.
    static void appendCategory(Dataset& quote, const QString& column, const QString& description);
    // A category text left empty is stored as one blank.
    static void leaveCategory(Dataset& quote, const QString& column);
    // "Enregistrer".
    static void save(Dataset& quote, qlonglong btId, const QDate& today);

    struct Clipboard {
        QStringList texts; // the seven category texts as shown
        bool copied = false;
    };
    static void paste(Dataset& quote, const Clipboard& clipboard);

    // The quote document's rows for the chosen lines: this session's tmp_sel rows are written in
    // both databases, read, and removed again (removeSelection) once printed. One row per chosen
    // line, site first (owner, lot, rang, municipality), then the line's volumes per species
    // group, treatment, area, and its directives; pictures from imagesRoot/JPG_PRES.
    struct Chosen {
        qlonglong btId = 0;
        QString noPresc;
    };
    // PerDirective: each chosen line gives instead one row per directive, in the document's order
    // ("Accès aux travaux" … "Remarques"), CATEGORIE its caption and DIRECTIVE its text, the line's
    // columns repeated: a layout grouping on the line prints each text under the one before it,
    // however long it is. A layout that does not name DIRECTIVE gets one row per line.
    enum class Shape { PerLine, PerDirective };
    std::shared_ptr<ReportTable> documentRows(const QString& session, const QVector<Chosen>& chosen,
                                              const QString& imagesRoot, Shape shape = Shape::PerLine) const;
    // The shape a layout (its XML text) reads.
    static Shape shapeOf(const QString& layoutText);
    void removeSelection(const QString& session) const;

    // Each prescription once, in the order chosen: what the site map draws.
    static QStringList mapPrescriptions(const QVector<Chosen>& chosen);

    // Volumes per hectare to harvest of one prescription: VOL_HA × POURC_ENL / 100 of its species
    // rows summed exactly by species group (SE, AR, TP, AF), half to even to hundredths.
    QVector<double> volumes(const QString& noPresc) const;

private:
    QSqlDatabase main_;
    QSqlDatabase quotes_;
};
