// The prepared owner information files as a report over the property shows them: its texts in
// the PDF (read back with pdftotext) and its map (drawn with pdftoppm).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StandInServers.h"
#include "TestSupport.h"
#include "exchange/RaruPreparation.h"
#include "reports/ReportPipelines.h"
#include "reports/ReportRenderer.h"

namespace {

TEST(RaruReport, PropertyPageShowsTheTextsAndTheMap)
{
    QTemporaryDir images;
    // The folder is keyed 00422 and the XML has a name of its own, document.xml.
    const QString folder = images.filePath("JPG_PAF/00422_Raru");
    QDir().mkpath(folder);
    TestSupport::writeFile(folder + "/document.xml",
                           "<raru>\n<votre_lot>\nLot 12, rang 3, canton Ditton\n</votre_lot>\n<environnement>\n"
                           "Érablière à bouleau jaune sur till épais\n</environnement>\n<recommandation>\n"
                           "Éclaircie commerciale avant 2030\n</recommandation>\n<echelle1>1:20 000</echelle1>\n"
                           "<projection1>NAD83 MTM 8</projection1>\n<credit1>Photo 2023</credit1>\n"
                           "<carte1>https://cartes.example/carte1</carte1>\n</raru>\n");
    // The map: a green stand with a red boundary.
    const auto drawMap = [](const QString&, const QString& file, QString*) {
        // 540 × 380 pixels has the same proportions as the 13.5 × 9.5 cm picture area, so a scaled
        // map fills it.
        QImage map(540, 380, QImage::Format_RGB32);
        map.fill(QColor(40, 140, 60));
        QPainter painter(&map);
        painter.setPen(QPen(Qt::red, 12));
        painter.drawRect(60, 50, 420, 280);
        painter.end();
        return map.save(file, "JPEG");
    };
    // The fetcher ignores the address and draws the map into the target file.
    const RaruPreparation::Outcome outcome = RaruPreparation::prepare(images.path(), "00422", drawMap);
    ASSERT_TRUE(outcome.ok) << outcome.message;

    ReportPipelines::Tables tables;
    // The single row's NO_ACT and NO_PROP, 0042 and 2, give 00422 when set side by side, the key
    // the folder was prepared under.
    tables.main = std::make_shared<ReportTable>(QStringList{"NO_ACT", "NO_PROP"}, QVector<QVector<QVariant>>{{"0042", "2"}});
    auto pipelines = std::make_shared<ReportPipelines>(tables, 1007, images.path());
    QDomDocument document;
    QString error;
    ASSERT_TRUE(ReportRenderer::loadTemplate(TestSupport::sourceDir() + "/resources/templates/paf_7.rtm", &document, &error))
        << error;
    QuietReportEngine quiet;
    auto report = ReportRenderer::render(ReportRenderer::content(document), pipelines->createDataSource(), "RARU", &error);
    ASSERT_TRUE(report) << error;
    QTemporaryDir out;
    const QString pdf = out.filePath("raru.pdf");
    ReportOutput output(pdf, "RARU");
    ASSERT_TRUE(output.add(*report) && output.finish()) << output.error();

    QString text;
    // -layout keeps the page's line arrangement in the text, so each expected phrase stays on one
    // line.
    ASSERT_TRUE(StandIn::run("pdftotext", {"-layout", pdf, out.filePath("raru.txt")}, &text)) << text;
    QFile txt(out.filePath("raru.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString shown = QString::fromUtf8(txt.readAll());
    for (const char* expected : {"Lot 12, rang 3, canton Ditton", "Érablière à bouleau jaune sur till épais",
                                 "Éclaircie commerciale avant 2030", "1:20 000", "NAD83 MTM 8", "Photo 2023"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected << "\n" << shown;

    // The map sits in the upper left of the picture area (13.3 cm down, 13.5 × 9.5 cm) at 50 dpi.
    ASSERT_TRUE(StandIn::run("pdftoppm", {"-png", "-r", "50", "-singlefile", pdf, out.filePath("page")}, &text)) << text;
    const QImage page(out.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    const double dotsPerCm = 50 / 2.54;
    // At 50 dpi there are about 19.7 dots per cm; the point 7.25 cm across and 19.05 cm down is
    // the centre of the picture area, around pixel (142, 375).
    const QColor inside = page.pixelColor(int((0.5 + 6.75) * dotsPerCm), int((13.3 + 1.0 + 4.75) * dotsPerCm));
    // Green near 140 with little red means the centre shows the stand, not the red boundary.
    EXPECT_LT(qAbs(inside.green() - 140), 30) << inside.name().toStdString();
    EXPECT_LT(inside.red(), 90) << inside.name().toStdString();
    // Setting KALDO_KEEP_PAGE copies the rendered page to that path for inspection.
    if (!qEnvironmentVariableIsEmpty("KALDO_KEEP_PAGE")) QFile::copy(out.filePath("page.png"), qEnvironmentVariable("KALDO_KEEP_PAGE"));
}

} // namespace
