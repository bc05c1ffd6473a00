#pragma once
// The management-plan print window: the model tabs with their page choices, the page check list
// for "Toutes les pages", the registration page, the PDF option and "Imprimer". The print itself
// is PlanPrintRun; the window only gathers the choices and shows that it works.
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>

#include "documents/PlanPageForms.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class ReportCaller;

class TPrint_rap_tech : public QDialog {
    Q_OBJECT
public:
    struct Settings {
        QSqlDatabase db;
        QString sessionKey;
        QString dataRoot;  // paf_form.txt and paf_form_prnt.txt
    };
    explicit TPrint_rap_tech(const Settings& settings, QWidget* parent = nullptr);

    // The PDF target asked from the user; empty when cancelled. Tests replace it.
    std::function<QString()> askPdfTarget;
    // The report caller of the run; the report window when unset. Tests replace it.
    ReportCaller* reportCaller = nullptr;

    QTabWidget* Type_rapport;
    QVector<QGroupBox*> Choix_rapport;       // one per tab
    QVector<QButtonGroup*> Choix_items;      // their radio items, ids 0 to 11
    QListWidget* Liste_groupe;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QToolButton* SpeedButton1;
    QLabel* Label1;
    QPushButton* Button1;

    bool g_toPDF = false;
    QString g_filePDF;

public slots:
    void SpeedButton1Click();
    void Type_rapportChange(int index);

    // Closing by any way saves the checks of the page list.
    void done(int result) override;

private:
    void fillList(int model);
    QString defaultPdfTarget();
    Settings settings_;
    PlanPageForms::Captions captions_;
    // The checks as read: written back only when the user changed them, over the file as read.
    QVector<bool> checksRead_;
    SharedFile::Stamp checksFileRead_;
};

extern TPrint_rap_tech* Print_rap_tech;
