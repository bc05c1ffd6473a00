#pragma once
// The execution-report sheet: the report's key, navigator and commands under the place of the
// search window, its pages of observations beside, the works grid and the plantation below, built
// from its table of controls so that the layout tools can move, hide and re-caption them. What it
// does to the data is ExecutionReport's. Created hidden at start-up; it builds its controls and
// opens its lists when first shown.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "sheets/SheetBuilder.h"
#include "sheets/SheetWidgets.h"

class ExecutionReport;
class QTableView;

class TInfo_exec : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_exec(QWidget* parent = nullptr);
    ~TInfo_exec() override;

    // Builds the controls and hooks the datasets (once); the first showing calls it.
    void build();
    QWidget* control(const QString& name) const { return built_.widget(name); }
    ExecutionReport* report() const { return report_.get(); }

    // Prepares the sheet before it is shown (the map passes an empty Id_presc, the search tree a
    // report key or a folder label): the keyword and invoice lists are (re)opened.
    void InitInfo_exec(QObject* Sender, const QString& Id_presc);
    // What the navigator's edit and post buttons do (the map's association presses them); false
    // when the report refused.
    enum class NavigatorButton { Edit, Post };
    bool DBNavigator1Click(NavigatorButton Button);
    // Reloads the works lines, plantation and text of the current report.
    void DataSource3DataChange();
    // Applies "Inf_rap_pos<No_agence>.txt" when the data root has it (an empty key stays empty).
    void Apply_pattern_agence(QObject* Sender, const QString& No_agence);
    static QString ReturnGuid();
    // The keys a figure of the pages may hold (the spacing's whole number is the reader's to check).
    static bool Is_numeric_key(const QString& Key, bool No_point);
    // The rates of the current works line by the rate type it shows.
    void DoChangeTaux();

    // Entry points of the jobs that plug into the sheet: the report's print (scale: the typed one,
    // or none for the lot's) and the field-form import of the "K" button. Unset: "Cette fonction
    // n'est pas encore disponible.".
    static inline std::function<void(TInfo_exec& sheet, std::optional<double> scale)> printJob;
    static inline std::function<void(TInfo_exec& sheet)> fieldFormImport;
    // The print job's image choices ("Nouveau": redraw the report's map image; "Prescrit": use the
    // prescription's), read and then cleared by the print job.
    bool redrawMapImage() const;
    bool usePrescriptionImage() const;
    void clearImageChoices();

    // Handlers.
    bool DBNavigator1BeforeAction(DbNavigator::Button Button);
    void SpeedButton3Click();
    void ImpressionEchelleVariableClick();
    void SpeedButton1Click();
    void SpeedButton4Click();
    void Button1Click();
    void Button4Click();
    void Button5Click();
    void SpeedButton2Click();
    void E_1Enter();
    void PostDetails();
    void wwDBGrid1MouseUp();

protected:
    void showEvent(QShowEvent* event) override;
    // A report being edited is cancelled and the detail lists closed.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitListColumns(QTableView* works);
    void setUpGrids();
    void setUpPopup();
    bool guarded(const std::function<void()>& work);

    SheetBuilder::Built built_;
    std::unique_ptr<ExecutionReport> report_;
    bool built__ = false;
};

extern TInfo_exec* Info_exec;
