#pragma once
// A set of dBASE tables of one folder rewritten as one unit: the province reads them together, so
// either every table gets its new records or every table keeps its old bytes.
//
// The caller opens every table and builds every record first (a missing file or field, a value
// that does not convert, stops before anything is written). commit() then
//   1. takes the folder's lock file (another workstation transferring gets a French message naming
//      it and the time it took the lock; a lock older than OldLockMinutes, left by a workstation
//      stopped part-way, may be removed after the user's confirmation);
//   2. settles a staging folder left by a crash: a swap that had finished is completed, any other
//      is undone, so the folder holds one whole set again;
//   3. writes the new files in the staging folder inside the folder;
//   4. swaps them in: each old table (and the index files beside it, .ntx/.mdx/.cdx in any case,
//      which would describe records that are no longer there) moves into the staging folder, the
//      new table takes its place; a rename that fails puts every old file back;
//   5. marks the swap complete, renames the index files to <name>.old beside the tables, removes
//      the staging folder and releases the lock.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/DbfTable.h"

class QLockFile;

class DbfFileSet {
public:
    explicit DbfFileSet(const QString& folder);
    QString folder() const { return folder_; }

    // Opens a table of the folder (name matched without regard to case) and keeps it in the set;
    // nullptr with a French message in error().
    DbfTable* add(const QString& fileName);
    DbfTable* table(const QString& fileName) const; // added before, else nullptr

    // The texts of every table written otherwise than given (cut to their field, characters
    // outside Windows-1252 written "?"), counted and named, for the closing message; "" when none.
    QString alterationNotice() const;
    QString error() const { return error_; }

    // The file operations, replaceable so that a failure can be provoked at any step.
    struct FileOps {
        std::function<bool(const QString& path, const QByteArray& bytes)> write;
        std::function<bool(const QString& from, const QString& to)> rename;
    };
    static FileOps realFileOps();
    void setFileOps(const FileOps& ops) { ops_ = ops; }

    // Writes and swaps in every table; false with a French message in error(), every old file
    // then as it was. renamedIndexes receives the index files renamed to .old (their new names).
    bool commit(const QDate& updated, QStringList* renamedIndexes = nullptr);

    // Completes or undoes a staging folder left by an interrupted commit (done by commit() too).
    bool settleInterrupted(QStringList* renamedIndexes = nullptr);

    static QString stagingName();  // the staging folder's name inside the folder
    static QString lockName();     // the lock file's name inside the folder
    static constexpr int OldLockMinutes = 60;

private:
    bool takeOldLock(QLockFile& lock);
    bool fail(const QString& message);
    bool undoSwap(const QString& oldDir);
    bool finishSwap(const QString& oldDir, QStringList* renamedIndexes);
    QString folder_, error_;
    std::vector<std::unique_ptr<DbfTable>> tables_;
    FileOps ops_;
};
