#pragma once
// The stand sheet: the stands of a lot with their description, species inventory, group totals,
// soil and site, wildlife, descriptive texts and works lines, built from its table of controls
// (sheets/StandSheetLayout) so that the layout tools can move, hide and re-caption them. Its
// calculations are StandInventory's and its reloads and commands StandRecords'. Created hidden at
// start-up; it builds its controls and opens its datasets when first shown.
#include <QMap>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

#include "sheets/SheetBuilder.h"

class DatasetCatalogue;
class StandRecords;

class TInfo_peup : public QWidget {
    Q_OBJECT
public:
    // The data module's datasets, or those given (tests).
    explicit TInfo_peup(QWidget* parent = nullptr, DatasetCatalogue* data = nullptr);
    ~TInfo_peup() override;

    // Prepares the texts page (keywords of the first kind, memo on MEMO_PEUP). Id_lot is not
    // used: the caller opens Inf_peup on the lot's stands (StandRecords::showStand).
    void InitInfo_peup(QObject* Sender, const QString& Id_lot);

    // The import of the current lot's stands from the field-forms service or a workbook, run by
    // "K" while the stand is being edited; each imported stand is posted and its totals
    // recomputed with StandInventory::Cal_totaux_inv. Unset: "K" says the function is not there.
    static inline std::function<void(TInfo_peup& sheet)> importStands;

    // Builds the controls and opens the datasets (once); the first showing calls it.
    void build();
    QWidget* control(const QString& name) const { return built_.widget(name); }
    StandRecords* records() const { return records_.get(); }

    // The species codes of the twelve editors, as the data module's stand rule reads them.
    QStringList mainSpecies() const;
    QStringList lowerSpecies() const;

    void DataSource4DataChange();
    void TotauxClick();
    void CalculClick();
    void RetourClick();
    void TransfertClick();
    void KClick();
    void EpurationClick();
    void SauvegardeClick();
    void TexteRadioClick(int kind);
    void AjouterMotCleClick();
    void NavigatorClick(int button);
    // Leaving a species' "Prisme: " or "Hauteur: " editor.
    void PrismeExit(const QString& code);
    void HauteurExit(const QString& code);
    // Leaving "Nb. PE": the prism counts waiting for it are converted.
    void NbPeExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillSpecies();
    void clearSpecies();
    void connectInventoryRow(const QString& code);
    void connectPickLists();
    void speciesTyped();
    // The prism counts typed before "Nb. PE", shown again in their boxes.
    void showWaitingCounts();
    // Whether counts wait for "Nb. PE" (said, unless their box has just said it): the stand is
    // not saved nor its totals computed meanwhile, or the counts would be lost.
    bool countsWait();

    DatasetCatalogue* data_ = nullptr;
    SheetBuilder::Built built_;
    std::unique_ptr<StandRecords> records_;
    bool built__ = false;
    int textKind_ = 0;
    // The prism editor being typed in: the basal area it showed on entry, whether a count was
    // typed, and what.
    QVariant prismBefore_;
    bool prismTyped_ = false;
    QString prismText_;
    // Prism counts typed while "Nb. PE" held no number, by species code: kept in their boxes, the
    // basal areas untouched, until Nb. PE is typed.
    QMap<QString, QString> waitingCounts_;
    bool countsJustSaid_ = false;
    bool newStand_ = false;  // the stand being inserted, until its ✔ or ✘
    // The stand whose species the twelve boxes show: a new stand starts with them empty.
    QString speciesOf_;
};

extern TInfo_peup* Info_peup;
