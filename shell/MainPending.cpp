// Commands whose window or map work is not built yet: each one says so. A command moves out of
// this file into its own work when that work lands.
#include "shell/TF_main.h"

void TF_main::ChargerlesWMSduMFFP1Click() { notYetAvailable(); }
void TF_main::Gestiondesrapportdexcutiontype1Click() { notYetAvailable(); }
void TF_main::Importationetprojection1Click() { notYetAvailable(); }
void TF_main::AssociationdespolygonesdetravauxHistorique1Click() { notYetAvailable(); }
void TF_main::Button2Click() { notYetAvailable(); }
