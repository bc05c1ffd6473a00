// GPS files and layers written beside their target and renamed keep the permissions the other
// workstations need: those of the files they replace, else those of plainly created files.
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "map/GpsFiles.h"

TEST(MapFiles, WrittenFilesKeepTheReplacedModeElseThePlainOne)
{
    // data holds one unnamed track of two points, used by the import-layer writer; parts holds two
    // points for the GPX writer.
    GpsFiles::Data data;
    data.tracks.append({QString(), {{{-70.1, 47.1}, {-70.2, 47.2}}}});
    const QVector<QVector<QPointF>> parts{{{300000.0, 5000000.0}, {300100.0, 5000100.0}}};
    QString error;
    // Each writer lists the files it produces in the folder. error is captured by reference, so a
    // failed assertion shows the last reported cause.
    struct Writer {
        const char* name;
        QStringList files;
        std::function<bool(const QString& folder)> write;
    } writers[] = {
        {"GPS track for the receiver", {"QZgarmin.gpx"},
         [&](const QString& folder) {
             return GpsFiles::writeGpxTrack(QDir(folder).filePath("QZgarmin.gpx"), 32188, parts, "Lot", &error);
         }},
        {"GPS import layer", {"Recup_garmin.shp", "Recup_garmin.dbf", "Recup_garmin.shx", "Recup_garmin.prj"},
         [&](const QString& folder) { return GpsFiles::writeImportLayers(folder, 32188, data, &error); }},
        {"GPS file copied to the receiver", {"copie.gpx"},
         [&](const QString& folder) {
             const QString source = TestSupport::writeFile(QDir(folder).filePath("source/a.gpx"), "<gpx/>");
             // The source is made 0600 to show that the copy does not take the source's mode.
             TestSupport::setFileMode(source, 0600);
             return GpsFiles::copyInto(source, QDir(folder).filePath("copie.gpx"), &error);
         }},
    };
    for (const Writer& w : writers) {
        QTemporaryDir dir;
        {
            // Under umask 022 a plainly created file gets 0666 & ~022 = 0644, which is the mode
            // checked next.
            const TestSupport::ScopedUmask usual(022);
            ASSERT_TRUE(w.write(dir.path())) << w.name << ": " << error.toStdString();
        }
        for (const QString& f : w.files) {
            EXPECT_EQ(TestSupport::fileMode(QDir(dir.path()).filePath(f)), 0644) << w.name << " " << f.toStdString();
            // 0664 differs from both plain modes, so the second write can show that it is kept.
            ASSERT_TRUE(TestSupport::setFileMode(QDir(dir.path()).filePath(f), 0664));
        }
        {
            // Under umask 077 a new file would get 0600. Finding 0664 afterwards shows that each
            // file took the mode of the file it replaced.
            const TestSupport::ScopedUmask privateFiles(077);
            ASSERT_TRUE(w.write(dir.path())) << w.name << ": " << error.toStdString();
        }
        for (const QString& f : w.files)
            EXPECT_EQ(TestSupport::fileMode(QDir(dir.path()).filePath(f)), 0664) << w.name << " " << f.toStdString();
        // No dot-named file may be left in the folder after the writes.
        const QStringList hidden = QDir(dir.path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                                       .filter(QRegExp("^\\."));
        EXPECT_TRUE(hidden.isEmpty()) << w.name << ": " << hidden.join(' ').toStdString();
    }
}
