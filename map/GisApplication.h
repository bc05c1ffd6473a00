#pragma once
// The application object of a program that shows maps: the map library's own application, with
// its data providers (shapefiles, rasters, web map services) loaded. The map workspace refuses to
// work before this has run, so that programs without maps (most tests) never touch the library.
#include <QApplication>
#include <memory>

namespace GisApplication {

// argc must outlive the application (Qt keeps a reference to it).
std::unique_ptr<QApplication> create(int& argc, char** argv, bool guiEnabled = true);
// True between create() and the destruction of what it returned.
bool ready();

} // namespace GisApplication
