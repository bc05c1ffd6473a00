#pragma once
// The field-visit window: choose works groups, closing years and tenures, search the parcels to
// visit and print their forms or lists; or list the visits made in a period, as a list or as
// letters per visit type. The work is FieldVisitForms' and FieldVisitPrints'.
#include <QDialog>
#include <QSqlDatabase>

#include "documents/FieldVisitPrints.h"

class QCheckBox;
class DateBox;
class QListWidget;
class QPushButton;
class QRadioButton;

class TPrint_vis : public QDialog {
    Q_OBJECT
public:
    TPrint_vis(const FieldVisitPrints::Settings& settings, bool administrator, QWidget* parent = nullptr);
    ~TPrint_vis() override;

    QListWidget* groups() const { return groups_; }
    QListWidget* years() const { return years_; }
    QListWidget* tenures() const { return tenures_; }
    QListWidget* visitTypes() const { return visitTypes_; }
    DateBox* visitsFrom() const { return from_; }  // "Entre le"
    DateBox* visitsTo() const { return to_; }      // "et le"

public slots:
    void SpeedButton3Click();  // "Rechercher"
    void SpeedButton4Click();  // "Formulaire "
    void SpeedButton2Click();  // "Liste détaillée"
    void SpeedButton1Click();  // "Liste sommaire"
    void SpeedButton5Click();  // visits done

    // Closing removes this session's rows.
    void done(int result) override;

private:
    void printKind(FieldVisitPrints::Kind kind);
    void printLetters();

    FieldVisitPrints::Settings settings_;
    bool administrator_;
    QListWidget* groups_;
    QListWidget* years_;
    QListWidget* tenures_;
    QListWidget* visitTypes_;
    QPushButton* search_;
    QPushButton* summary_;
    QPushButton* detailed_;
    QPushButton* form_;
    QPushButton* visitsPrint_;
    QCheckBox* mapResult_;
    DateBox* from_;
    DateBox* to_;
    QRadioButton* asList_;
    QRadioButton* asLetter_;
    QRadioButton* toDo_;
    QRadioButton* notToDo_;
};

extern TPrint_vis* Print_vis;
