#pragma once
// What the commands of the lists menu open. The main window's handlers call these, so that a test
// can record which window each command opens, with what, without showing it.
#include <QString>
#include <functional>

class QWidget;

namespace ListCommands {

struct Openers {
    std::function<void(QWidget* owner, int list)> queryBuilder;       // TF_requete.InitRequete
    std::function<void(QWidget* owner, int kind)> worksReport;        // TF_rap_trav.InitRap_trav
    std::function<void(QWidget* owner, const QString& mode)> selectLots; // TSelect_mult.InitSel_multiple
    std::function<void(QWidget* owner, const QString& code)> catalogue;  // TRapports.InitRapports, no filter
    std::function<void(QWidget* owner)> registrationForm;             // TRap_enregist_p.InitFormulaire
};

// The program's windows.
Openers windows();
// The openers in use; a test replaces them and puts windows() back.
Openers& current();

} // namespace ListCommands
