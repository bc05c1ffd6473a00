#pragma once
// Which rows go with which record's edit, the columns that make a row no longer the user's to
// change, and how a Save's refusal names rows and columns.
class DatasetCatalogue;

namespace EditOwnership {

void declare(const DatasetCatalogue& catalogue);

} // namespace EditOwnership
