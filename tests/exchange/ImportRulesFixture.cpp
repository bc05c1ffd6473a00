// The record rules' fixture of the shell tests, compiled here too: the field-form imports post
// through the same rules.
#include "../shell/rules/RulesFixture.cpp"
