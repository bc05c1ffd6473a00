// Every amount, area and quantity field of every shipped template shows the largest figures an
// agency prints (20 000 owners: seven-digit amounts, six-digit areas, quantities to the thousandth) whole, in the field's own font: a
// field too narrow cuts the figure's first digits off ("482 506.30 $" for 1 482 506.30 $).
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFont>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>

#include "reports/FieldExpression.h"
#include "reports/ReportTemplates.h"

namespace {

// One row whose every column holds the same number.
class OneValue : public FieldRows {
public:
    explicit OneValue(double value) : value_(value) {}
    int rowCount() const override { return 1; }
    QVariant raw(int, const QString&) const override { return value_; }
private:
    double value_;
};

// The largest figure a form prints, written by the program's own form.
QString widest(const QString& form, double value)
{
    const auto expression = FieldExpression::parse(form);
    return expression ? expression->evaluate(OneValue(value), 0).toString() : QString();
}

double centimetres(const QString& length)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9.]+)(cm|mm|in|pt)$"));
    const QRegularExpressionMatch m = pattern.match(length.trimmed());
    if (!m.hasMatch()) return -1;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    return unit == "cm" ? v : unit == "mm" ? v / 10 : unit == "in" ? v * 2.54 : v / 72 * 2.54;
}

struct Shipped {
    QString name;
    QByteArray text;
};

QVector<Shipped> shippedTemplates()
{
    QVector<Shipped> all;
    for (const QString& name : ReportTemplates::names()) all.push_back({name, ReportTemplates::defaultTemplate(name)});
    for (const QString& folder : {QStringLiteral(":/billing"), QStringLiteral(":/reference")}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({"*.rtm", "*.kreport"}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly)) all.push_back({folder + '/' + name, file.readAll()});
        }
    }
    return all;
}

} // namespace

TEST(TemplateFigures, EveryAmountAndAreaFieldShowsTheLargestFigureWhole)
{
    const QString amount = widest(QStringLiteral("monnaie(X)"), 9999999.99);
    const QString area = widest(QStringLiteral("nombre(X, 2)"), 999999.99);
    const QString quantity = widest(QStringLiteral("quantite(X)"), 999999.999);
    ASSERT_EQ(amount, QString::fromUtf8("9 999 999.99 $"));
    ASSERT_EQ(area, QStringLiteral("999 999.99"));
    ASSERT_EQ(quantity, QStringLiteral("999 999.999"));
    // Metrics of the page the reports are printed on, at a fine resolution.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter page(&sink);
    page.setResolution(1200);
    // What the engine leaves between a field's edge and its text, and a little room for the printer.
    const double room = 0.1;

    const QVector<Shipped> templates = shippedTemplates();
    ASSERT_GT(templates.size(), 100);
    int checked = 0;
    QStringList tooNarrow;
    for (const Shipped& shipped : templates) {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(shipped.text)) << shipped.name.toStdString();
        const QDomNodeList fields = document.elementsByTagName(QStringLiteral("report:field"));
        for (int i = 0; i < fields.size(); ++i) {
            const QDomElement field = fields.at(i).toElement();
            const QString source = field.attribute(QStringLiteral("report:item-data-source")).trimmed();
            QString figure;
            if (source.startsWith(QLatin1String("monnaie(")))
                figure = amount;
            else if (source.contains(QRegularExpression(QStringLiteral("^nombre\\(.*,\\s*2\\)$"))))
                figure = area;
            else if (source.startsWith(QLatin1String("quantite(")))
                figure = quantity;
            else
                continue;
            const QDomElement style = field.firstChildElement(QStringLiteral("report:text-style"));
            QFont font(style.attribute(QStringLiteral("fo:font-family")));
            font.setPointSizeF(style.attribute(QStringLiteral("fo:font-size")).toDouble());
            font.setBold(style.attribute(QStringLiteral("fo:font-weight")) == QLatin1String("bold"));
            const double needed = QFontMetricsF(font, &page).horizontalAdvance(figure) / page.resolution() * 2.54 + room;
            const double width = centimetres(field.attribute(QStringLiteral("svg:width")));
            ++checked;
            if (width < needed)
                tooNarrow << QStringLiteral("%1 %2: %3 cm, %4 needs %5 cm")
                                 .arg(shipped.name, source)
                                 .arg(width, 0, 'f', 2)
                                 .arg(figure)
                                 .arg(needed, 0, 'f', 2);
        }
    }
    EXPECT_GT(checked, 500);
    EXPECT_TRUE(tooNarrow.isEmpty()) << tooNarrow.size() << " fields:\n" << tooNarrow.join('\n').toStdString();
}

// Every caption of every shipped template is printed whole and seen: its text fits its box in its
// own font (a longer caption is cut at the box's edges, "Lots de la prop"), and no box of the same
// section with a background is drawn over it (the engine draws the items of one level in no set
// order, so a caption over a shaded box must stand above it).
TEST(TemplateFigures, EveryCaptionIsPrintedWholeAndSeen)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter page(&sink);
    page.setResolution(1200);
    const double room = 0.1;
    auto rectOf = [](const QDomElement& e) {
        return QRectF(centimetres(e.attribute("svg:x")), centimetres(e.attribute("svg:y")),
                      centimetres(e.attribute("svg:width")), centimetres(e.attribute("svg:height")));
    };
    int checked = 0;
    QStringList faults;
    for (const Shipped& shipped : shippedTemplates()) {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(shipped.text)) << shipped.name.toStdString();
        const QDomNodeList sections = document.elementsByTagName(QStringLiteral("report:section"));
        for (int s = 0; s < sections.size(); ++s) {
            QVector<QDomElement> items;
            for (QDomElement e = sections.at(s).firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                if (e.tagName() == "report:label" || e.tagName() == "report:field") items << e;
            for (const QDomElement& label : items) {
                const QString caption = label.attribute(QStringLiteral("report:caption"));
                if (label.tagName() != "report:label" || caption.trimmed().isEmpty()) continue;
                ++checked;
                const QDomElement style = label.firstChildElement(QStringLiteral("report:text-style"));
                QFont font(style.attribute(QStringLiteral("fo:font-family")));
                font.setPointSizeF(style.attribute(QStringLiteral("fo:font-size")).toDouble());
                font.setBold(style.attribute(QStringLiteral("fo:font-weight")) == QLatin1String("bold"));
                double needed = 0;
                for (const QString& line : caption.split('\n'))
                    needed = std::max(needed, QFontMetricsF(font, &page).horizontalAdvance(line) / page.resolution() * 2.54 + room);
                const QRectF box = rectOf(label);
                if (box.width() < needed)
                    faults << QStringLiteral("%1 «%2»: %3 cm wide, needs %4 cm")
                                  .arg(shipped.name, caption)
                                  .arg(box.width(), 0, 'f', 2)
                                  .arg(needed, 0, 'f', 2);
                const double z = label.attribute(QStringLiteral("report:z-index"), "0").toDouble();
                for (const QDomElement& other : items) {
                    if (other == label) continue;
                    const QDomElement otherStyle = other.firstChildElement(QStringLiteral("report:text-style"));
                    const bool shaded = otherStyle.attribute(QStringLiteral("fo:background-opacity")) != "0%";
                    const QRectF common = box.intersected(rectOf(other));
                    if (shaded && common.width() > 0.01 && common.height() > 0.01
                        && other.attribute(QStringLiteral("report:z-index"), "0").toDouble() >= z)
                        faults << QStringLiteral("%1 «%2» may be drawn under %3")
                                      .arg(shipped.name, caption, other.attribute(QStringLiteral("report:name")));
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " captions:\n" << faults.join('\n').toStdString();
}
