#pragma once
// The works dictionary window: the works grid with, in mode "T", the current work's rates and
// texts, and in mode "P", its prescription-type flags for the chosen agency. WorksDictionary does
// the following of the current work; this window only shows it.
#include <QDialog>
#include <memory>

#include "shell/reference/WorksDictionary.h"

class DatasetCatalogue;
class DatasetModel;
class QButtonGroup;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

class TGest_trav : public QDialog {
    Q_OBJECT
public:
    explicit TGest_trav(QWidget* parent = nullptr, DatasetCatalogue* catalogue = nullptr);
    ~TGest_trav() override;

    // Sets the mode ("P": flags; anything else: rates and texts), then shows the window modally.
    void InitGest_trav(QObject* Sender, const QString& Option);
    void setMode(const QString& Option);
    bool flagsMode() const { return flagsMode_; }

    bool FormClose();
    void wwDataSource1DataChange();
    void RadioGroup1Click(int index);
    void Button1Click();      // "Fixer une colonne" / "Libérer la colonne"
    void Button2Click();      // "Sauvegarder"
    void SpeedButton1Click(); // works-list print

    WorksDictionary& dictionary() { return dictionary_; }
    QTableView* wwDBGrid1 = nullptr;
    QTableView* wwDBGrid2 = nullptr;
    QTableView* frozenColumn = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QTabWidget* ratesNotebook = nullptr;
    QTabWidget* flagsNotebook = nullptr;
    QButtonGroup* RadioGroup1 = nullptr;
    QList<QCheckBox*> flagBoxes;

public slots:
    void reject() override;

private:
    void buildRatesNotebook();
    void buildFlagsNotebook();
    void placeFrozenColumn();
    bool eventFilter(QObject* watched, QEvent* event) override;

    WorksDictionary dictionary_;
    std::unique_ptr<DatasetModel> worksModel_;
    std::unique_ptr<DatasetModel> ratesModel_;
    bool flagsMode_ = false;
    bool opened_ = false;
};

extern TGest_trav* Gest_trav;
