#pragma once
// The lot multiple-selection dialog: owners filtered by name, the current owner's lots, the
// properties chosen (Sel_mult), and per mode the transfer or re-attachment choice, the works in
// progress, or the labels of the selection. A thin window over MultipleSelection.
//
//   auto* dialog = new TSelect_mult(this);  // a new dialog per use; it frees itself on close
//   Select_mult = dialog;
//   dialog->InitSel_multiple(this, "M");   // returns when the dialog closes
//   if (!Global_v::Id_prop_rattache.isEmpty()) …
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "sheets/SheetBuilder.h"

class DatasetCatalogue;
class DbLookupCombo;
class MultipleSelection;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

class TSelect_mult : public QDialog {
    Q_OBJECT
public:
    // The data module's datasets and main connection, or those given (tests).
    explicit TSelect_mult(QWidget* parent = nullptr, DatasetCatalogue* dm = nullptr,
                          const QSqlDatabase& db = QSqlDatabase());
    ~TSelect_mult() override;

    // The only entry: prepares the mode and shows the dialog modally.
    void InitSel_multiple(QObject* Sender, const QString& Option);
    // The preparation alone (InitSel_multiple without showing).
    void prepare(const QString& Option);

    MultipleSelection& selection() const { return *selection_; }
    QWidget* control(const QString& name) const { return built_.widget(name); }

    // Event handlers, callable without a screen.
    void Edit1Change();
    void wwDBGrid2MouseUp();
    void SpeedButton1Click();   // "Étiquettes"
    void SpeedButton4Click();   // "Dossiers"
    void BitBtn3Click();        // "Rattacher"
    void BitBtn4Click();        // "Transferrer"
    void wwDBLookupCombo1CloseUp();
    void SpeedButton2Click();   // "Accepter"
    void SpeedButton5Click();   // "Épurer"

    // How the labels are printed (template name, statement); tests replace it.
    std::function<void(const QString& templateName, const QString& sql)> printLabels;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupGrids();
    void setupWorks();
    // The labels of a template printed, or why there are none said instead.
    void printLabelsOf(const QString& templateName, const QString& statement);

    DatasetCatalogue* dm_ = nullptr;
    QSqlDatabase db_;
    MultipleSelection* selection_ = nullptr;
    SheetBuilder::Built built_;
    bool closed_ = false;
    // A double-click on the lots grid is under way: its second release adds nothing.
    bool doubleClick_ = false;
};

extern TSelect_mult* Select_mult;
