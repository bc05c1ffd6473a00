// A layer's table keeps its texts through the map tools' rewrites, whatever code page it declares
// or fails to declare: a table without .cpg and language byte (a backup, a file from another tool)
// is read in the code page its bytes fit; stored bytes that code page cannot give back (a character
// cut by its field's width, bytes of another code page) are rewritten as they were, never as
// replacement characters, and no field is ever widened. The tables are read back raw by
// python3-dbfread.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

#include <qgsfeatureiterator.h>
#include <qgsvectorlayer.h>

#include "ExportReadBack.h"
#include "MapFixtures.h"
#include "TestSupport.h"
#include "map/LayerReplace.h"
#include "map/MapWorkspace.h"
#include "platform/ShapefileCodePage.h"

namespace {

const char* const Stands = "Peuplements.shp";
constexpr int NameWidth = 30;

QByteArray padded(const QByteArray& text) { return text + QByteArray(NameWidth - text.size(), ' '); }
QByteArray cp1252(const QString& text) { return QTextCodec::codecForName("windows-1252")->fromUnicode(text); }

// Peuplements.shp: stands S1..Sn (ID_PEUP C10), each NOM (C30) holding the given bytes as stored; the
// table declares cpg (none when null) and the language byte given.
void writeStands(const QString& folder, const QList<QByteArray>& names, const char* cpg, quint8 languageByte)
{
    QList<MapFixtures::Polygon> polygons;
    for (int i = 0; i < names.size(); ++i)
        polygons.append({QRectF(300000 + 100 * i, 5000000, 100, 100), {QStringLiteral("S%1").arg(i + 1)}});
    MapFixtures::shapefile(folder, Stands, {"ID_PEUP", "NOM"}, polygons);
    const QString dbf = QDir(folder).filePath("Peuplements.dbf");
    QFile file(dbf);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The fixture's fields are 20 wide: NOM becomes 30 wide, the records rebuilt.
    const int headerLength = quint8(bytes[8]) | quint8(bytes[9]) << 8;
    const int oldRecord = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    QByteArray out = bytes.left(headerLength);
    out[29] = char(languageByte);
    out[32 + 32 + 16] = char(NameWidth);
    const int newRecord = 1 + 20 + NameWidth;
    out[10] = char(newRecord & 0xff);
    out[11] = char(newRecord >> 8);
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray old = bytes.mid(headerLength + i * oldRecord, oldRecord);
        out += old.left(21) + padded(names.at(i));
    }
    out += '\x1a';
    file.resize(0);
    file.write(out);
    file.close();
    QFile::remove(QDir(folder).filePath("Peuplements.cpg"));
    if (cpg) TestSupport::writeFile(QDir(folder).filePath("Peuplements.cpg"), cpg);
}

// The project file lists the layer as UTF-8, as the program writes entries.
QString projectSayingUtf8(const QString& folder)
{
    MapWorkspace workspace;
    EXPECT_EQ(workspace.addTheme(folder, Stands), QStringList{Stands});
    const QString project = QDir(folder).filePath("Defaut.ttkgp");
    EXPECT_EQ(workspace.saveProject(project), MapWorkspace::SaveOutcome::Saved);
    QFile file(project);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    QString xml = QString::fromUtf8(file.readAll());
    xml.replace(QRegularExpression(QStringLiteral("<provider encoding=\"[^\"]*\"")), QStringLiteral("<provider encoding=\"UTF-8\""));
    EXPECT_TRUE(xml.contains("<provider encoding=\"UTF-8\""));
    file.resize(0);
    file.write(xml.toUtf8());
    return project;
}

qint64 idOf(QgsVectorLayer* layer, const QString& stand)
{
    QgsFeatureIterator it = layer->getFeatures();
    for (QgsFeature f; it.nextFeature(f);)
        if (f.attribute("ID_PEUP").toString() == stand) return f.id();
    return -1;
}

QStringList shownNames(QgsVectorLayer* layer)
{
    QStringList names;
    QgsFeatureIterator it = layer->getFeatures();
    for (QgsFeature f; it.nextFeature(f);) names << f.attribute("NOM").toString();
    return names;
}

QList<QByteArray> storedNames(const QString& folder, QString* error)
{
    QList<QByteArray> names;
    for (const auto& row : ExportReadBack::dbfRaw(QDir(folder).filePath("Peuplements.dbf"), error)) names << row.value("NOM");
    return names;
}

} // namespace

// A deletion and a name typed into another stand: the stored names of the stands kept come out of
// the rewrite byte for byte, the typed one in the table's code page, NOM still 30 wide.
TEST(TableTexts, StoredTextsComeThroughARewriteByteForByte)
{
    const QString erable = QStringLiteral("Érablière à bouleau jaunes");
    // 29 bytes of UTF-8, then the first byte of "é" cut by the field's width.
    const QByteArray cutUtf8 = erable.toUtf8() + QByteArray("\xC3");
    ASSERT_EQ(cutUtf8.size(), NameWidth);
    const QString typed = QStringLiteral("Cédrière d'été");
    const struct {
        const char* name;
        QByteArray first;  // S1's stored name
        const char* cpg;
        quint8 languageByte;
        const char* readIn; // the code page the layer reads and writes it in
        QString shown;      // S1's name as the layer shows it
    } cases[] = {
        {"Windows-1252 without .cpg and language byte", cp1252(erable), nullptr, 0x00, "windows-1252", erable},
        {"UTF-8 declared, its last character cut by the field's width", cutUtf8, "UTF-8", 0x00, "UTF-8",
         erable + QChar(QChar::ReplacementCharacter)},
        {"UTF-8 without .cpg and language byte, a character cut", cutUtf8, nullptr, 0x00, "UTF-8",
         erable + QChar(QChar::ReplacementCharacter)},
        {"UTF-8 declared, holding Windows-1252 bytes", cp1252(erable), "UTF-8", 0x00, "UTF-8",
         QStringLiteral("\uFFFDrabli\uFFFDre \uFFFD bouleau jaunes")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeStands(dir.path(), {c.first, "S2", QByteArray("Pin gris")}, c.cpg, c.languageByte);
        MapWorkspace workspace;
        QString error;
        ASSERT_TRUE(workspace.openProject(projectSayingUtf8(dir.path()), &error)) << error.toStdString();
        QgsVectorLayer* layer = workspace.vectorLayer(Stands);
        ASSERT_TRUE(layer && layer->isValid());
        EXPECT_EQ(shownNames(layer), QStringList({c.shown, "S2", "Pin gris"}));

        LayerEdit edit;
        edit.deleted << idOf(layer, "S2");
        edit.values[idOf(layer, "S3")] = {{layer->fields().lookupField("NOM"), typed}};
        ASSERT_TRUE(LayerReplace::apply(layer, edit, &error)) << error.toStdString();

        EXPECT_EQ(storedNames(dir.path(), &error),
                  QList<QByteArray>({padded(c.first), padded(QTextCodec::codecForName(c.readIn)->fromUnicode(typed))}))
            << error.toStdString();
        EXPECT_EQ(ExportReadBack::dbfFields(dir.filePath("Peuplements.dbf"), &error),
                  QStringList({"ID_PEUP C(20.0)", "NOM C(30.0)"}));
        EXPECT_EQ(QTextCodec::codecForName(ShapefileCodePage::declared(dir.filePath(Stands))),
                  QTextCodec::codecForName(c.readIn));
        EXPECT_EQ(shownNames(layer), QStringList({c.shown, typed}));
    }
}

// What a rewrite cannot write as it was given or stored is refused in French, naming the layer and
// the field, the files as they were: a typed name wider than its field in the table's code page, a
// character the code page lacks, an unreadable stored text copied into a new shape.
TEST(TableTexts, ATextThatCannotBeWrittenAsItIsRefusesTheRewrite)
{
    const QByteArray cutUtf8 = QStringLiteral("Érablière à bouleau jaunes").toUtf8() + QByteArray("\xC3");
    const struct {
        const char* name;
        const char* cpg;
        QString typed;      // into S2's NOM; empty: S1 copied into a new shape
        const char* refusal;
    } cases[] = {
        {"30 accented letters, 60 bytes of UTF-8", "UTF-8", QString(30, QChar(0xE9)),
         "la réécriture aurait élargi sa table (champ NOM de 30 à 60 caractères)"},
        {"a letter Windows-1252 lacks", "1252", QStringLiteral("Łąka"), "le texte « Łąka » du champ NOM ne peut pas être écrit"},
        {"a stored name with a cut character copied", "UTF-8", QString(), "du champ NOM ne peut pas être écrit tel quel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeStands(dir.path(), {cutUtf8, "S2"}, c.cpg, 0x00);
        const auto before = TestSupport::folderFiles(dir.path(), {"Peuplements.*"});
        QgsVectorLayer layer(dir.filePath(Stands), Stands, "ogr");
        ASSERT_TRUE(layer.isValid());
        LayerEdit edit;
        if (c.typed.isEmpty()) {
            QgsFeature copy = layer.getFeature(0);
            copy.setId(FID_NULL);
            edit.added << copy;
        } else {
            edit.values[1] = {{1, c.typed}};
        }
        QString error;
        EXPECT_FALSE(LayerReplace::apply(&layer, edit, &error));
        EXPECT_TRUE(error.startsWith("Le thème Peuplements.shp n'a pas été modifié : ")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.refusal))) << error.toStdString();
        EXPECT_EQ(TestSupport::folderFiles(dir.path(), {"Peuplements.*"}), before);
    }
}
