#pragma once
// The stand sheet's work without its widgets: the stands of a lot, the reload of a stand's works,
// inventory and texts when another stand becomes current, the descriptive texts, the move of a
// stand to another lot and the purge of a lot's stands, all on the data module's datasets.
//
//   StandRecords stands(*DataModule1);
//   stands.openLot(idProp, idPeup);   // Inf_peup on the lot's stands, positioned on idPeup
//   stands.standChanged();            // after Inf_peup moved: children follow
#include <QString>
#include <QVector>

class DatasetCatalogue;
class Dataset;

class StandRecords {
public:
    explicit StandRecords(DatasetCatalogue& data);

    // Opens Inf_peup on the stands of lot idProp (by number) unless it shows them already, a pending
    // stand edit posted first, and positions it on idPeup when given. False when the pending
    // edit was refused (nothing reopened). The sheet's children follow through standChanged.
    static bool openLot(DatasetCatalogue& data, const QString& idProp, const QString& idPeup = QString());
    // openLot on the lot of stand idPeup (a click on a stand's node or polygon).
    static bool showStand(DatasetCatalogue& data, const QString& idPeup);
    // The lot whose stands Inf_peup shows: the lot it was opened on, else the current stand's.
    QString lot() const;

    // openLot, then standChanged.
    bool open(const QString& idProp, const QString& idPeup = QString());

    // Follows the current stand: when its key differs from the one loaded, pending works,
    // inventory and text edits are posted and the three datasets reopened on the new key; a stand
    // already saved without an inventory or texts row gets one at once. Nothing is reloaded while
    // the stand stays the same, so typing in a stand field keeps pending child edits. False when
    // a pending child edit was refused (the children then stay on the former stand).
    bool standChanged();
    QString loadedStand() const { return loaded_; }

    // The descriptive texts: radio caption, memo column of Mem_peup, keyword table.
    struct TextKind {
        QString caption;
        QString column;
        QString table;
    };
    static const QVector<TextKind>& textKinds();
    // Reopens wwChoix_memo on the keywords of text kind kind (index in textKinds()).
    void openKeywords(int kind);
    // Appends the keyword's text (French, or English for an "ANGLOPHONE" owner, any case) to the
    // memo of kind, then posts the texts row and puts it back in edit. False when refused.
    bool addKeyword(int kind, const QString& langue, const QString& french, const QString& english);
    // "Sauver": posts the texts row.
    bool saveTexts();

    // Moves the current stand to lot newLot: its lot and the lot of its planned ("PG") works
    // lines change in one transaction (its inventory and texts follow it by key); the stand list
    // of the lot is reloaded. An empty newLot (the choice cancelled) changes nothing.
    bool moveStand(const QString& newLot);

    // Deletes every stand of the lot the sheet shows, with their inventory and texts rows and
    // their planned works lines, in one transaction of its own; other lines and other lots stay.
    // Refused while a stand is edited (its Cancel would undo the purge). Asks first ("Voulez-vous
    // réellement détruire tous les peuplements et leurs travaux ?"); ends with "Épuration
    // terminée !!" when stands were destroyed, or says there were none. False when refused, when
    // there was nothing to destroy or when it failed (then nothing changed).
    bool purge();

    // Posts a pending stand and inventory row, as closing the sheet does.
    bool settleAll();

private:
    void reopenChildren(const QString& idPeup);
    DatasetCatalogue& data_;
    QString loaded_;
    bool childrenLoaded_ = false;
};
