// The lists whose page header closes with a row of framed column titles: no rule of their own
// beside the frames (it prints doubled under some titles), rules that end with the last column,
// and every title of the row in a shaded frame like the others.
#include <QDomDocument>
#include <gtest/gtest.h>

#include "reports/ReportTemplates.h"

namespace {

double cm(const QDomElement& e, const char* attribute)
{
    return e.attribute(attribute).remove("cm").toDouble();
}

struct Box {
    double left, top, right, bottom;
};

// The framed items of a section: its column titles.
QVector<Box> framedTitles(const QDomElement& section)
{
    QVector<Box> boxes;
    for (QDomElement item = section.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        const QDomElement line = item.firstChildElement("report:line-style");
        if (line.attribute("report:line-style") != "solid" || item.tagName() == "report:line") continue;
        const double x = cm(item, "svg:x"), y = cm(item, "svg:y");
        boxes.append({x, y, x + cm(item, "svg:width"), y + cm(item, "svg:height")});
    }
    return boxes;
}

} // namespace

TEST(ListHeadingRules, FramedTitlesCloseTheHeaderAndTheRulesEndWithTheColumns)
{
    // The account by activity and the summary by technician share rap_trav4.
    for (const char* name : {"rap_trav4.rtm", "rap_pl1.rtm"}) {
        SCOPED_TRACE(name);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(ReportTemplates::defaultTemplate(name)));
        QDomElement header;
        const QDomNodeList sections = document.elementsByTagName("report:section");
        for (int i = 0; i < sections.size(); ++i)
            if (sections.at(i).toElement().attribute("report:section-type") == "header-page-any")
                header = sections.at(i).toElement();
        ASSERT_FALSE(header.isNull());
        const QVector<Box> titles = framedTitles(header);
        ASSERT_GT(titles.size(), 5);
        double columnsEnd = 0;
        for (const Box& t : titles) columnsEnd = std::max(columnsEnd, t.right);

        // Every title of the row is shaded (the species of the plants' pass too).
        for (QDomElement item = header.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
            if (item.firstChildElement("report:line-style").attribute("report:line-style") != "solid") continue;
            EXPECT_EQ(item.firstChildElement("report:text-style").attribute("fo:background-opacity"), "100%")
                << item.attribute("report:name").toStdString();
        }
        // Each species title of the plants' pass is a box of the row.
        if (QString(name) == "rap_pl1.rtm") {
            int species = 0;
            for (QDomElement f = header.firstChildElement("report:field"); !f.isNull(); f = f.nextSiblingElement("report:field"))
                if (f.attribute("report:item-data-source").startsWith("ESS")) {
                    ++species;
                    EXPECT_EQ(f.firstChildElement("report:line-style").attribute("report:line-style"), "solid");
                }
            EXPECT_EQ(species, 20);
        }

        const QDomNodeList lines = document.elementsByTagName("report:line");
        for (int i = 0; i < lines.size(); ++i) {
            const QDomElement line = lines.at(i).toElement();
            const double y = cm(line, "svg:y1");
            EXPECT_LE(cm(line, "svg:x2"), columnsEnd + 0.01) << line.attribute("report:name").toStdString();
            if (line.parentNode() != header) continue;
            for (const Box& t : titles)
                EXPECT_FALSE(y > t.top - 0.15 && y < t.bottom + 0.15 && cm(line, "svg:x1") < t.right
                             && cm(line, "svg:x2") > t.left)
                    << line.attribute("report:name").toStdString() << " beside a title's frame at " << y << " cm";
        }
    }
}
