#pragma once
// The prescription sheet: the prescription with its works lines, plant requests, species
// inventory and texts, built from its table of controls (TInfo_presControls) so that the layout
// tools can move, hide and re-caption them. Its rules and commands are PrescriptionEditing's,
// PrescriptionCommands' and PrismCalculator's; this window fills their context and shows what
// they answer. Created hidden at start-up; it builds its controls when first shown.
#include <QWidget>
#include <functional>
#include <memory>

#include "sheets/PrescriptionEditing.h"
#include "sheets/SheetBuilder.h"

class DatasetCatalogue;
class PrescriptionCommands;

class TInfo_pres : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_pres(QWidget* parent = nullptr);
    ~TInfo_pres() override;

    // The opening entry (the search tree's too): the data module's prescription on the number,
    // its owner, lot, municipality and cadastral unit positioned, the current keys set
    // (Id_prop_courant, Cle_propriete, No_presc_courant). False when the prescription being
    // edited could not be saved first (nothing moved then).
    static bool InitInfo_pres(DatasetCatalogue& data, const QString& noPresc);
    // Its second half: the lot's owner, lot, municipality and cadastral unit positioned and the
    // current keys set, for a new prescription of a lot that has none yet.
    static void positionLot(DatasetCatalogue& data, const QString& idProp);

    // Builds the controls and opens the datasets (once); the first showing calls it.
    void build();
    QWidget* control(const QString& name) const { return built_.widget(name); }
    PrescriptionEditing* editing() const { return editing_.get(); }
    PrescriptionCommands* commands() const { return commands_.get(); }

    // The layout file "Inf_pres_pos<key>.txt" ("01" for an empty key).
    void Apply_pattern_agence(const QString& No_agence);
    // The choices of the five lot editors (PLOT1 to PLOT5), an empty one first; the texts shown stay.
    void Lot_choices(const QStringList& lots);
    // A new GUID without braces, upper case (the print job's key).
    static QString ReturnGuid();

    // Entry points of the print job and of the field-form import. Until their subsystems set
    // them, the buttons say "Cette fonction n'est pas encore disponible." after their checks.
    // printPrescription: the prescription at the lot's scale (scale 0) or at a typed scale;
    // redrawMapImage() tells whether CheckBox1 asks for the map image to be drawn again, and the
    // print job calls clearRedrawMapImage() once printed.
    std::function<void(int scale)> printPrescription;
    std::function<void()> importFieldForm;
    bool redrawMapImage() const;
    void clearRedrawMapImage();

    // Handlers, public so that tests and the main window can run them as clicks do.
    void DataSource5DataChange();
    void wwDBGrid3UpdateFooter();
    void Button1Click();
    void Button6Click();
    void SpeedButton12Click();
    void printAtScaleClick();
    void SpeedButton13Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void Button4Click();
    void Button5Click();
    void SpeedButton3Click();
    void Button9Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void SpeedButton11Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpLists();
    void setUpGrids();
    void connectCommands();
    bool navigatorBefore(PrescriptionEditing::Button button, class Dataset* navigated);
    void navigatorAfter(PrescriptionEditing::Button button);
    void resetCalculator();
    void keyword(const char* list, const QString& memoField, bool byLanguage, bool keepEditing);
    QVector<qlonglong> checkedPlanItems(const char* list) const;
    bool prescriptionEditing() const;

    SheetBuilder::Built built_;
    PrescriptionContext context_;
    std::unique_ptr<PrescriptionCommands> commands_;
    std::unique_ptr<PrescriptionEditing> editing_;
    QVector<qlonglong> planIds_;
    bool built__ = false;
};

extern TInfo_pres* Info_pres;
