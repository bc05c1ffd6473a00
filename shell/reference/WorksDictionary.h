#pragma once
// The works dictionary window without its widgets: the catalogue of works (wwTravaux) with the
// rates (Taux, kept to the current work), the French and English texts (wwMemotrav) and the
// prescription-type flags (wwPresc_ty, for the current work and the chosen agency) following the
// current work.
//
// A work or agency without a flags row gets one, with the flags that a new row resets set to
// false; it stays unposted: "Sauvegarder" posts it, going to another work or agency before that
// drops it unless the user ticked something. Whatever else was typed is posted when the window
// moves to another work or agency or closes; a refusal (message shown) keeps the user where the
// typing was.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Dataset;
class DatasetCatalogue;

class WorksDictionary {
public:
    explicit WorksDictionary(DatasetCatalogue& catalogue);
    ~WorksDictionary();
    WorksDictionary(const WorksDictionary&) = delete;
    WorksDictionary& operator=(const WorksDictionary&) = delete;

    // Opens the works and rates and follows the first work; false with the message shown.
    bool open();
    // Posts what is pending and closes the datasets, putting back what the window changed on them
    // (the rates' filter, the flags' statement); false (message shown) leaves everything open.
    bool close();

    // The descriptions of the "ENV_BUDG" dictionary, for the rates grid's envelope drop-down.
    QStringList envelopeNames() const { return envelopes_; }

    // "01", "02" or "03".
    QString agency() const { return agency_; }
    // Changes the agency and follows it; false (message shown) keeps the former one.
    bool setAgency(const QString& agency);
    // Called when the current work changed (another row, or a field of the current one):
    // texts, rates and flags follow it. False when the former work's flags or texts could not
    // be posted: the works go back to that work.
    bool follow();
    // "Sauvegarder": posts the flags row; false (message shown) when it is not being edited or was
    // refused.
    bool save();

    QString currentWork() const { return shownWork_; }
    // Whether the flags row is the one the window created and nobody touched.
    bool flagsRowUntouched() const;

    // The flags a new row sets to false, in check-box order (REG_F_R twice: two boxes share it).
    static QStringList resetFlags();
    // The flags a new row leaves empty, in check-box order (ZONAGE twice).
    static QStringList keptFlags();
    static QStringList agencies() { return {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")}; }

    Dataset* works() const { return works_; }
    Dataset* rates() const { return rates_; }
    Dataset* texts() const { return texts_; }
    Dataset* flags() const { return flags_; }

private:
    bool settleWorkRows(bool keepTexts = false);
    void loadWorkRows(const QString& code, bool keepTexts = false);
    void createFlagsRow(const QString& code);

    Dataset* works_;
    Dataset* rates_;
    Dataset* texts_;
    Dataset* flags_;
    Dataset* lists_;
    QStringList envelopes_;
    QString agency_ = QStringLiteral("01");
    QString shownWork_;
    bool following_ = false;
    bool opened_ = false;
    // The flags row the window appended, as it was appended.
    bool createdFlags_ = false;
    QVector<QVariant> createdValues_;
    // What the window changes on the shared datasets, put back when it closes.
    std::function<bool(Dataset&)> previousRateFilter_;
    bool previousRatesFiltered_ = false;
    bool previousWorksFiltered_ = false;
    bool worksWereOpen_ = false;
    bool ratesWereOpen_ = false;
    QString previousFlagsSql_;
};
