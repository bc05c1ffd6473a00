#include "reports/TRap_enregist_p.h"

TRap_enregist_p* Rap_enregist_p = nullptr;

TRap_enregist_p::TRap_enregist_p(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Rap_enregist_p"));
    setWindowTitle(QStringLiteral("Formulaire d'enregistrement"));
}
