#pragma once
// What the record rules need from outside the datasets: values that live in the sheets' editors
// and selectors, the search tree and the provincial validation. The sheets fill it; jobs that
// post without a sheet leave the editor values empty (the rules then leave their fields alone).
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Dataset;

struct RuleContext {
    // Administrator mode; when unset, the program-wide Mode_administrateur.
    std::function<bool()> administrateur;

    // Whether the parent records are being edited or inserted. Unset: the state of the parent
    // dataset (Inf_peup, Inf_pres, Inf_rap). An import that posts child rows without putting the
    // parent dataset in edit says so here.
    std::optional<bool> peuplementEnEdition;
    std::optional<bool> prescriptionEnEdition;
    std::optional<bool> rapportEnEdition;

    // Owner sheet: the text of the parcel-number box (Mno_parc), copied into new follow-ups.
    std::function<QString()> noParcelle;
    // Stand sheet: the six main species boxes (E_8 … E_8f) and the six lower-stratum boxes
    // (E_9 … E_9f), summarised into ESS_P and ESS_P_SI when the stand is saved.
    std::function<QStringList()> essencesPrincipales;
    std::function<QStringList()> essencesSousEtage;

    // Search tree: shows a new prescription (kind "C") or report ("R") under the selected node.
    std::function<void(const QString& label, const QString& kind, const QString& key)> ajouterNoeud;
    // Search tree: a new record saved under another key than the one it was shown with keeps its
    // node, under the new key.
    std::function<void(const QString& from, const QString& to)> renommerNoeud;

    // Map: how many polygons of the lot layer carry the lot key. Unset (no map): none known.
    std::function<int(const QString& idProp)> polygonesDuLot;

    // Provincial validation of a prescription being saved: the prescription, its lot, its owner,
    // plant requests, works lines, species and texts, then the mode letter. Answers false to
    // refuse (Msg_erreur_sigga says why); may throw SilentAbort. Unset: no validation.
    std::function<bool(Dataset& presc, Dataset& lot, Dataset& prod, Dataset& demande, Dataset& banqueT,
                       Dataset& pinv, Dataset& memo, const QString& mode)>
        validerPrescription;
};
