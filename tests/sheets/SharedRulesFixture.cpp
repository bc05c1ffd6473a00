// The record rules' fixture of the shell tests, compiled here too: the prescription sheet's
// commands post through the same rules.
#include "../shell/rules/RulesFixture.cpp"
