#pragma once
// The records behind a clicked polygon: from the key a shape carries to the lot, owner and
// record that the search tree and the sheets are positioned on. Only database work, with bound
// values; the window docks the sheets and hands the answer over.
#include <QString>
#include <optional>

class DatasetCatalogue;

// What a click hands to the search tree (TF_recherche::Affiche_prod) and the sheets.
struct RecordHandOver {
    bool found = false;     // a record row exists for the key
    bool showTree = false;  // the owner was found: position the search tree
    QString idProp;         // Cle of Affiche_prod
    QString otherKey;       // Autre_cle: the stand, the prescription or "<presc>-<report>"
    QString message;        // to show ("Prescription <key> introuvable!!")
};

class MapRecords {
public:
    explicit MapRecords(DatasetCatalogue& data);

    // Lot polygon: wwInf_prop reopened on the lot; the owner located in wwInf_prod.
    RecordHandOver lot(const QString& idProp);
    // Stand polygon: its lot, then the lot's owner.
    RecordHandOver stand(const QString& idPeup);
    // Prescribed parcel: its prescription's lot.
    RecordHandOver prescription(const QString& idPresc);
    // Executed works: the works line of the key in Banque_f, else in the history Banque_h (its
    // values trimmed), then the report's lot and owner.
    RecordHandOver works(const QString& idTravaux);

    // The lot number of a lot key (nothing when no lot row has it).
    std::optional<QString> lotNumber(const QString& idProp);

    // wwInf_prop reopened on one lot, ordered by property and lot when ordered is set. Answers
    // whether it has a row.
    bool reopenLots(const QString& idProp, bool ordered);

private:
    bool locateOwner(const QString& noAct);

    DatasetCatalogue& data_;
};
