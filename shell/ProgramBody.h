#pragma once
#include <QStringList>

// Creates the main window, the data module and the windows created at start, in their order, as
// their global instances; answers false when the main window could not be made.
bool createStartupWindows(const QStringList& arguments);
// Destroys them in reverse order.
void destroyStartupWindows();
