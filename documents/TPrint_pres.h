#pragma once
// The technical reports print window: prescriptions on the left, execution reports on the right,
// each listed by printed state and responsible person or by prescription number, selected in a
// multi-row grid and printed by the button under it. The searches are TechnicalSearch, the
// prints TechnicalBatch; the window only gathers the choices and the selections.
#include <QDialog>
#include <QSqlDatabase>

#include "documents/TechnicalBatch.h"

class Dataset;
class DatasetModel;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class ReportCaller;

class TPrint_pres : public QDialog {
    Q_OBJECT
public:
    struct Settings {
        QSqlDatabase db;
        Dataset* prescriptions = nullptr;  // the list query Sql_pres
        Dataset* reports = nullptr;        // the list query Sql_rap
    };
    explicit TPrint_pres(const Settings& settings, QWidget* parent = nullptr);

    // The report caller of the batches; the report window when unset. Tests replace it.
    ReportCaller* reportCaller = nullptr;

    QGroupBox* RadioGroup1;  // "État des rapports techniques"
    QButtonGroup* RadioGroup1Items;
    QGroupBox* RadioGroup2;  // "Choix de l'agence"
    QButtonGroup* RadioGroup2Items;
    QComboBox* ComboBox1;    // the responsible person
    QLineEdit* Edit1;        // the prescription number
    QPushButton* Button1;
    QPushButton* Button2;
    QTableView* wwDBGrid1;   // prescriptions
    QTableView* wwDBGrid2;   // execution reports
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;

    // The selected rows, in the order they were selected.
    QStringList selectedPrescriptions() const;
    QList<TechnicalBatch::ReportNumber> selectedReports() const;

    static QString ReturnGuid() { return TechnicalBatch::returnGuid(); }

public slots:
    void Button1Click();
    void Button2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();

private:
    QList<int> selectedRows(const QTableView* grid) const;
    void clearSelections();
    Settings settings_;
};

extern TPrint_pres* Print_pres;
