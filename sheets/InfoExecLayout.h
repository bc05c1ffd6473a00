#pragma once
// The controls of the execution-report sheet as its layout files know them: names, captions,
// fields and design positions, the report pages laid out from the table of their fields.
#include <QString>
#include <QStringList>
#include <QVector>

#include "sheets/SheetBuilder.h"

namespace InfoExecLayout {

const QVector<SheetBuilder::Control>& controls();

// Pick lists of the report pages: editor → items.
struct PickList {
    const char* editor;
    QStringList items;
};
const QVector<PickList>& pickLists();
// Dictionary lists reading another dictionary than their field's: editor → dictionary.
struct OwnDictionary {
    const char* editor;
    const char* dictionary;
};
const QVector<OwnDictionary>& ownDictionaries();
// The check boxes over one-letter text fields ("O"/"N").
const QStringList& textCheckBoxes();
// The caption a report page shows beside the field's box, the row above it leading a unit alone on
// its row ("Tiges choisies: résineux %" for NBT_R_F); the field itself when no page shows it.
QString captionOf(const QString& field);

} // namespace InfoExecLayout
