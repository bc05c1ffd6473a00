// Journey test program: the program's own windows on the offscreen platform, with the map
// library's application and its providers, and the program-wide formats.
#include <gtest/gtest.h>

#include "map/GisApplication.h"
#include "platform/Formats.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = GisApplication::create(argc, argv, false);
    SetProgramFormatSettings();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
