// Test program entry: a widget application on the offscreen platform, formats set as the program
// sets them.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/Formats.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProgramFormatSettings();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
