#pragma once
// The caption a user reads for an editor of a record sheet, found among the labels of its parent
// as they stand (a caption the layout tools changed or moved is the one found): the label at its
// left on its row, with the unit at its right ("Couverture (%)", "Résineuse (Tiges/ha)"); for an
// editor whose left label is a unit alone, the row's first label, or the row above for a unit alone
// on its row (the report's "%" under "Tiges choisies: résineux"); led by the heading of its column
// of editors ("Hauteur: SAB" in the stand's inventory). Empty when none is found.
#include <QString>

class QWidget;

namespace EditorCaptions {

QString captionOf(const QWidget* editor);

// Gives every editor bound to a field under sheet a caption found by captionOf, asked when a
// refusal of what is typed names it.
void nameBoundEditors(QWidget* sheet);

} // namespace EditorCaptions
