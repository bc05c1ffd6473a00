#pragma once
// The owner and lot sheet: the owner part above seven pages (lots, lot editing, certificates,
// remarks, photo, calls, visits), built from its table of controls so that the layout tools can
// move, hide and re-caption them. Its commands and reloads are OwnerLots'. Created hidden at
// start-up; it builds its controls and opens its datasets when first shown.
#include <QStringList>
#include <QWidget>
#include <memory>

#include "sheets/SheetBuilder.h"

class CompanionSaves;
class OwnerLots;

class TInfo_prod : public QWidget {
    Q_OBJECT
public:
    explicit TInfo_prod(QWidget* parent = nullptr);
    ~TInfo_prod() override;

    // Builds the controls and opens the datasets (once); the first showing calls it.
    void build();
    QWidget* control(const QString& name) const { return built_.widget(name); }
    OwnerLots* lots() const { return lots_.get(); }

    void DataSource1DataChange();
    void TabbedNotebook1Change(int page);
    void TransfertClick();
    void DuplicataClick();
    void RenumeroterClick();
    void ReorganisationClick();
    void AjouterMotCleClick();
    void MemoRadioClick(int which);
    void Mno_parcExit();

protected:
    void showEvent(QShowEvent* event) override;
    // Entering and leaving "Rang", entering the unified convention's signature date.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The current lot's owner and property numbers; empty when no lot is shown.
    QStringList lotKeys() const;
    SheetBuilder::Built built_;
    std::unique_ptr<OwnerLots> lots_;
    std::unique_ptr<CompanionSaves> saves_;
    bool built__ = false;
    int memoKind_ = 0;
    QStringList memoKeys_;  // the owner and property numbers the remarks shown were read for
    bool memoForNewLot_ = false;  // read for a lot being added: with the owner's lotless remarks
    bool parcelWaits_ = false;
    bool newOwner_ = false;     // the owner being inserted, until its ✔ or ✘  // the visits to filter once the visit being typed ends
};

extern TInfo_prod* Info_prod;
