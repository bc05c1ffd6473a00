#include "exchange/TDDM_TestKizeoRest.h"

#include "platform/Messages.h"

TDDM_TestKizeoRest* DDM_TestKizeoRest = nullptr;

TDDM_TestKizeoRest::TDDM_TestKizeoRest(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DDM_TestKizeoRest"));
    setWindowTitle(QStringLiteral("Formulaires Kizeo"));
}

bool TDDM_TestKizeoRest::download(QWidget*, const QString&, const QString&, const QString&, const QString&, const QString&)
{
    Messages::show(QStringLiteral("Le téléchargement depuis le service des formulaires n'est pas encore disponible : "
                                  "répondez Non et choisissez le classeur sur votre ordinateur."));
    return false;
}
