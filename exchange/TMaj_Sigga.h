#pragma once
// "Maintenance SIGGA": the lots left unmatched with the provincial lot reference, the provincial
// lots of the selected lot's owner with the three association commands, the agencies, the
// preparation and the refresh of the validation databases. Thin over LotReference.
#include <QDialog>

class QLabel;
class QMenu;
class QPushButton;
class QTableView;

class TMaj_Sigga : public QDialog {
    Q_OBJECT
public:
    explicit TMaj_Sigga(QWidget* parent = nullptr);
    ~TMaj_Sigga() override;

    // Handlers, public so that the commands run without a mouse.
    void Button1Click();
    void wwDBGrid1RowChanged();
    void Associer1Click();
    void Annuler1Click();
    void JamaisprsentdansSIGGA1Click();
    void SpeedButton1Click();
    void Button2Click();

    QTableView* wwDBGrid1 = nullptr;
    QTableView* wwDBGrid2 = nullptr;
    QTableView* wwDBGrid3 = nullptr;
    QLabel* NomProd = nullptr;
    QLabel* NoProd = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QMenu* PopupMenu1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    // Closes what the window opened; the validation connection is closed too. Run once.
    void release();
    void reopenList();
    void markSelected(const QString& flag);
    QString selectedLot() const;
    bool siggaOpen() const;
    bool openedAgencies_ = false;
    bool released_ = false;
};

extern TMaj_Sigga* Maj_Sigga;
