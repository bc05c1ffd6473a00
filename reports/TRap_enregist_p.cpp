/*
 * Prints the registration form by handing page 1999 to a report window created for the call, in
 * mode "P", with no print-job key and no PDF output.
 */
#include "reports/TRap_enregist_p.h"

#include "reports/TRprint_rap.h"

TRap_enregist_p* Rap_enregist_p = nullptr;

TRap_enregist_p::TRap_enregist_p(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Rap_enregist_p"));
    setWindowTitle(QStringLiteral("Formulaire d'enregistrement"));
}

void TRap_enregist_p::InitFormulaire(QObject* Sender, const QString&)
{
    TRprint_rap print(this);
    print.InitRprint_rap(Sender, QStringLiteral("P"), Page, QString(), false, QString());
}
