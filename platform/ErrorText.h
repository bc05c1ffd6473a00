#pragma once
#include <QString>

// Inside a catch block: the text of the exception being handled (a DatasetError's own French
// text, another exception's message), for a message that says why work stopped.
QString currentErrorText();
