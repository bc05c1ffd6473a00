/*
 * Declares every question's text, what its Oui does and whether it offers Annuler, and asks each
 * one so that the default answer loses nothing. all builds the declarations once, and declared
 * finds one of them by id. text fills a declaration's placeholders from the caller's values. ask
 * picks Messages::confirm or Messages::ask according to yesLoses, and yes reduces ask to whether
 * Oui was given.
 */
#include "platform/Questions.h"

namespace Questions {

namespace {
using Y = YesDoes;

// Each entry is {id, what Oui does, withCancel, text}. An Id with no entry here gets the fallback
// in declared. withCancel is true for SaveBeforeClosing, SaveShapeValues, SaveVertexMoves,
// ReplaceLotPlan and SaveTemplate only, and these offer Annuler beside Oui and Non.
QList<Declared> declaredQuestions()
{
    // Entries follow the Id enum's groups; declared finds them by id, so their order does not
    // change its answer.
    return {
        {Id::DropTypedValues, Y::DropsTyped, false, QStringLiteral("Annuler les modifications ?")},
        {Id::DeleteRecord, Y::Deletes, false, QStringLiteral("Supprimer l'enregistrement ?")},
        {Id::SaveBeforeClosing, Y::KeepsWork, true,
         QStringLiteral("Une fiche est en cours de modification. Enregistrer les modifications avant de quitter ?")},
        {Id::PurgeStands, Y::Deletes, false,
         QStringLiteral("Voulez-vous réellement détruire tous les peuplements et leurs travaux ?")},
        {Id::RenumberPrescription, Y::Renumbers, false,
         QStringLiteral("Désirez-vous réellement changer le no. de la prescription?")},
        {Id::RenumberOwner, Y::Renumbers, false,
         QStringLiteral("Voulez-vous réellement changer le no. d'actionnaire %1 en %2, pour l'actionnaire et tous ses "
                        "lots ?")},
        {Id::DuplicateLot, Y::Adds, false, QStringLiteral("Voulez-vous réellement créer un duplicata de ce lot ?")},
        {Id::DuplicateReport, Y::Adds, false,
         QStringLiteral("Souhaitez-vous vraiment dupliquer ce rapport d'exécution?")},
        {Id::ReorganiseLots, Y::Replaces, false,
         QStringLiteral("La réorganisation rattache à chaque lot de référence les dossiers des autres lots de la même "
                        "propriété :\n%1\n\nLes visites et les polygones de la carte restent à leur lot. Ce "
                        "déplacement ne se défait pas automatiquement. Réorganiser les lots ? (Non : rien n'est changé)")},

        {Id::Dissociate, Y::Deletes, false,
         QStringLiteral("Item déjà associé, désirez-vous détruire l'association?")},
        {Id::AllLinesOnePolygon, Y::Chooses, false, QStringLiteral("Associer toutes les lignes à un seul polygone ?")},
        {Id::DeleteMapItems, Y::Deletes, false,
         QStringLiteral("Désirez-vous réellement détruire les items cartographiques sélectionnés ?")},
        {Id::KeepOursInProject, Y::Replaces, false,
         QStringLiteral("Le projet cartographique %1 a été enregistré par un autre poste (le %2) depuis que ce poste l'a "
                        "ouvert. Les modifications des deux postes y sont réunies, sauf pour ce que les deux postes ont "
                        "modifié chacun à sa façon :\n- %3\n\nGarder pour ces éléments les versions de ce poste, à la "
                        "place de celles de l'autre poste ? (Non garde celles de l'autre poste.)")},
        {Id::CloseMapSettingsWithoutZone, Y::DropsTyped, false,
         QStringLiteral("La zone MTM n'est pas choisie : sans elle la carte n'a pas de système de coordonnées.\n"
                        "Fermer la fenêtre sans enregistrer les paramètres ? (Non : elle reste ouverte pour choisir "
                        "la zone)")},
        {Id::CloseMapSettingsUnsaved, Y::DropsTyped, false,
         QStringLiteral("%1\nFermer la fenêtre sans enregistrer vos paramètres ? (Non : elle reste ouverte)")},
        {Id::SaveShapeValues, Y::KeepsWork, true,
         QStringLiteral("Les valeurs saisies pour la forme %1 du thème %2 ne sont pas enregistrées. "
                        "Enregistrer les modifications ?")},
        {Id::SaveVertexMoves, Y::KeepsWork, true,
         QStringLiteral("Les noeuds déplacés, ajoutés ou éliminés dans le thème %1 ne sont pas enregistrés. "
                        "Enregistrer les modifications ?")},
        {Id::ReplacePlanInProgress, Y::Replaces, false,
         QStringLiteral("Le plan de gestion en cours (%1, %2 polygone(s)) a été modifié depuis sa création, sa "
                        "récupération ou sa dernière mise de côté : ce travail n'est ni intégré ni mis de côté.\n"
                        "Le remplacer par %3 ? (Non : le plan en cours est gardé ; mettez-le de côté d'abord)")},
        {Id::ReplaceSetAsidePlan, Y::Replaces, false,
         QStringLiteral("Le répertoire %1 contient déjà un plan mis de côté (%2 polygone(s)), différent du plan en "
                        "cours.\nLe remplacer par le plan en cours ? (Non : rien n'est écrit ; choisissez un autre "
                        "répertoire)")},

        {Id::ReplaceLotPlan, Y::Replaces, true,
         QStringLiteral("Plan existant !!! Désirez-vous remplacer ce plan ?\n\n%1")},
        {Id::ImportFieldForms, Y::Replaces, false, QStringLiteral("Importer la donnée de Kizeo ?")},
        {Id::DownloadFieldWorkbook, Y::Chooses, false,
         QStringLiteral("Télécharger du site Kizeo? (répondez Non si vous voulez utiliser un fichier Excel de votre "
                        "ordinateur)")},
        {Id::PrepareValidation, Y::Replaces, false, QStringLiteral("Désirez-vous préparer %1")},
        {Id::RemoveStaleTransferLock, Y::Deletes, false,
         QStringLiteral("%1\n\nCe verrou a plus d'une heure : le poste qui l'a posé s'est sans doute arrêté en cours de "
                        "transfert. Supprimer le verrou et transférer maintenant ?")},

        {Id::DeleteEmptyInvoice, Y::Deletes, false, QStringLiteral("Facture vide, désirez-vous la détruire?")},
        {Id::TransferInvoiceRenumbered, Y::Renumbers, false,
         QStringLiteral("Désirez-vous réellement transférer cette facture vers banque_f sous un nouveau no. de "
                        "facture ?")},
        {Id::CloseYear, Y::Replaces, false, QStringLiteral("Voulez-vous réellement fermer votre année ?")},

        // The two texts are made by the reference rules, which check what can be done first.
        {Id::RecodeReference, Y::Replaces, false, QStringLiteral("%1")},
        {Id::RenumberInvoice, Y::Renumbers, false, QStringLiteral("%1")},
        {Id::ReplaceQuery, Y::Replaces, false,
         QStringLiteral("La requête « %1 » existe déjà (fichier %2, enregistré le %3). Voulez-vous la remplacer par "
                        "celle de l'écran ? (Non : rien n'est écrit ; enregistrez-la sous un autre nom)")},
        {Id::SaveTemplate, Y::KeepsWork, true, QStringLiteral("Enregistrer les modifications du formulaire ?")},
        {Id::EmptyPrintTables, Y::Deletes, false,
         QStringLiteral("Voulez-vous réellement vider les tables temporaires pour impressions ? Une impression en "
                        "cours sur un autre poste perdrait ses lignes.")},

        {Id::OpenLocalDatabaseUnusableSettings, Y::MisplacesWork, false,
         QStringLiteral("%1\n\nSans ses réglages, ce poste ouvrirait sa base de données locale %2 au lieu de celle "
                        "que les réglages nomment : ce qui y serait saisi ne serait pas vu des autres postes.\n\n"
                        "Voulez-vous ouvrir quand même la base de données locale ? "
                        "(Non : le programme s'ouvre sans base de données)")},
        {Id::OpenServerDatabaseUnknownSettings, Y::MisplacesWork, false,
         QStringLiteral("%1\n\nCe poste ouvrirait %2 avec les réglages qu'il lit.\n\nVoulez-vous ouvrir quand "
                        "même %2 ? (Non : le programme s'ouvre sans base de données)")},
        {Id::OpenLocalDatabaseUnknownSettings, Y::MisplacesWork, false,
         QStringLiteral("%1\n\nCe poste ouvrirait sa base de données locale %2 : ce qui y serait saisi ne serait "
                        "pas vu des autres postes.\n\nVoulez-vous ouvrir quand même %3 ? (Non : le programme "
                        "s'ouvre sans base de données)")},
        {Id::CreateMainDatabase, Y::MisplacesWork, false,
         QStringLiteral("La base de données principale est introuvable :\n%1\n\n"
                        "Voulez-vous créer une base de données principale vide ? "
                        "(Non : le programme s'ouvre sans base de données)")},
    };
}

} // namespace

const QList<Declared>& all()
{
    // Built at the first call only, and the initialization runs once even with several threads;
    // the reference stays valid for the rest of the program.
    static const QList<Declared> questions = declaredQuestions();
    return questions;
}

const Declared& declared(Id id)
{
    // A linear search over the list; if an id were declared twice, its first entry would be
    // answered.
    for (const Declared& q : all())
        if (q.id == id) return q;
    // An id with no entry gets an empty text and Deletes, which yesLoses counts as losing, so such
    // a question still goes through confirm.
    static const Declared none{id, YesDoes::Deletes, false, QString()};
    return none;
}

bool yesLoses(YesDoes yes)
{
    // Only the three kinds that keep or add work answer false. Deletes, Replaces, Renumbers,
    // DropsTyped, MisplacesWork and any kind added later fall to true.
    switch (yes) {
    case YesDoes::KeepsWork:
    case YesDoes::Adds:
    case YesDoes::Chooses: return false;
    default: return true;
    }
}

// Values beyond those the text uses are ignored, and a missing value leaves its placeholder in the
// text.
QString text(Id id, const QStringList& values)
{
    // Filled in one pass: a value holding "%1" (a path, a name) is not filled again.
    QString out;
    // A reference into the list all keeps, so the pattern is not copied for each call.
    const QString& pattern = declared(id).text;
    // "changer %1 en %2" with the values {"12", "%1"} gives "changer 12 en %1": placeholders are
    // read from the pattern only, never from what was inserted.
    for (int i = 0; i < pattern.size(); ++i) {
        // Only one digit is read, so "%12" fills value 1 and then copies "2"; a '%' at the end of
        // the pattern sees -1.
        const int n = i + 1 < pattern.size() ? pattern.at(i + 1).digitValue() : -1;
        // A placeholder with no value, such as "%3" with two values, or "%0", is copied as
        // written, and so is a '%' before a non-digit.
        if (pattern.at(i) == QLatin1Char('%') && n >= 1 && n <= values.size()) {
            out += values.at(n - 1);
            // Skips the digit just used.
            ++i;
        } else {
            out += pattern.at(i);
        }
    }
    return out;
}

Messages::Answer ask(Id id, const QStringList& values)
{
    // The same entry is looked up again inside text.
    const Declared& q = declared(id);
    const QString question = text(id, values);
    // An Oui that loses goes through confirm, which under the header's rule keeps Oui off the
    // default buttons; every other question goes through ask, where Oui stays the default.
    return yesLoses(q.yes) ? Messages::confirm(question, q.withCancel) : Messages::ask(question, q.withCancel);
}

// Non, Annuler and any other answer give false.
bool yes(Id id, const QStringList& values) { return ask(id, values) == Messages::Answer::Yes; }

} // namespace Questions
