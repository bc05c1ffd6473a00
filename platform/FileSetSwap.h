#pragma once
// Replacing a set of files of one folder together (a shapefile's parts, two layers written as one
// import) so that an interruption at any instant (a crash, a power cut, a killed program) leaves
// the old set or the new one whole, under names that say which it is, and the next start puts
// the folder right:
//   1. the writer makes the new files in ".kaldo-ecriture-<name>-XXXXXX" beside the targets;
//   2. once they are complete and on disk, the list of the set is written there, the caller is
//      asked a last time (beforeCommit: its lock still held, the old files unchanged) and the folder
//      becomes ".kaldo-nouveau-<name>-XXXXXX": from this instant the new set is the one kept;
//   3. the old files move into ".kaldo-ancien-<name>-XXXXXX" under their own names;
//   4. the new files move into place;
//   5. the old folder, then the new one, are removed.
// Before the commit and each rename of steps 3 and 4, the caller is asked whether the swap is still
// its own (stillOwned: its lock not taken over by another program while this one was stopped);
// when it is not, what was done is undone and the old files stay, with the caller's reason.
// recover() removes a writing folder (step 1 unfinished: the old set is in place) and finishes
// steps 3 to 5 of a new set. A failure of the program's own (a rename refused) undoes the swap
// and keeps the old files. The staging folders name the host, machine and process that made them:
// on a folder shared by several workstations, recover() settles only the sets whose program is
// gone (this machine, process ended; in this process, a swap no longer under way) or that nothing
// has changed for StaleAfterSeconds (another machine's, whose process cannot be seen, whatever its
// host's name; an older version's, which names no machine); a swap under way in another program is
// left to it.
#include <QString>
#include <QStringList>
#include <functional>

namespace FileSetSwap {

// Longer than any swap takes, with room for clocks of a share's hosts that disagree.
constexpr int StaleAfterSeconds = 3600;

// Writes the new files into folder (the staging folder); false with a French reason.
using Writer = std::function<bool(const QString& folder, QString* why)>;
// Whether the new set may still become the one kept, asked just before it does; false with a
// French reason keeps the old set.
using Check = std::function<bool(QString* why)>;

// Replaces the files named targets (names inside folder) by those the writer makes under the same
// names; a target the writer does not make is removed. name says what the set is (a layer's
// name) in the staging folders' names and the messages. False with a French message when nothing
// was changed.
bool replace(const QString& folder, const QString& name, const QStringList& targets, const Writer& writer,
             QString* error, const Check& beforeCommit = nullptr, const Check& stillOwned = nullptr);

// Finishes or undoes what interrupted swaps left in folder; one French line per set put right
// and one for the leftovers removed, empty when there was nothing.
QStringList recover(const QString& folder);
// The same for the set name of folder alone (a layer about to be read again).
QStringList recover(const QString& folder, const QString& name);

// What keeps the set name of folder from being whole, in French, when a swap of it is under way or
// was interrupted in another program (one recover() leaves alone): which host and process began
// it, when, and when it will be settled. Empty when there is none.
QString interrupted(const QString& folder, const QString& name);

// Whether a file name is one of the staging folders above (a folder listing skips them).
bool isStagingName(const QString& fileName);

// For tests: called before each step that changes the folder (the commit, each rename, each
// removal), with a short description; a test child kills itself there.
extern std::function<void(const QString& step)> beforeStep;
// For tests: called before each new file is moved into place (its path); false makes the move fail.
extern std::function<bool(const QString& target)> beforeMove;

} // namespace FileSetSwap
