#pragma once
// The year closing window, modal: the year, the new date of the reports, the counters to restart
// (agencies, and sectors in sector mode), and the closing itself (YearClosing).
#include <QDialog>

class QCalendarWidget;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

class TFiche_ferm : public QDialog {
    Q_OBJECT
public:
    explicit TFiche_ferm(QWidget* parent = nullptr);
    ~TFiche_ferm() override;

    // The panel's text, line by line.
    static QStringList explanationLines();

    void SpeedButton1Click(); // "Fermeture de l'année ->"

    QLineEdit* Edit_annee = nullptr;
    QCalendarWidget* Calendar = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QTableView* Grid_agence = nullptr;
    QTableView* Grid_secteur = nullptr;

protected:
    void done(int result) override;

private:
    void FormCreate();
    bool openedAgencies_ = false;
    bool openedSectors_ = false;
};

extern TFiche_ferm* Fiche_ferm;
