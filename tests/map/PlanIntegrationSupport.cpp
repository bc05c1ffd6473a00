// The record rules' fixture and the workbook writer of the other test programs, compiled here
// too: the plan integration posts through the same rules and imports the same workbooks.
#include "../exchange/WorkbookWriter.cpp"
#include "../shell/rules/RulesFixture.cpp"
