#include "map/GisApplication.h"

#include <qgsapplication.h>

namespace GisApplication {

namespace {

bool gisReady = false;

// Shuts the library down before the application object goes (layers and providers first).
class Application : public QgsApplication {
public:
    Application(int& argc, char** argv, bool guiEnabled) : QgsApplication(argc, argv, guiEnabled)
    {
        setPrefixPath(QStringLiteral("/usr"), true);
        initQgis();
        gisReady = true;
    }
    ~Application() override
    {
        gisReady = false;
        exitQgis();
    }
};

} // namespace

std::unique_ptr<QApplication> create(int& argc, char** argv, bool guiEnabled)
{
    return std::make_unique<Application>(argc, argv, guiEnabled);
}

bool ready() { return gisReady; }

} // namespace GisApplication
