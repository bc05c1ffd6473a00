// The information tool's search, rows and checked save; the annotation layer's look.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qgsexpressioncontextutils.h>
#include <qgsfeatureiterator.h>
#include <qgspallabeling.h>
#include <qgsvectorlayer.h>
#include <qgsvectorlayerlabeling.h>

#include "MapFixtures.h"
#include "map/Annotations.h"
#include "map/LayerReplace.h"
#include "map/SelectionInfo.h"

// The click at (105, 50) is 5 m from lot A (0 to 100) and from lot B (110 to 210), 395 m from C,
// and 55 m from stand P (0 to 50). Only layers with a hit are returned, in the order given: peup
// has none.
TEST(SelectionInfo, ShapesNearTheClickByLayer)
{
    QTemporaryDir dir;
    QgsVectorLayer lots(MapFixtures::shapefile(dir.path(), "lots.shp", {"ID_PROP"},
                                               {{QRectF(0, 0, 100, 100), {"A"}},
                                                {QRectF(110, 0, 100, 100), {"B"}},
                                                {QRectF(500, 0, 100, 100), {"C"}}}),
                        "lots.shp", "ogr");
    QgsVectorLayer peup(MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP"}, {{QRectF(0, 0, 50, 50), {"P"}}}),
                        "peup.shp", "ogr");
    QgsVectorLayer click("Point?crs=EPSG:32188", "Temp_point", "memory");
    QgsFeature point;
    point.setGeometry(QgsGeometry::fromPointXY(QgsPointXY(105, 50)));
    click.dataProvider()->addFeature(point);

    // 5 m from both lots, 55 m from the stand.
    const auto found = SelectionInfo::search({&peup, &lots, &click}, QgsPointXY(105, 50));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.at(0).layer, "lots.shp");
    // Feature ids of A and B, the first two shapes written to lots.shp.
    EXPECT_EQ(found.at(0).ids, QVector<qint64>({0, 1}));
    EXPECT_EQ(found.at(1).layer, "Temp_point");
    // The click's own point is never the shape shown.
    const auto shown = SelectionInfo::firstShown(found, "Temp_point");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->first, "lots.shp");
    EXPECT_EQ(shown->second, 1);
    EXPECT_FALSE(SelectionInfo::firstShown({found.at(1)}, "Temp_point"));
}

TEST(SelectionInfo, SaveChecksEveryValueFirst)
{
    QTemporaryDir dir;
    const QString path = MapFixtures::shapefile(dir.path(), "peup.shp", {"ID_PEUP", "UID", "GR_ESS"},
                                                {{QRectF(0, 0, 100, 100), {"P1", "77", "SAB"}}});
    {
        // An integer field after the text ones.
        QgsVectorLayer layer(path, "peup.shp", "ogr");
        // The field is added in an inner scope so that layer is destroyed and the file reopened
        // below with its four fields.
        layer.dataProvider()->addAttributes({QgsField("AGE", QVariant::Int, "Integer", 3)});
    }
    QgsVectorLayer layer(path, "peup.shp", "ogr");
    ASSERT_EQ(layer.fields().count(), 4);
    using Rows = QList<QPair<QString, QString>>;
    // rows gives name and value pairs in field order. UID shows empty although the file holds 77,
    // as checked after the saves; the new AGE field is empty.
    EXPECT_EQ(SelectionInfo::rows(&layer, 0),
              Rows({{"ID_PEUP", "P1"}, {"UID", ""}, {"GR_ESS", "SAB"}, {"AGE", ""}}));

    struct Case {
        QStringList values;
        bool saved;
        const char* messagePart;
        Rows after;
    } cases[] = {
        // The first field (here the record key) and UID are never written: a text typed over
        // them is refused with the rest.
        {{"X", "", "EPN", "40"}, false, "Le champ ID_PEUP ne se modifie pas dans cette fenêtre : il lie la forme à sa fiche",
         {{"ID_PEUP", "P1"}, {"UID", ""}, {"GR_ESS", "SAB"}, {"AGE", ""}}},
        {{"P1", "1", "EPN", "40"}, false, "Le champ UID ne se modifie pas dans cette fenêtre ; rien n'a été enregistré.",
         {{"ID_PEUP", "P1"}, {"UID", ""}, {"GR_ESS", "SAB"}, {"AGE", ""}}},
        {{"P1", "", "EPN", "40"}, true, "", {{"ID_PEUP", "P1"}, {"UID", ""}, {"GR_ESS", "EPN"}, {"AGE", "40"}}},
        // A value the field cannot take refuses the whole save, naming the field.
        {{"P1", "", "BOP", "vieux"}, false, "AGE", {{"ID_PEUP", "P1"}, {"UID", ""}, {"GR_ESS", "EPN"}, {"AGE", "40"}}},
        {{"P1", "", QString(21, 'x'), "41"}, false, "GR_ESS", {{"ID_PEUP", "P1"}, {"UID", ""}, {"GR_ESS", "EPN"}, {"AGE", "40"}}},
        {{"P1", "", "", ""}, true, "", {{"ID_PEUP", "P1"}, {"UID", ""}, {"GR_ESS", ""}, {"AGE", ""}}},
    };
    // All cases run on the same layer, so each one's expected rows include the earlier saves: the
    // third writes EPN and 40, the two refusals after it leave them, and the last empties GR_ESS
    // and AGE. For accepted saves the expected message part is empty, which any error text
    // contains.
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(SelectionInfo::save(&layer, 0, c.values, &error), c.saved) << c.values.join(',').toStdString();
        EXPECT_TRUE(error.contains(c.messagePart)) << error.toStdString();
        EXPECT_EQ(SelectionInfo::rows(&layer, 0), c.after) << c.values.join(',').toStdString();
    }
    // A fresh layer reads the disk: UID still holds 77 after every save. fixedFields names the
    // first field and UID.
    QgsVectorLayer fresh(path, "fresh", "ogr");
    EXPECT_EQ(fresh.getFeature(0).attribute("UID").toString(), "77");
    EXPECT_EQ(SelectionInfo::fixedFields(&layer), QStringList({"ID_PEUP", "UID"}));
}

// A value typed into the window is read as every box of the program reads it: a number with a comma
// or a point to its field's decimals and width, a date in either form; what the field cannot hold is
// refused with the reason.
TEST(SelectionInfo, TypedValuesAreReadAsEveryBoxReadsThem)
{
    // N16.8 as the map library reads it: its width without the decimal point.
    const QgsField real("Perimeter", QVariant::Double, "Real", 15, 8), whole("AGE", QVariant::Int, "Integer", 3),
        day("Date_r", QVariant::Date, "Date", 8), text("NOM", QVariant::String, "String", 5);
    // The expected value's type decides the case: a QVariant of no type means a refusal whose
    // reason must contain the text given; a null Double means empty input accepted as empty. The
    // real field's width 15 counts no decimal point, so the reasons speak of 16 characters; a
    // comma and a point both read as decimals, and spaces group thousands, so "-1 250,125" gives
    // -1250.125.
    const struct {
        const QgsField& field;
        const char* typed;
        QVariant value; // of no type: refused
        const char* reason;
    } cases[] = {
        {real, "12,5", 12.5, ""},
        {real, "12.5", 12.5, ""},
        {real, "-1 250,125", -1250.125, ""},
        {real, "", QVariant(QVariant::Double), ""},
        {real, "12,123456789", {}, "a trop de décimales : ce champ en accepte au plus 8."},
        {real, "123456789", {}, "ne tient pas dans les 16 caractères du champ."},
        {real, "12,5 ha", {}, "n'est pas un nombre"},
        {whole, "40", 40, ""},
        {whole, "12,5", {}, "n'est pas un nombre entier"},
        {whole, "1000", {}, "ne tient pas dans les 3 caractères du champ."},
        {day, "13/12/2026", QDate(2026, 12, 13), ""},
        {day, "2026-12-13", QDate(2026, 12, 13), ""},
        {day, "31/02/2026", {}, "n'est pas une date du calendrier."},
        {day, "13/12/26", {}, "n'est pas une date : tapez-la en entier"},
        {text, "4,75", "4.75", ""},
        {text, "Érable", {}, "dépasse les 5 caractères du champ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.name().toStdString() + " " + c.typed);
        QString why;
        const std::optional<QVariant> value = SelectionInfo::typedValue(c.field, QString::fromUtf8(c.typed), &why);
        // isNull is checked besides equality so that an empty typed number, read as a null Double,
        // is told from a value.
        if (c.value.type() != QVariant::Invalid) {
            ASSERT_TRUE(value) << why.toStdString();
            EXPECT_EQ(*value, c.value);
            EXPECT_EQ(value->isNull(), c.value.isNull());
        } else {
            EXPECT_FALSE(value);
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
        }
    }
}

// The lot key ties a shape to its lot wherever it stands among the fields: typed over, it is
// refused with nothing written, not dropped unseen while the other values are saved.
TEST(SelectionInfo, TheLotKeyIsNeverWrittenWhereverItStands)
{
    QTemporaryDir dir;
    // NOM stands first and ID_PROP second: both are fixed, the first field by its place and the
    // lot key by its name, while NO_PROP stays writable.
    const QString path = MapFixtures::shapefile(dir.path(), "lots.shp", {"NOM", "ID_PROP", "NO_PROP"},
                                                {{QRectF(0, 0, 100, 100), {"Nord", "DNPOEHIRYJ", "01"}}});
    QgsVectorLayer layer(path, "lots.shp", "ogr");
    EXPECT_EQ(SelectionInfo::fixedFields(&layer), QStringList({"NOM", "ID_PROP"}));
    QString error;
    // A changed lot key refuses the whole save, with the message pointing to the Association tool;
    // a changed first field is refused with a shorter message.
    EXPECT_FALSE(SelectionInfo::save(&layer, 0, {"Nord", "AUTRELOT01", "02"}, &error));
    EXPECT_EQ(error, "Le champ ID_PROP ne se modifie pas dans cette fenêtre : il lie la forme à sa fiche, ce que fait "
                     "l'outil « Association » ; rien n'a été enregistré.");
    EXPECT_FALSE(SelectionInfo::save(&layer, 0, {"Sud", "DNPOEHIRYJ", "02"}, &error));
    EXPECT_EQ(error, "Le champ NOM ne se modifie pas dans cette fenêtre ; rien n'a été enregistré.");
    // Reading the file afresh proves the two refusals wrote nothing, not even NO_PROP's new value.
    QgsVectorLayer fresh(path, "fresh", "ogr");
    EXPECT_EQ(fresh.getFeature(0).attributes(), QgsAttributes({"Nord", "DNPOEHIRYJ", "01"}));
    EXPECT_TRUE(SelectionInfo::save(&layer, 0, {"Nord", "DNPOEHIRYJ", "02"}, &error)) << error.toStdString();
    EXPECT_EQ(QgsVectorLayer(path, "again", "ogr").getFeature(0).attribute("NO_PROP").toString(), "02");
}

// A shape shown before its layer was rewritten is found again by its record key, or the save is
// refused when the key cannot tell it for sure.
TEST(SelectionInfo, AShapeShownIsFoundAgainByItsKeyAfterARewrite)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QStringList fields;
        QList<MapFixtures::Polygon> shapes;
        bool found;
        const char* refusal;
    } cases[] = {
        {"keyed", {"ID_PEUP", "NOM"}, {{QRectF(0, 0, 5, 5), {"A", "a"}}, {QRectF(10, 0, 5, 5), {"B", "b"}}, {QRectF(20, 0, 5, 5), {"C", "c"}}},
         true, nullptr},
        {"no key field", {"NOM"}, {{QRectF(0, 0, 5, 5), {"a"}}, {QRectF(10, 0, 5, 5), {"b"}}, {QRectF(20, 0, 5, 5), {"c"}}},
         false, "Le thème sans.shp a été modifié depuis l'affichage de la forme, qui n'a pas de clé pour la retrouver ; rien "
                "n'a été enregistré : cliquez à nouveau la forme avec l'outil d'information."},
        {"the key twice", {"ID_PEUP", "NOM"}, {{QRectF(0, 0, 5, 5), {"A", "a"}}, {QRectF(10, 0, 5, 5), {"B", "b"}}, {QRectF(20, 0, 5, 5), {"B", "c"}}},
         false, "La forme de ID_PEUP « B » y figure plusieurs fois dans le thème double.shp depuis sa modification ; rien "
                "n'a été enregistré : cliquez à nouveau la forme avec l'outil d'information."},
    };
    // Files line up with cases by index; their names appear in the expected refusals.
    const char* files[] = {"cle.shp", "sans.shp", "double.shp"};
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = files[i++];
        QgsVectorLayer layer(MapFixtures::shapefile(dir.path(), file, c.fields, c.shapes), file, "ogr");
        // Shape 1 (key B, NOM b) is captured before the rewrite; on the unchanged layer it is
        // found at the same id.
        const SelectionInfo::Shown shown = SelectionInfo::capture(&layer, 1);
        QString error;
        EXPECT_EQ(SelectionInfo::locate(&layer, shown, &error), std::optional<qint64>(1)) << "unchanged layer";
        LayerEdit edit;
        // Deleting shape 0 and rewriting the layer shifts the ids, so the captured id alone no
        // longer points at the shape.
        edit.deleted << 0;
        ASSERT_TRUE(LayerReplace::apply(&layer, edit, &error)) << error.toStdString();
        const std::optional<qint64> now = SelectionInfo::locate(&layer, shown, &error);
        // With a key field the shape is found again by ID_PEUP B, still NOM b; with no key field,
        // or with B held twice, locate gives nothing and the refusal text.
        if (c.found) {
            ASSERT_TRUE(now);
            EXPECT_EQ(layer.getFeature(*now).attribute("NOM").toString(), "b");
        } else {
            EXPECT_FALSE(now);
            EXPECT_EQ(error, QString::fromUtf8(c.refusal));
        }
    }
}

TEST(Annotations, LookReadFromEachAnnotationsFields)
{
    // The layer is named Temp_anno, with a Color field 8 characters wide.
    std::unique_ptr<QgsVectorLayer> layer(Annotations::createLayer(32188));
    ASSERT_TRUE(layer->isValid());
    EXPECT_EQ(layer->name(), "Temp_anno");
    EXPECT_EQ(layer->fields().field("Color").length(), 8);
    Annotations::applyStyle(layer.get(), Annotations::Look{"Arial", Qt::black, 10});
    // The arguments after the text are rotation, colour and size. The cases below read 16777215 as
    // white and 255 as red, so red sits in the low byte.
    const QgsFeature white = Annotations::annotation(layer->fields(), QgsPointXY(1, 2), "Érablière", 45, 16777215, 14);
    const QgsFeature red = Annotations::annotation(layer->fields(), QgsPointXY(1, 2), "1", 0, 255, 8);

    const auto* labeling = dynamic_cast<const QgsVectorLayerSimpleLabeling*>(layer->labeling());
    ASSERT_TRUE(labeling);
    const QgsPalLayerSettings settings = labeling->settings();
    // Labels read the No_peup field and are all drawn, even when they overlap.
    EXPECT_EQ(settings.fieldName, "No_peup");
    EXPECT_TRUE(settings.displayAll);
    struct Case {
        const QgsFeature* feature;
        QColor colour;
        double size, rotation;
    } cases[] = {{&white, Qt::white, 14, 45}, {&red, Qt::red, 8, 0}};
    // Each annotation's colour, size and rotation come from data-defined properties, evaluated
    // here with that feature set in the expression context.
    for (const Case& c : cases) {
        QgsExpressionContext context(QgsExpressionContextUtils::globalProjectLayerScopes(layer.get()));
        context.setFeature(*c.feature);
        const QgsPropertyCollection& p = settings.dataDefinedProperties();
        EXPECT_EQ(p.valueAsColor(QgsPalLayerSettings::Color, context), c.colour);
        EXPECT_DOUBLE_EQ(p.valueAsDouble(QgsPalLayerSettings::Size, context), c.size);
        EXPECT_DOUBLE_EQ(p.valueAsDouble(QgsPalLayerSettings::LabelRotation, context), c.rotation);
    }
    // Labels are shown once the style is applied; each toggle flips them, so two toggles restore
    // them.
    Annotations::toggleLabels(layer.get());
    EXPECT_FALSE(Annotations::labelsShown(layer.get()));
    Annotations::toggleLabels(layer.get());
    EXPECT_TRUE(Annotations::labelsShown(layer.get()));
}
