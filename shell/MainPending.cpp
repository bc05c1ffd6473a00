// Commands whose window or map work is not built yet: each one says so. A command moves out of
// this file into its own work when that work lands.
#include "shell/TF_main.h"

void TF_main::Plandegestion2Click() { notYetAvailable(); }
void TF_main::ChargerlesWMSduMFFP1Click() { notYetAvailable(); }
void TF_main::Gnrale4Click() { notYetAvailable(); }
void TF_main::Actions2Click() { notYetAvailable(); }
void TF_main::Abonnsaujournal2Click() { notYetAvailable(); }
void TF_main::Etiquettes1Click() { notYetAvailable(); }
void TF_main::Gnrale3Click() { notYetAvailable(); }
void TF_main::Convocation1Click() { notYetAvailable(); }
void TF_main::Dividendes2Click() { notYetAvailable(); }
void TF_main::Gnrales3Click() { notYetAvailable(); }
void TF_main::Convention2Click() { notYetAvailable(); }
void TF_main::Etiquettesdedossier2Click() { notYetAvailable(); }
void TF_main::Renouvellementdeconventions2Click() { notYetAvailable(); }
void TF_main::Listedespeuplements2Click() { notYetAvailable(); }
void TF_main::Gnrales4Click() { notYetAvailable(); }
void TF_main::Participationdupropritaire2Click() { notYetAvailable(); }
void TF_main::Listedesrapportsdexcution1Click() { notYetAvailable(); }
void TF_main::Travauxfacturs2Click() { notYetAvailable(); }
void TF_main::PrescriptionsRapportsdexcution1Click() { notYetAvailable(); }
void TF_main::Gestiondesrapportdexcutiontype1Click() { notYetAvailable(); }
void TF_main::Importationetprojection1Click() { notYetAvailable(); }
void TF_main::AssociationdespolygonesdetravauxHistorique1Click() { notYetAvailable(); }
void TF_main::Button2Click() { notYetAvailable(); }
