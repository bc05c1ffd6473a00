#pragma once
// The operation-quote window, docked over the map: an owner's prescribed works lines, the quote of
// the chosen line with its seven categories and remarks, and the prints. Thin over
// OperationQuotes; prints through TemplatePrint, the site map through SiteMapMaker.
#include <QWidget>
#include <functional>
#include <memory>

#include "billing/OperationQuotes.h"

class Dataset;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class WrapRow;
class TemplatePrint;

// The site map of the chosen lots' property, JPG_PRES/p_<NO_ACT>.jpg: drawn by the main window's
// map at 1:15000 with the prescriptions' parcels (its print services), then restored.
class SiteMapMaker {
public:
    virtual ~SiteMapMaker() = default;
    virtual bool make(const QString& imageFile, const QString& idProp, const QStringList& prescriptions) = 0;
};

class TDDM_DevisOperation : public QWidget {
    Q_OBJECT
public:
    explicit TDDM_DevisOperation(QWidget* parent = nullptr);
    ~TDDM_DevisOperation() override;

    // Opens the owner list and the lists of the quote database, clears the clipboard flag.
    // False (told, naming the file) when the quote database is not open.
    bool Init();
    void OpenDevisPresc(qlonglong id);
    void SetDevisEditingEnabled(bool on);

    // Handlers, public so that the commands run without a mouse.
    void ownerChosen(const QString& owner);
    void ownerTyped();
    void linesSelected();           // mouse released over the grid
    void categoryChosen(int category, int item);
    void categoryLeft(int category);
    void EnregistrerClick();
    void CopierClick();
    void CollerClick();
    void NormesClick();
    void ImpressionClick();
    // Saves the quote being typed, as the window's closing does; false (message shown) when the
    // database refused it: it stays typed.
    bool keepTyped();

    // Replaceable so that the prints run without a screen.
    void setPrinter(std::shared_ptr<TemplatePrint> printer) { printer_ = std::move(printer); }
    void setSiteMapMaker(std::shared_ptr<SiteMapMaker> maker) { siteMap_ = std::move(maker); }
    // The session key of the print selection (this run of the program by default).
    void setSession(const QString& session) { session_ = session; }

    QComboBox* Owner = nullptr;
    QTableView* Grid = nullptr;
    WrapRow* Sides = nullptr;  // the lines, and the quote beside them or under them
    QVector<QComboBox*> Lists;        // the seven category lists
    QVector<QLineEdit*> Texts;        // the seven category texts
    QPlainTextEdit* Remarques = nullptr;
    QPushButton* Enregistrer = nullptr;
    QPushButton* Copier = nullptr;
    QPushButton* Coller = nullptr;
    QCheckBox* Recreer = nullptr;
    Dataset* lines() const { return lines_; }
    Dataset* quote() const { return quote_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QVector<OperationQuotes::Chosen> chosenLines() const;
    bool guarded(const std::function<void()>& work);
    QVector<Dataset*> lists() const;

    std::unique_ptr<OperationQuotes> quotes_;
    Dataset* lines_ = nullptr;
    Dataset* quote_ = nullptr;
    std::shared_ptr<TemplatePrint> printer_;
    std::shared_ptr<SiteMapMaker> siteMap_;
    QString session_;
    qlonglong currentLine_ = 0;
    bool ownerTypedPending_ = false;
    QString chosenOwner_;  // the owner whose lines the grid shows
};

extern TDDM_DevisOperation* DDM_DevisOperation;
