#include "shell/TF_recherche.h"

TF_recherche* F_recherche = nullptr;

void TF_recherche::Affiche_prod(const QString&, const QString&, const QString&) {}

TF_recherche::TF_recherche(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_recherche"));
    setWindowTitle(QStringLiteral("Recherche"));
}
