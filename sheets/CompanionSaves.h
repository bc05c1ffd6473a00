#pragma once
// The rows a sheet's companion grids and pages save by themselves (a call or a visit with its
// grid's ✔, a row left in a grid, texts with "Sauver") while one of its records is being edited:
// they go with that record's edit, so its ✘ asks before dropping them. A save made while no record
// is edited belongs to no edit and counts for none.
//
//   CompanionSaves saves({owners, lots}, {calls, visits, texts});
//   ownerNavigator->dropsSavedRows = [&] { return saves.savedDuring(owners); };
#include <QList>
#include <memory>

class Dataset;

class CompanionSaves {
public:
    // Follows the companions' saves and deletions (after the handlers they already have).
    CompanionSaves(const QList<Dataset*>& records, const QList<Dataset*>& companions);
    ~CompanionSaves();

    // True when a companion row was saved or deleted since record's edit or insert began.
    bool savedDuring(const Dataset* record) const;
    // Saves made by the program itself while the returned token lives (a blank row it creates)
    // count for no edit.
    [[nodiscard]] std::shared_ptr<void> pause();

private:
    struct State;
    std::shared_ptr<State> state_;
};
