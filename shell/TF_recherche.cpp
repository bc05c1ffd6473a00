#include "shell/TF_recherche.h"

TF_recherche* F_recherche = nullptr;

TF_recherche::TF_recherche(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_recherche"));
    setWindowTitle(QStringLiteral("Recherche"));
}
