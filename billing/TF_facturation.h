#pragma once
// The invoicing window, docked over the map: invoice mode "F" lists executed lines to invoice,
// dispatch mode "P" prescriptions to send. Thin over Invoicing, which does the work.
#include <QWidget>
#include <memory>

#include "billing/Invoicing.h"
#include "platform/DateBox.h"

class Dataset;
class DatasetModel;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;

class TF_facturation : public QWidget {
    Q_OBJECT
public:
    explicit TF_facturation(QWidget* parent = nullptr);
    ~TF_facturation() override;

    // Option "F" (invoice) or "P" (dispatch): captions, delays lifted, filters emptied, shown.
    void InitFacture(QObject* Sender, const QString& Option);
    // Rebuilds the list and its total.
    void RefreshSql();

    // Handlers, public so that the commands can be driven without a mouse.
    void ListBox2Click();     // tenures
    void ListBox1Click();     // envelopes
    void wwDBGrid1MouseUp();  // works codes
    void wwDBGrid2MouseUp();  // agency
    void Choix_selectClick(); // include / exclude the works codes
    void Edit_dateChange();   // the date typed: the proposed number follows its year
    void Button3Click();      // "Facturer" / "Inclure dans l'envoi"
    void Button1Click();      // "Retardé"
    void Button2Click();      // "Bénéficiaire"
    void BitBtn2Click();      // close

    // What the window shows (for its callers and tests).
    QString mode() const { return mode_; }
    DateBox* Edit_date = nullptr;  // typed in either form, or picked in its calendar
    QLineEdit* Edit_numero = nullptr;
    QLineEdit* Edit_total = nullptr;
    QLabel* Label_numero = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QListWidget* ListBox1 = nullptr;  // envelopes
    QListWidget* ListBox2 = nullptr;  // tenures
    QTableView* wwDBGrid1 = nullptr;  // works codes
    QTableView* wwDBGrid2 = nullptr;  // agencies
    QTableView* Facture = nullptr;    // the list
    QRadioButton* Choix_facturer = nullptr;
    QRadioButton* Choix_exclure = nullptr;
    QButtonGroup* RadioGroup_benef = nullptr;
    Dataset* SQL_fact = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void build();
    QVector<Invoicing::Line> selectedLines() const;
    void guarded(const std::function<void()>& work);
    void fitNumberColumn();

    QString mode_ = QStringLiteral("F");
    std::unique_ptr<Invoicing> invoicing_;
    Invoicing::Filters filters_;
    QString proposed_;
    DatasetModel* listModel_ = nullptr;
    bool openedAgencies_ = false;
    bool openedWorks_ = false;
};

extern TF_facturation* F_facturation;
