// The transfer window's grey commands say, in their tooltip, what they wait for.
#include <QPushButton>

#include "billing/TTrans_fact.h"

// Sets each transfer command's tooltip from its enabled state and the last validations: an enabled
// button gets an empty tooltip, a grey one gets the reason it waits. Whether a selection is loaded
// is read from the forest Validation button, so this must run after the buttons' enabled states
// are set, or the tooltips describe the previous state.
void TTrans_fact::updateHints()
{
    const QString choose = QStringLiteral("Choisissez d'abord une facture (« Numéro de la facture à transférer ») ou un "
                                          "envoi (« Numéro d'envoi de prescription à transférer »).");
    const auto validateFirst = [](const QString& group) {
        return QStringLiteral("Cliquez d'abord « Validation » du cadre %1 : le transfert s'ouvre quand la validation ne "
                              "trouve aucune erreur.").arg(group);
    };
    const auto hint = [](QPushButton* b, const QString& why) { b->setToolTip(b->isEnabled() ? QString() : why); };
    for (QPushButton* b : {SpeedButton4, SpeedButton15, SpeedButton17}) hint(b, choose);
    const bool loaded = SpeedButton15->isEnabled();
    if (!loaded) {
        for (QPushButton* b : {SpeedButton1, SpeedButton16, SpeedButton18}) hint(b, choose);
        return;
    }
    // A stopped validation with no rejections reads as not run yet, and rejections mean errors to
    // correct. Otherwise the validation passed, so a grey transfer is put down to a change of year
    // or criteria since then.
    if (validation_.stopped && validation_.rejections.isEmpty())
        hint(SpeedButton1, validateFirst(QStringLiteral("Administratif")));
    else if (!validation_.transferAllowed())
        hint(SpeedButton1, QStringLiteral("La validation administrative a trouvé des erreurs (liste des rejets) : "
                                          "corrigez-les, puis cliquez de nouveau « Validation »."));
    else
        hint(SpeedButton1, QStringLiteral("L'année du programme ou les critères ont changé depuis la validation : "
                                          "cliquez de nouveau « Validation » du cadre Administratif."));
    if (forest_.stopped)
        hint(SpeedButton16, validateFirst(QStringLiteral("Forestier")));
    else
        hint(SpeedButton16, QStringLiteral("La validation forestière a trouvé des erreurs (imprimées) : corrigez-les, "
                                           "puis cliquez de nouveau « Validation » du cadre Forestier."));
    // No geomatic rows is taken to mean the geomatic validation has not run.
    if (geomaticRows_.isEmpty())
        hint(SpeedButton18, validateFirst(QStringLiteral("Géomatique")));
    else
        hint(SpeedButton18, QStringLiteral("La validation géomatique a trouvé des polygones à corriger (liste des "
                                           "rejets) : corrigez-les, puis cliquez de nouveau « Validation » du cadre "
                                           "Géomatique."));
}
