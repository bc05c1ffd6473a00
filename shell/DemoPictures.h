#pragma once
// Pictures of the demonstration data root: a photo for the lots of the first owners, so that the
// documents that show a lot photo have one to show.
#include <QString>

namespace DemoPictures {

// Writes JPG_PAF/<owner number><lot number>.jpg for the lots of the first owners of the main
// database; false with a French message in error.
bool writeLotPhotos(const QString& dataRoot, int owners, QString* error);

} // namespace DemoPictures
