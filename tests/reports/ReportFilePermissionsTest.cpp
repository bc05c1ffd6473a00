// Files the report window writes beside their target and renames keep the permissions the other
// workstations need: those of the file they replace, else those of a plainly created file.
#include <QDir>
#include <QDomDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "reports/QueryFiles.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportRenderer.h"

namespace {

// A one-field template: a detail section printing the NOM column.
const char* const OneField =
    "<kexireport><report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">"
    "<report:title>Essai</report:title>"
    "<report:page-style report:page-size=\"Letter\" report:print-orientation=\"portrait\" fo:margin-top=\"1cm\" "
    "fo:margin-bottom=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\">predefined</report:page-style>"
    "<report:body><report:detail><report:section report:section-type=\"detail\" svg:height=\"1cm\">"
    "<report:field report:name=\"f\" report:item-data-source=\"NOM\" svg:x=\"0cm\" svg:y=\"0cm\" svg:width=\"5cm\" "
    "svg:height=\"0.6cm\"/></report:section></report:detail></report:body></report:content></kexireport>";

// Renders a single "Morin" row and writes the PDF with writeOnly. It returns false if rendering or
// writing fails.
bool writePdf(const QString& file)
{
    QDomDocument document;
    document.setContent(QByteArray(OneField));
    QString error;
    auto report = ReportRenderer::render(
        ReportRenderer::content(document),
        new ReportDataSource(std::make_shared<ReportTable>(QStringList{"NOM"}, QVector<QVector<QVariant>>{{"Morin"}})),
        "Essai", &error);
    return report && ReportOutput(file, "Essai").writeOnly(report.get(), error);
}

bool writeQuery(const QString& file)
{
    QString error;
    // The stamp is taken from the file as it stands just before saving: absent on the first call,
    // and the earlier save on the second.
    SharedFile::Stamp read = SharedFile::stamp(file);
    return QueryFiles::save(QFileInfo(file).path(), QFileInfo(file).completeBaseName(), "P.NOM_PROD = \"Morin\"", &read,
                            &error);
}

} // namespace

TEST(ReportFiles, WrittenFilesKeepTheReplacedModeElseThePlainOne)
{
    struct Writer {
        const char* name;
        const char* file;
        bool (*write)(const QString&);
    } writers[] = {{"PDF of a report", "rapport.pdf", writePdf}, {"list condition", "choix.req", writeQuery}};
    for (const Writer& w : writers) {
        QTemporaryDir dir;
        const QString file = dir.filePath(w.file);
        {
            // Under umask 022 a plainly created file gets 0666 & ~022 = 0644, which is checked at
            // 387.
            const TestSupport::ScopedUmask usual(022);
            ASSERT_TRUE(w.write(file)) << w.name;
        }
        EXPECT_EQ(TestSupport::fileMode(file), 0644) << w.name;
        // Under the umask 077 below, a new file would get 0600. Expecting 0664 shows that the
        // replaced file's mode is carried over.
        ASSERT_TRUE(TestSupport::setFileMode(file, 0664));
        {
            const TestSupport::ScopedUmask privateFiles(077);
            ASSERT_TRUE(w.write(file)) << w.name;
        }
        EXPECT_EQ(TestSupport::fileMode(file), 0664) << w.name;
        // Only the target remains in the directory: no file written beside it is left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{w.file}) << w.name;
    }
}
