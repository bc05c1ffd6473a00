#pragma once
// "Attribution des peuplements": pairs each polygon of the plan with the stand number given in
// the field forms. The grid's rows are "Polygones" and "Kizeo"; "Confirmer" closes only when the
// Kizeo numbers are 1 to n, each once.
#include <QDialog>
#include <QStringList>

class QTableWidget;
class QToolButton;

class TImportPlanGestSelPeup : public QDialog {
    Q_OBJECT
public:
    explicit TImportPlanGestSelPeup(QWidget* parent = nullptr);

    // Appends one row per text, the text in both columns (rows already there stay).
    void InitFormulaire(const QStringList& Liste);
    // "<Polygones>:<Kizeo>;" for every row, in grid order; empty without rows.
    QString GetListe() const;
    // The "Confirmer" check: refused with its message, else the dialog closes with OK.
    void SpeedButton1Click();

    // Why the Kizeo column cannot be confirmed (empty when it can): a number given twice, or one of
    // 1 to n missing (written in decimal, no leading zero).
    static QString refusal(const QStringList& kizeo);

    QTableWidget* StringGrid1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
};

extern TImportPlanGestSelPeup* ImportPlanGestSelPeup;
