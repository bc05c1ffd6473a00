// Documents laid out by an engine kept from an earlier document of the same template: each keeps
// its own pages whatever comes after it (the next layout, the event loop between two calls, the
// release of the engines), and a changed template, or one an engine cannot be kept for, is laid
// out anew.
#include <KReportRenderObjects>
#include <QCoreApplication>
#include <QDomDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "ReportFixture.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportEngines.h"
#include "reports/ReportRenderer.h"

namespace {

// One detail row: a caption and the NOM column; extra goes into the content, item into the row.
QDomDocument sampleTemplate(const QString& caption, const QString& extra = {}, const QString& item = {})
{
    const QString text = QStringLiteral(
        R"(<kexireport><report:content xmlns:report="http://kexi-project.org/report/2.0" )"
        R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
        R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0">)"
        R"(<report:title>Essai</report:title>)"
        R"(<report:page-style report:page-size="Letter" report:print-orientation="portrait" fo:margin-top="1cm" )"
        R"(fo:margin-bottom="1cm" fo:margin-left="1cm" fo:margin-right="1cm">predefined</report:page-style>%2)"
        R"(<report:body><report:detail><report:section report:section-type="detail" svg:height="1cm">)"
        R"(<report:label report:name="titre" report:caption="%1" svg:x="0cm" svg:y="0cm" svg:width="6cm" svg:height="0.8cm"/>)"
        R"(<report:field report:name="nom" report:item-data-source="NOM" svg:x="7cm" svg:y="0cm" svg:width="6cm" )"
        R"(svg:height="0.8cm"/>%3</report:section></report:detail></report:body></report:content></kexireport>)")
                             .arg(caption, extra, item);
    QDomDocument document;
    EXPECT_TRUE(document.setContent(text));
    return document;
}

std::unique_ptr<RenderedReport> render(const QDomDocument& document, const QString& name)
{
    auto rows = std::make_shared<ReportTable>(QStringList{"NOM"}, QVector<QVector<QVariant>>{{name}});
    QString error;
    auto report = ReportRenderer::render(ReportRenderer::content(document), new ReportDataSource(rows), "Essai", &error);
    EXPECT_TRUE(report) << error.toStdString();
    return report;
}

QStringList texts(const RenderedReport& report)
{
    QStringList texts;
    ORODocument* pages = report.document();
    for (int p = 0; pages && p < pages->pageCount(); ++p)
        for (int i = 0; i < pages->page(p)->primitiveCount(); ++i)
            if (auto* box = dynamic_cast<OROTextBox*>(pages->page(p)->primitive(i))) texts << box->text();
    return texts;
}

TEST(ReportEngines, EachDocumentKeepsItsOwnPagesWhateverComesAfterIt)
{
    ReportEngines::clear();
    auto first = render(sampleTemplate("Peuplement"), "Alice");
    // what the event loop does between two calls of the report window
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    auto second = render(sampleTemplate("Peuplement"), "Bob");  // the same template read again
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ReportEngines::count(), 1) << "one engine for one template";
    EXPECT_EQ(texts(*first), QStringList({"Peuplement", "Alice"}));
    EXPECT_EQ(texts(*second), QStringList({"Peuplement", "Bob"}));

    auto changed = render(sampleTemplate("Lot"), "Carole");
    ASSERT_TRUE(changed);
    EXPECT_EQ(texts(*changed), QStringList({"Lot", "Carole"}));
    EXPECT_EQ(ReportEngines::count(), 2) << "a changed template is another one";

    // more templates than the engines kept: the engines let go keep no page of the reports
    std::vector<std::unique_ptr<RenderedReport>> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back(render(sampleTemplate(QStringLiteral("Modèle %1").arg(i)), QStringLiteral("Nom %1").arg(i)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ReportEngines::clear();
    EXPECT_EQ(ReportEngines::count(), 0);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("essai.pdf");
    ReportOutput output(pdf, "Essai");
    ASSERT_TRUE(output.add(*first) && output.add(*second) && output.add(*changed));
    for (const auto& report : many) ASSERT_TRUE(report && output.add(*report));
    ASSERT_TRUE(output.finish()) << output.error().toStdString();
    const QString text = ReportFixture::pdfText(pdf);
    for (const QString& expected : {"Alice", "Bob", "Carole", "Lot", "Modèle 0", "Nom 0", "Modèle 19", "Nom 19"})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
}

TEST(ReportEngines, TemplatesWhoseLayoutMayChangeTheirItemsAreLaidOutAnewEachTime)
{
    struct Case {
        const char* what;
        QDomDocument document;
        bool kept;
    };
    const Case cases[] = {
        {"fields, labels and texts", sampleTemplate("Peuplement"), true},
        {"a script", sampleTemplate("Peuplement", R"(<report:script report:script-interpreter="javascript">)"
                                                  R"(function detail_OnRender() {}</report:script>)"), false},
        {"a chart", sampleTemplate("Peuplement", {}, R"(<report:chart report:name="graphique" svg:x="0cm" )"
                                                     R"(svg:y="0cm" svg:width="2cm" svg:height="1cm"/>)"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReportEngines::keepable(ReportRenderer::content(c.document)), c.kept);
    }
    ReportEngines::clear();
    auto report = render(cases[1].document, "Alice");
    ASSERT_TRUE(report);
    EXPECT_TRUE(texts(*report).contains("Alice"));
    EXPECT_EQ(ReportEngines::count(), 0);
}

} // namespace
