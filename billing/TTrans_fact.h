#pragma once
// The transfer window, docked over the map: an invoice or a dispatch chosen and loaded, its prints,
// the administrative validation with its rejection list and lot correction, the corrections, and
// the administrative transfer of the exchange files. Thin over TransferLoading, TransferGrid,
// AdministrativeValidation, AdministrativeTransfer, TransferPrints, LotCorrection and
// InvoiceCorrections; the loaded selection, the criteria and the last validation are kept here for
// the forest and geomatic transfers too.
#include <QDate>
#include <QSqlDatabase>
#include <QWidget>
#include <functional>

#include "billing/AdministrativeValidation.h"
#include "billing/ForestValidation.h"
#include "billing/InvoiceCorrections.h"
#include "billing/TransferSelection.h"
#include "sheets/ProvincialValidationContext.h"

class QButtonGroup;
class QgsVectorLayer;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
namespace TransferPrints { struct Print; }

// Invoice (false) or dispatch (true) loaded; kept when the window is closed and opened again.
extern bool Mode_envoi;

class TTrans_fact : public QWidget {
    Q_OBJECT
public:
    struct Settings {
        QSqlDatabase db;
        ProvincialValidationContext context;
        QString dataRoot;
        QString sessionKey;
        bool administrator = false;
        QDate today = QDate::currentDate();
        // The map, for the geomatic commands: the executed-works layer, the export's coordinate
        // system, and the written export shown on the map. Unset without a map.
        std::function<QgsVectorLayer*()> worksLayer;
        int epsg = 32188;
        std::function<void(const QString& path, const QString& layerName)> showExport;
        QString exportFolder;   // where Export_<invoice>.shp goes (the per-user folder)
    };
    // The data module's connections and the program's settings.
    static Settings programSettings();

    explicit TTrans_fact(const Settings& settings, QWidget* parent = nullptr);
    ~TTrans_fact() override;

    // Handlers, public so that the commands can be driven without a mouse.
    void wwDBLookupCombo1Enter();     // entering the invoice drop-down
    void ShowStuff();                 // the invoice of the drop-down loaded
    void wwDBLookupCombo2CloseUp();   // the dispatch of the drop-down loaded for the destination
    void SpeedButton4Click();         // administrative "Validation "
    void SpeedButton8Click();         // refresh: lines reloaded, validation again
    void SpeedButton1Click();         // administrative "Transfert"
    void SpeedButton15Click();        // forest "Validation "
    void SpeedButton16Click();        // forest "Transfert"
    void SpeedButton17Click();        // geomatic "Validation "
    void SpeedButton18Click();        // geomatic "Transfert"
    void SpeedButton2Click();         // "Transmission"
    void SpeedButton3Click();         // "Réclamation"
    void SpeedButton14Click();        // "Envoi presc."
    void SpeedButton9Click();         // the rejection list printed
    void Liste_rejetSelectCell(int row);
    void Liste_rejetDblClick();       // lot correction: the owner's lots
    void EditEnter(int box);          // 0..4: the picked lot copied into box 6+box
    void SpeedButton7Click();         // "Modifier"
    void Button1Click();              // "Critères"
    void SpeedButton5Click();         // "Retardé"
    void Button2Click();              // "Transfert vers banque_f"
    void SpeedButton12Click();        // prescription date
    void SpeedButton13Click();        // land class
    void ListBox2Click();             // envelope picked
    void SpeedButton19Click();        // "Changer ..."
    void BitBtn2Click();              // close

    // What the window holds, for the transfers that build on it.
    const TransferSelection& selection() const { return selection_; }
    TransferCriteria criteria() const;
    const AdministrativeValidationResult& lastValidation() const { return validation_; }
    const ForestValidationResult& lastForestValidation() const { return forest_; }
    // The rejection list's rows: the administrative validation's, then the geomatic ones.
    QVector<Rejection> listedRejections() const { return validation_.rejections + geomaticRows_; }
    int currentLine() const { return currentLine_; }

    // Shows a print: the designer in administrator mode (not for the error list), else the preview.
    // Tests replace it to write PDFs.
    std::function<void(const TransferPrints::Print&, bool allowDesigner)> showPrint;
    // The input box (title, prompt, text in and out); false when cancelled. Tests replace it.
    std::function<bool(const QString& title, const QString& prompt, QString& text)> askText;

    QComboBox* wwDBLookupCombo1 = nullptr;   // invoices (Facture rows)
    QComboBox* wwDBLookupCombo2 = nullptr;   // dispatch numbers
    QLabel* Label_no_fact = nullptr;
    QButtonGroup* RadioGroup1 = nullptr;     // destination
    QLineEdit* L_annee = nullptr;
    QCheckBox* CheckBox_eco = nullptr;       // "Les sous-régions écologiques"
    QCheckBox* CheckBox_exec = nullptr;      // "Les exécutant des travaux"
    QGroupBox* GroupBox_criteres = nullptr;
    QListWidget* FileListBox_rtm = nullptr;
    QListWidget* ListBox2 = nullptr;         // envelopes
    QListWidget* ListBox_lots = nullptr;     // the owner's registered lots
    QTableWidget* wwDBGrid1 = nullptr;       // the loaded lines
    QTableWidget* Liste_rejet = nullptr;
    QLineEdit* Edit12 = nullptr;             // land class
    QLineEdit* EditLot[5] = {};              // "Le lot no." (Edit1..Edit5)
    QLineEdit* EditNew[5] = {};              // "doit être changé par" (Edit6..Edit10)
    QPushButton *SpeedButton4 = nullptr, *SpeedButton1 = nullptr, *SpeedButton15 = nullptr,
                *SpeedButton16 = nullptr, *SpeedButton17 = nullptr, *SpeedButton18 = nullptr,
                *SpeedButton19 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void FormCreate();
    void beforeLoading();
    void afterLoading();
    // Each grey command's tooltip says what it waits for.
    void updateHints();
    void loadingFailed();
    void showLines();
    void showRejections();
    void criteriaChanged();
    void guarded(const std::function<void()>& work);
    QString chosenTemplate() const;
    InvoiceCorrections::CurrentLine line() const;
    Rejection selectedRejection() const;

    Settings settings_;
    TransferSelection selection_;
    AdministrativeValidationResult validation_;
    ForestValidationResult forest_;
    QVector<Rejection> geomaticRows_;
    TransferCriteria validatedCriteria_;
    int currentLine_ = 0;
    QString lotPrescription_;                // the prescription whose lots the double-click showed
    QStringList lotShown_;
    QVector<qlonglong> factureIds_;
};

extern TTrans_fact* Trans_fact;
