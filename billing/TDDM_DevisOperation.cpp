#include "billing/TDDM_DevisOperation.h"

TDDM_DevisOperation* DDM_DevisOperation = nullptr;

TDDM_DevisOperation::TDDM_DevisOperation(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DDM_DevisOperation"));
    setWindowTitle(QStringLiteral("Devis d'opération"));
}
