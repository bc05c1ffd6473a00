#pragma once
// The prescription sheet's editing rules, without a screen: what happens before each button of
// its two navigators (lock of a sent prescription, the lot choices, the detail-row limits), the
// main window's edit mode after each action, the reload of the detail rows when the prescription
// shown changes, the quick edits of the works lines, the copies from an earlier parcel or a
// stand, and the keyword texts. The sheet fills the context and calls these; they never read
// a widget.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class Dataset;
class DatasetCatalogue;
class PrescriptionCommands;
class QObject;

struct PrescriptionContext {
    std::function<bool()> administrateur;     // unset: Global_v::Mode_administrateur
    std::function<QString()> clePropriete;    // unset: Global_v::Cle_propriete
    // The main window's edit mode: true while a prescription or plant request is being edited
    // (tree, map selection and linking locked), false otherwise.
    std::function<void(bool editing)> editMode;
    // The editors painted by the required-field marking get their normal colour back.
    std::function<void()> resetColours;
};

class PrescriptionEditing {
public:
    PrescriptionEditing(DatasetCatalogue& data, PrescriptionContext& context, PrescriptionCommands* commands = nullptr);
    ~PrescriptionEditing();

    enum class Button { Insert, Delete, Edit, Post, Cancel, Other };
    // Before a button of either navigator: false when the action is refused (message shown).
    bool beforeAction(Button button, Dataset* navigated);
    // After each action, done or refused: the edit mode follows whether the prescription or a
    // plant request is being edited or inserted; a new prescription just cancelled gives its
    // rows back (PrescriptionCommands::giveBack); a new prescription just saved becomes the one
    // the prescription dataset reads, so that reading it again (a print, ↻) finds it as stored.
    void afterAction();
    bool editing() const;
    // Whether the prescription shown was sent (a NO_ENVOI on a row read), and so, outside
    // administrator mode and while it is not being edited or inserted, locked: nothing of it may
    // be written, neither its boxes, its rows nor its number or lot. The lock is read before the
    // edit begins, never on what is typed during it.
    bool sent() const;
    bool locked() const;
    // The lots of the current property, as the five lot lists offer them (rebuilt at each
    // Insert or Edit).
    QStringList lotChoices() const { return lots_; }
    // The layout keys the sheet applies in turn: the lot's agency, then the envelope of the
    // current works line, each "01" when empty.
    static QStringList layoutKeys(const QString& agency, const QString& envelope);
    // Keys accepted by the height and age editors: all but letters (TypedInput::keyMayBeFigure); the
    // boxes read the figure itself and refuse aloud what is none.
    static bool Touche_numerique(const QString& key);
    // The most detail rows of each kind the sheet's ✔ and ✘ accept: the sheet's refusal for that
    // many rows, empty when they are accepted. Imports check the same before writing anything.
    enum class Detail { Works, Plants, Species };
    static QString tooManyRows(Detail detail, int rows);

    // ---- Refresh ----
    // Reloads the works lines, plant requests, species and text row when the prescription shown
    // has another number than the one loaded (a field typed into the same prescription reloads
    // nothing); answers whether it reloaded (the sheet then resets its calculator).
    bool prescriptionChanged();
    // The text row ("N", "N") made when the prescription being edited has none: within its edit
    // only, so that one only looked at is not written (the sheet calls it when the edit starts).
    void ensureTextRow();
    void forgetLoaded() { loaded_ = false; }

    // ---- Works lines ----
    // Every works line gets the envelope, each posted through the works-line rules, in one
    // transaction; refused (said) unless the prescription is being edited.
    bool setEnvelopeForAll(const QString& envelope);
    // The line's programme changed while it is edited: the programmed area becomes its area and
    // the line is posted. As long as the line stays the current one and its programmed area holds
    // that figure, a correction of its area is made to the programmed area too.
    void programChanged();
    // Posts the current works line when it is being edited.
    bool postLine();

    // ---- Copies ----
    // Opens the lot's earlier prescriptions (wwChoix_parc) and stands (wwChoix_peup).
    void openParcelChoices(const QString& idProp);
    void openStandChoices(const QString& idProp);
    // Copies the parcel fields of the earlier prescription chosen (its NO_PRESC) into the one
    // being edited, only when the choice changed since the last copy. False when nothing copied.
    bool copyParcel(const QString& chosenNoPresc);
    // Copies the stand (its ID_PEUP) into the prescription being edited.
    bool copyStand(const QString& chosenIdPeup);
    // The 47 fields of the parcel copy, in their order.
    static QStringList parcelFields();

    // ---- Texts ----
    // Appends a keyword's text to a memo field of the text row and posts it (the row stays being
    // edited when keepEditing). French or English by the owner's language, whatever its case.
    bool appendKeyword(const QString& memoField, const QString& french, const QString& english,
                       const QString& langue, bool keepEditing);
    // Posts the text row when it is being edited or inserted.
    bool saveTexts();
    // "Sauver" under the description: the text row put in edit (made when the prescription has
    // none) and posted, then said in French: written, or kept with the prescription being edited
    // until its ✔; or why nothing was saved.
    void saveDescription();

    // ---- The prescription as stored ----
    // Before the prescription's ▲ (navigated: the dataset of the navigator pressed): the
    // prescription read again, so that a dispatch or a deletion made since it was shown (by another
    // workstation, or this one's dispatch window) shows, and its lock is checked on what is stored.
    // False, said, when it is no longer stored.
    bool readAgainBeforeEdit(const Dataset* navigated);

private:
    DatasetCatalogue& data_;
    PrescriptionContext& context_;
    PrescriptionCommands* commands_;
    QStringList lots_;
    QString cancelledNew_;
    bool savingNew_ = false;
    QString loadedNumber_;
    bool loaded_ = false;
    QString lastParcel_;
    // The works line whose programmed area was copied from its area, and the figure copied.
    struct CopiedArea {
        QVariant line, area;
    };
    std::optional<CopiedArea> copiedArea_;
    std::unique_ptr<QObject> watch_;  // the connections following the works lines
    void areaCorrected();
};
