#pragma once
// The window of the engineer's property-tax refund report: the period, the budget envelopes and
// the options; its print button computes the rows (TaxRefundReport) and prints them.
#include <QDialog>
#include <QSqlDatabase>
#include <QString>

class QCheckBox;
class DateBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class TRap_ing_f : public QDialog {
    Q_OBJECT
public:
    struct Settings {
        QSqlDatabase db;
        QString sessionKey;
        QString dataRoot;  // templates under RTM
        bool administrator = false;
    };
    explicit TRap_ing_f(const Settings& settings, QWidget* parent = nullptr);

    DateBox* firstDate() const { return first_; }
    DateBox* lastDate() const { return last_; }
    QListWidget* envelopes() const { return envelopes_; }

public slots:
    void SpeedButton1Click();

private:
    Settings settings_;
    DateBox* first_;
    DateBox* last_;
    QListWidget* envelopes_;
    QCheckBox* allOwners_;
    QCheckBox* selectedLots_;
    QRadioButton* byStart_;
    QRadioButton* byEnd_;
    QCheckBox* zeroLines_;
    QCheckBox* letter_;
    QPushButton* print_;
};

extern TRap_ing_f* Rap_ing_f;
