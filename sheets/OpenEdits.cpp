/*
 * Decides, when the program closes, what becomes of every record still in edit across the given
 * sheets, with one question for all of them. It gathers the navigators whose dataset is editing
 * and asks once when any of them holds typed values. It then posts or cancels each in list order
 * and stops at the first record that stays in edit.
 */
#include "sheets/OpenEdits.h"

#include <QApplication>
#include <QWidget>

#include "platform/Dataset.h"
#include "platform/Questions.h"
#include "sheets/SheetWidgets.h"

namespace OpenEdits {

const QString ClosingQuestion = Questions::text(Questions::Id::SaveBeforeClosing);

bool settleBeforeClosing(const QList<Record>& records, bool ask)
{
    // A box still being typed in hands its text to its field as it loses the focus.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QList<DbNavigator*> editing;
    bool modified = false;
    for (const Record& r : records) {
        Dataset* record = r.navigator ? r.navigator->dataset() : nullptr;
        if (!record || !record->isEditing()) continue;
        editing << r.navigator;
        modified = modified || DbNavigator::holdsTypedValues(r.sheet, record);
    }
    if (editing.isEmpty()) return true;
    // Without typed values, or with ask false, the answer is taken as Non, so the records are
    // cancelled without a question.
    const Messages::Answer answer =
        modified && ask ? Questions::ask(Questions::Id::SaveBeforeClosing) : Messages::Answer::No;
    if (answer == Messages::Answer::Cancel) return false;
    const DbNavigator::Button button = answer == Messages::Answer::Yes ? DbNavigator::Post : DbNavigator::Cancel;
    for (DbNavigator* navigator : editing) {
        Dataset* record = navigator->dataset();
        if (!record->isEditing()) continue;  // ended with the record it was edited within
        if (button == DbNavigator::Cancel)
            navigator->cancelAnswered();
        else
            navigator->click(button);
        // A record still in edit after its post was refused stops the loop at once: the records
        // after it are left as they are and closing is refused.
        if (record->isEditing()) return false;
    }
    return true;
}

} // namespace OpenEdits
