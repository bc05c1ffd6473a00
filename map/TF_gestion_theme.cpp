#include "map/TF_gestion_theme.h"

TF_gestion_theme* F_gestion_theme = nullptr;

TF_gestion_theme::TF_gestion_theme(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_gestion_theme"));
    setWindowTitle(QStringLiteral("Gestion des thèmes"));
}
