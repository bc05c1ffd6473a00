#pragma once
// First, prior, next, last, insert, delete, edit, post, cancel and refresh of one dataset, each
// button enabled as the dataset's state allows; a cell typed in a grid of the dataset counts as
// its edit.
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

#include "platform/Dataset.h"

class QToolButton;

class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };
    explicit DbNavigator(QWidget* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }
    // Which buttons are there (all by default).
    void setVisibleButtons(const QVector<Button>& buttons);
    QToolButton* button(Button which) const { return buttons_[which]; }
    // Runs a button's action as a click does (delete asks first).
    void click(Button which);
    // Escape in the sheet (a key no control of it used, a box's typing already undone by the box)
    // cancels the edit or insert of the first of its navigators whose dataset is being edited, as
    // that navigator's Cancel does; when the record holds typed values the user is asked first
    // ("Annuler les modifications ?").
    static void cancelOnEscape(QWidget* sheet);
    // True when record, being edited, holds typed values: its own fields, the rows it wrote, or a
    // row of the sheet's grids and pages still being typed (a stand's inventory row is put in edit
    // with the stand: a height typed there is the stand's).
    static bool holdsTypedValues(const QWidget* sheet, const Dataset* record);
    // Asked before each button's action; false cancels the action (the hook has said why) and
    // clicked is not emitted. Unset: every action runs.
    std::function<bool(Button which)> beforeAction;
    // Asked before Cancel: true when it would drop rows the user saw saved (a grid's own ✔ within
    // the record's edit); the user is then asked "Annuler les modifications ?" and No keeps the edit.
    std::function<bool()> dropsSavedRows;
    // Cancel when the user has already said so (Escape's or the closing question): not asked again.
    void cancelAnswered();
    // A record's navigator (owner, lot, stand, prescription, report): while its record is edited,
    // or a cell of it typed, only ✔ and ✘ end the edit. The other buttons would drop an open cell
    // or a text, or save half the record without the user's word: they are greyed, their hint
    // saying why, and a click run by the program is refused with that reason. inner: records
    // edited within this one (an owner's lots), whose edit it would leave as well.
    void setRecordNavigator(const QList<Dataset*>& inner = {});
    // Why the whole navigator is greyed now (its rows are written only within their record's
    // edit …), said after each button's hint; "" gives the buttons their hints back.
    void setWhyUnavailable(const QString& reason);

signals:
    // After a button's action (the sheets follow inserts and posts).
    void clicked(DbNavigator::Button which);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    // The grids of the window that show the dataset: a cell typed in there is an edit of it.
    void watchGrids();

    QPointer<Dataset> dataset_;
    QPointer<QWidget> typedCell_;   // the open cell editor of such a grid, once typed in
    QToolButton* buttons_[ButtonCount] = {};
    bool cancelAnswered_ = false;
    bool recordNavigator_ = false;
    QList<QPointer<Dataset>> inner_;
    // Whether the record's edit (or an inner record's) is under way: only ✔ and ✘ act.
    bool editLocked() const;
};
