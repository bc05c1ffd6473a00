/*
 * Settles a pending edit: an untouched row is cancelled, a changed one is posted, and a
 * DatasetError from the post is shown and returns false.
 */
#include "shell/reference/PendingEdit.h"

#include "platform/Dataset.h"
#include "platform/Messages.h"

namespace PendingEdit {

bool settle(Dataset* ds)
{
    if (!ds || !ds->isEditing()) return true;
    if (!ds->isModified()) {
        ds->cancel();
        return !ds->isEditing();
    }
    try {
        return ds->post();
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("La ligne n'a pas pu être enregistrée.\n%1").arg(e.text));
        return false;
    }
}

} // namespace PendingEdit
