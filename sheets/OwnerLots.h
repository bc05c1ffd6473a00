#pragma once
// The owner and lot sheet's work without its widgets: the reloads that follow a change of owner
// (lots, certificates, calls, remarks, visits), the visits of the current lot, and the sheet's
// commands on the main database: transfer of a lot, renumbering of an owner, local
// reorganisation of an owner's lots, duplicate of a lot, keyword texts of the remarks.
//
//   OwnerLots lots(DataModule1->ADOConnection_kaldo(), *DataModule1);
//   lots.ownerChanged();                      // after wwInf_prod moved to another owner
//   lots.transfer(idProp, oldPhotoKey, "0042", Global_v::Path_images);
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

class DatasetCatalogue;
class Dataset;

class OwnerLots {
public:
    OwnerLots(const QSqlDatabase& db, DatasetCatalogue& data);

    // Settles a pending edit as moving off the row would: posted through the rules, or false (the
    // move abandoned, the edit kept) when they refuse.
    static bool settle(Dataset* ds);

    // Reopens the current owner's lots, certificates, calls and remarks and the visits of its
    // first lot. Pending edits are posted first; false (nothing reopened) when one is refused.
    // Nothing happens while the owner stays the same.
    bool ownerChanged();
    // Reopens the visits of the current lot, latest first; parcel not empty keeps that parcel only.
    bool lotChanged(const QString& parcel = QString());

    // Moves the lot to owner target as property "99" and its photo JPG_PAF/<oldKey>.jpg under
    // pictureRoot to <target>99.jpg, unless that name is taken. The lot list is reloaded.
    void transfer(const QString& idProp, const QString& oldPhotoKey, const QString& target,
                  const QString& pictureRoot);

    enum class Renumbered { Done, Taken, Invalid, Declined, Failed };
    // Gives owner oldNo the number newNo in one transaction: owner, lots, certificates, calls,
    // remarks and its documents' list (Archive), once the user said Oui to the question; then its
    // documents, the files <oldNo>-… of dataRoot's Documents folder, take the new number. A number
    // that is not four digits is refused; a taken one changes nothing. Failed (said in French,
    // nothing changed): a document of the new name exists already, or one could not be renamed.
    Renumbered renumber(const QString& oldNo, const QString& newNo, const QString& dataRoot = QString());

    // Each run of the owner's lots with one property number gets its first lot as reference "O";
    // the others ("N") hand it their stands, prescriptions and planned and pending works, in one
    // transaction. The owner's lots are reloaded.
    // Outside administrator mode: the message "Vous ne pouvez pas effectuer cette opération", false.
    bool reorganise(const QString& noAct);

    // The values a duplicate lot takes from the current lot (column → value).
    static QVariantMap duplicateValues(Dataset& lot);
    // Appends a duplicate of the current lot of wwInf_prop, left in insert mode.
    bool duplicate();

    // Entering "Rang": the rangs of the lot's cadastral unit only, the first one current.
    void rangEntered();
    // Leaving "Rang" with name: when the lot's unit has no rang of that name, one is added (its
    // code the name's first two characters); an empty name adds nothing. The rangs are all shown
    // again. True when a rang was added.
    bool rangLeft(const QString& name);
    // Opening the municipality list keeps the municipalities of the lot's cadastral unit.
    void municipalityListOpened();
    // Closing it: a lot being edited without ecological region takes its municipality's; all the
    // municipalities are shown again.
    void municipalityListClosed();
    // Entering the unified convention's signature date of a lot being edited empties its
    // cancellation date.
    void signatureDateEntered();

    // The keyword's text for an owner whose profile is profil: English for "anglophone", any case.
    static QString keywordText(const QString& profil, const QString& french, const QString& english);

    QString currentOwner() const { return owner_; }

private:
    QSqlDatabase db_;
    DatasetCatalogue& data_;
    QString owner_;
    bool loaded_ = false;
};
