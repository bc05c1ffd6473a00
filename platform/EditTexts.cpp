// The refusals of records' edits (EditTexts.h).
#include "platform/EditTexts.h"

#include "platform/ServerConnection.h"

namespace RecordEdit {
namespace Texts {

namespace {

// Starts a sentence with the pronoun that matches the gender of the row's name, where
// name.pronoun() serves mid-sentence.
QString capitalPronoun(const RowName& name) { return name.feminine ? QStringLiteral("Elle") : QStringLiteral("Il"); }

} // namespace

// Puts the stored value first and the one read in brackets; caption and values are inserted as
// given.
QString lockedValue(const QString& caption, const QString& stored, const QString& read)
{
    return QStringLiteral("%1 : %2 (lu : %3)").arg(caption, stored, read);
}

QString otherValue(const QString& caption, const QString& stored, const QString& mine)
{
    return QStringLiteral("%1 : %2 (la vôtre : %3)").arg(caption, stored, mine);
}

// The arguments fill in this order: the capitalised name, its pronoun after "qu'", "lu" and
// "modifié" as RowName::agree shapes them for the name, the capitalised pronoun, then every value
// text joined by " ; ".
QString locked(const RowName& name, const QStringList& values)
{
    // Not said "on another workstation": this program's own invoicing or dispatch locks a row too.
    return QStringLiteral("%1 a changé depuis qu'%2 a été %3 : rien n'a été enregistré. %4 ne peut plus être "
                          "%5 (%6). Annulez vos modifications (✘).")
        .arg(name.capitalized(), name.pronoun(), name.agree(QStringLiteral("lu")), capitalPronoun(name),
             name.agree(QStringLiteral("modifié")), values.join(QStringLiteral(" ; ")));
}

// Takes the name, participles and pronoun as locked does, but the values are those stored
// meanwhile, and the closing sentence says that saving again keeps the user's own.
QString changed(const RowName& name, const QStringList& values)
{
    // Not said "by another workstation": a command of this one may have changed it too.
    return QStringLiteral("%1 a été %2 entre-temps, depuis qu'%3 a été %4 : rien n'a été enregistré. Valeurs "
                          "enregistrées entre-temps : %5. Elles sont maintenant affichées, sauf celles que vous avez "
                          "changées : enregistrez de nouveau pour garder les vôtres, ou annulez.")
        .arg(name.capitalized(), name.agree(QStringLiteral("modifié")), name.pronoun(), name.agree(QStringLiteral("lu")),
             values.join(QStringLiteral(" ; ")));
}

QString gone(const RowName& name)
{
    return QStringLiteral("%1 a été %2 entre-temps, depuis qu'%3 a été %4 : rien n'a été enregistré.")
        .arg(name.capitalized(), name.agree(QStringLiteral("supprimé")), name.pronoun(), name.agree(QStringLiteral("lu")));
}

QString conflicts(const QList<SaveConflict>& rows)
{
    QStringList lines;
    // Set by any row, gone or not, so that one locked row turns the closing sentence of the whole
    // message into the order to cancel.
    bool locked = false;
    for (const SaveConflict& c : rows) {
        locked = locked || c.locked;
        // Gone is tested before locked: a row both gone and locked gets the deleted line, yet it
        // still counts toward the closing sentence.
        if (c.gone)
            lines << QStringLiteral("- %1 a été %2 entre-temps.").arg(c.name.capitalized(), c.name.agree(QStringLiteral("supprimé")));
        else if (c.locked)
            lines << QStringLiteral("- %1 a changé entre-temps et ne peut plus être %2 : %3.")
                         .arg(c.name.capitalized(), c.name.agree(QStringLiteral("modifié")), c.values.join(QStringLiteral(" ; ")));
        else
            lines << QStringLiteral("- %1 : %2.").arg(c.name.capitalized(), c.values.join(QStringLiteral(" ; ")));
    }
    // With no rows, the heading is followed by an empty line and the closing sentence that invites
    // saving again.
    QString text = QStringLiteral("Rien n'a été enregistré : des enregistrements que vous modifiez ont changé depuis que vous "
                                  "les avez lus.\n") +
                   lines.join('\n') + '\n';
    if (locked)
        text += QStringLiteral("Ces modifications ne peuvent plus être enregistrées : annulez-les (✘), puis reprenez la fiche.");
    else
        text += QStringLiteral("Les valeurs indiquées sont celles enregistrées entre-temps : enregistrez de nouveau pour "
                               "garder les vôtres, ou annulez.");
    return text;
}

QString notFound(const RowName& name)
{
    return QStringLiteral("%1 est introuvable : %2 a été %3 ou %4 entre-temps. Rien n'a été enregistré.")
        .arg(name.capitalized(), name.pronoun(), name.agree(QStringLiteral("supprimé")), name.agree(QStringLiteral("modifié")));
}

// name.text goes in mid-sentence as it is, and "la" or "le" stands for the record according to the
// name's gender.
QString commandRefused(const RowName& name)
{
    return QStringLiteral("Rien n'a été fait : %1 est en cours de modification sur ce poste. Enregistrez ou annulez d'abord la "
                          "fiche qui %2 modifie, puis recommencez.")
        .arg(name.text, name.feminine ? QStringLiteral("la") : QStringLiteral("le"));
}

QString notReplayed()
{
    return QStringLiteral("La connexion au serveur a été perdue pendant cette modification et une partie de ce que vous avez "
                          "saisi n'a pas pu être reprise, un autre poste ayant modifié les mêmes lignes entre-temps : rien n'a "
                          "été enregistré. Annulez (✘) puis recommencez.");
}

QString serverAway()
{
    return QStringLiteral("Le serveur de base de données ne répond pas pour l'instant : rien n'a été enregistré. Vos "
                          "modifications restent à l'écran : enregistrez-les de nouveau quand le serveur sera revenu, "
                          "sans redémarrer le programme.");
}

QString savedThen(const QString& error)
{
    const QString saved = QStringLiteral("Les modifications sont enregistrées.");
    // Compared as a whole text: only ServerConnection's exact read message is replaced by the
    // explanation of a lost connection, and any other error follows "Ensuite :" as given. saveEdit
    // passes this function to reread once the edit has ended, so both texts start by saying that
    // the changes are stored.
    if (error == ServerConnection::readMessage())
        return saved + QStringLiteral(" La connexion au serveur de base de données a été perdue juste après et le serveur ne "
                                      "répond pas pour l'instant : ce qui est affiché n'a pas pu être relu. Il le sera "
                                      "quand le serveur sera revenu, sans redémarrer le programme.");
    return saved + QStringLiteral(" Ensuite : ") + error;
}

} // namespace Texts
} // namespace RecordEdit
