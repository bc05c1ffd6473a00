#pragma once
// Whether the user is editing or inserting one of the records of the sheets (owner, lot, stand,
// prescription, report), told whenever one of them changes state: the main window's edit mode
// follows it however an edit starts (a sheet's ▲ or +, a folder of the tree, a command) and
// however it ends (✔, ✘, a refused save then ✘, Escape, the closing question). Told at the next
// turn of the event loop, so that a command editing and saving a record at once never counts.
//
//   RecordsInEdit follower({owners, lots}, [](bool editing) { lockTheMenus(editing); }, window);
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class Dataset;

class RecordsInEdit : public QObject {
public:
    RecordsInEdit(const QList<Dataset*>& records, std::function<void(bool editing)> told, QObject* parent = nullptr);

    // True while one of the records is being edited or inserted.
    bool editing() const;
    // Tells the present answer now (the follower also tells it after each change of state).
    void check();

private:
    QList<QPointer<Dataset>> records_;
    std::function<void(bool)> told_;
    bool pending_ = false;
};
