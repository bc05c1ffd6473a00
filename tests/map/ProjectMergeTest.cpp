// Two workstations closing one map project: what each changed is kept, compared by what the
// project says (themes, their style, their box in the theme bar, their order), never by its bytes;
// the user is asked only where both changed the same thing differently, Non keeping the other's.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <qgsfillsymbollayer.h>
#include <qgslayertree.h>
#include <qgsproject.h>
#include <qgsrenderer.h>
#include <qgssymbol.h>
#include <qgsvectorlayer.h>

#include "MapFixtures.h"
#include "OtherWorkstation.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"
#include "platform/Messages.h"

namespace {

using Change = std::function<void(MapWorkspace&)>;

// Builds a deferred change that gives the named polygon theme a single-symbol fill of the given
// colour. The theme pointer and colour are copied into the lambda, so it can run later inside the
// case loop. The theme must already be a vector layer in the workspace it is applied to.
Change fill(const char* theme, QColor colour)
{
    return [=](MapWorkspace& w) {
        MapStyles::PolygonStyle style;
        style.fill = colour;
        MapStyles::apply(w.vectorLayer(theme), style);
    };
}
// Unticks the theme's box. describe() then reports it with " masqué", because the theme's own node
// is no longer visible.
Change hide(const char* theme)
{
    return [=](MapWorkspace& w) { w.setLayerVisible(theme, false); };
}
Change removal(const char* theme)
{
    return [=](MapWorkspace& w) { w.removeLayer(theme); };
}
// [=] copies the QString folder into the lambda. That copy lets the change outlive the caller's
// argument, which is a temporary dir.path() in the case tables.
Change addition(const QString& folder, const char* file)
{
    return [=](MapWorkspace& w) { w.addTheme(folder, file); };
}
// The theme moved to the top of the theme bar.
Change raise(const char* theme)
{
    return [=](MapWorkspace& w) {
        QgsLayerTreeGroup* root = w.project()->layerTreeRoot();
        // findLayer returns null when the workspace has no theme by that name, and box is used
        // unchecked. So raise only works on a theme present on the side it is applied to.
        QgsLayerTreeLayer* box = root->findLayer(w.layerByName(theme));
        // The clone is inserted at index 0, the top of the theme bar, while the original is still
        // in the tree. Only then is the original removed; box is not touched after
        // removeChildNode.
        root->insertChildNode(0, box->clone());
        root->removeChildNode(box);
    };
}
// Stands for "this side changed nothing". It lets a case check that a save with no edits of its
// own keeps the other side's file as it is.
Change nothing() { return [](MapWorkspace&) {}; }

// The fill colour of a polygon theme's single symbol, empty when its polygons are not filled.
QString fillOf(QgsMapLayer* layer)
{
    // qobject_cast yields null for a non-vector layer, and a layer may have no renderer. Either
    // way the symbol list is empty and the result is an empty string.
    auto* vector = qobject_cast<QgsVectorLayer*>(layer);
    // A default render context only satisfies the symbols() signature; no map is drawn.
    QgsRenderContext context;
    const QgsSymbolList symbols = vector && vector->renderer() ? vector->renderer()->symbols(context) : QgsSymbolList();
    if (symbols.isEmpty()) return {};
    // Only the first symbol's first symbol layer is inspected. Anything other than a simple fill
    // makes the dynamic_cast null, and the result is empty.
    const auto* fill = dynamic_cast<const QgsSimpleFillSymbolLayer*>(symbols.first()->symbolLayer(0));
    // Outline-only polygons (NoBrush) report no colour. Otherwise QColor::name() gives the
    // "#rrggbb" form, so Qt::red reads "#ff0000".
    return fill && fill->brushStyle() != Qt::NoBrush ? fill->fillColor().name() : QString();
}

// The project as a user sees it, bottom theme first: "name fill-colour" with "masqué" when hidden.
QString describe(const QString& projectFile)
{
    // A fresh workspace reads what is actually on disk. The result is then independent of the
    // in-memory state of either workstation under test.
    MapWorkspace w;
    QString error;
    // An unreadable project becomes a string carrying the error. The equality check then fails
    // with the reason shown instead of crashing on a missing project.
    if (!w.openProject(projectFile, &error)) return QStringLiteral("illisible : ") + error;
    QStringList out;
    for (QgsMapLayer* layer : w.layers()) {
        QString item = layer->name();
        if (!fillOf(layer).isEmpty()) item += QLatin1Char(' ') + fillOf(layer);
        // QgsLayerTreeNode::isVisible also requires every ancestor group to be ticked. A theme
        // whose own box is ticked but whose group is unticked also reads as masqué.
        if (!w.project()->layerTreeRoot()->findLayer(layer)->isVisible()) item += QStringLiteral(" masqué");
        out << item;
    }
    // Example: after the other side fills lots.shp red and nothing else changes, this yields
    // "lots.shp #ff0000 | peup.shp".
    return out.join(QStringLiteral(" | "));
}

QByteArray bytes(const QString& file)
{
    QFile f(file);
    // An unopenable file gives an empty array. Comparisons against it then behave as if the file
    // were empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test starts from a saved project holding lots.shp and peup.shp. presc.shp is written to the
// folder but left out of the project, so cases can add it.
class ProjectMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each shapefile is created with a single "ID" field.
        for (const char* file : {"lots.shp", "peup.shp", "presc.shp"}) MapFixtures::shapefile(dir.path(), file, {"ID"});
        MapWorkspace first;
        for (const char* file : {"lots.shp", "peup.shp"}) first.addTheme(dir.path(), file);
        // An ASSERT failing in SetUp ends the test before its body runs.
        ASSERT_EQ(first.saveProject(project), MapWorkspace::SaveOutcome::Saved);
    }
    // dir is declared before project, so it is constructed first. project's initializer can
    // therefore call dir.filePath.
    QTemporaryDir dir;
    const QString project = dir.filePath("Defaut.ttkgp");
};

} // namespace

// Each case: the other workstation opens the project, changes it and closes first; this one, which
// opened it before, then closes with its own changes.
TEST_F(ProjectMergeTest, WhatEachWorkstationChangedIsKept)
{
    // Computed once as "#rrggbb" strings, the same form fillOf returns, so expected strings
    // compare directly.
    const QString blue = QColor(Qt::blue).name(), red = QColor(Qt::red).name();
    struct Case {
        const char* name;
        Change theirs, ours;
        QList<Messages::Answer> answers;  // empty: nothing asked
        QString expected;
    };
    const QList<Case> cases{
        {"nothing changed here", fill("lots.shp", Qt::red), nothing(), {}, "lots.shp " + red + " | peup.shp"},
        {"different themes", fill("lots.shp", Qt::red), hide("peup.shp"), {}, "lots.shp " + red + " | peup.shp masqué"},
        {"a style and a box of one theme", fill("lots.shp", Qt::red), hide("lots.shp"), {},
         "lots.shp " + red + " masqué | peup.shp"},
        {"added there, removed here", addition(dir.path(), "presc.shp"), removal("peup.shp"), {}, "lots.shp | presc.shp"},
        {"the same change", hide("lots.shp"), hide("lots.shp"), {}, "lots.shp masqué | peup.shp"},
        {"one file added on both", addition(dir.path(), "presc.shp"), addition(dir.path(), "presc.shp"), {},
         "lots.shp | peup.shp | presc.shp"},
        {"one file added on both, styled here, Oui", addition(dir.path(), "presc.shp"),
         [&](MapWorkspace& w) { addition(dir.path(), "presc.shp")(w); fill("presc.shp", Qt::blue)(w); },
         {Messages::Answer::Yes},
         "lots.shp | peup.shp | presc.shp " + blue},
        {"moved here, added there", addition(dir.path(), "presc.shp"), raise("lots.shp"), {},
         "peup.shp | lots.shp | presc.shp"},
        {"one style both ways, Non", fill("lots.shp", Qt::red), fill("lots.shp", Qt::blue), {Messages::Answer::No},
         "lots.shp " + red + " | peup.shp"},
        {"one style both ways, Oui", fill("lots.shp", Qt::red), fill("lots.shp", Qt::blue), {Messages::Answer::Yes},
         "lots.shp " + blue + " | peup.shp"},
        {"removed there, restyled here, Non", removal("peup.shp"), fill("peup.shp", Qt::blue), {Messages::Answer::No},
         "lots.shp"},
        {"removed there, restyled here, Oui", removal("peup.shp"), fill("peup.shp", Qt::blue), {Messages::Answer::Yes},
         "lots.shp | peup.shp " + blue},
    };
    // Snapshot of the base project. Each case rewrites the file from it, so no case sees an
    // earlier case's saves.
    const QByteArray original = bytes(project);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(project);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        // Both sides open the same base before either saves. "here" therefore still holds the base
        // in memory when the other's file has already changed under it.
        MapWorkspace other, here;
        QString error;
        ASSERT_TRUE(other.openProject(project, &error)) << error.toStdString();
        ASSERT_TRUE(here.openProject(project, &error)) << error.toStdString();
        c.theirs(other);
        ASSERT_EQ(other.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
        // Kept so the "nothing changed here" case can check that this side left the other's file
        // byte-for-byte.
        const QByteArray theirs = bytes(project);
        c.ours(here);
        // The recorder is created only after the other side has saved, so that earlier save cannot
        // show up in it. Its scripted answers are supplied to this side's save.
        Messages::Recorder recorder;
        recorder.answers = c.answers;
        EXPECT_EQ(here.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
        // One question is expected per scripted answer, and none for cases with an empty list. Any
        // question asked is printed on failure.
        EXPECT_EQ(recorder.asked.size(), c.answers.size()) << recorder.asked.join('\n').toStdString();
        // Besides the scripted questions, no message may be shown to the user during a successful
        // merge.
        EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.shown.join('\n').toStdString();
        EXPECT_EQ(describe(project), c.expected);
        // Only for the case where this side changed nothing: the file must equal the other's save
        // exactly, so an unneeded rewrite is caught.
        if (QByteArray(c.name) == "nothing changed here") EXPECT_EQ(bytes(project), theirs) << "rewritten for nothing";
    }
}

// A base whose themes sit in groups of the theme bar: every merge keeps each theme in its group
// (a theme added on one side goes where that side put it), the groups in their places.
TEST_F(ProjectMergeTest, ThemesStayInTheirGroups)
{
    {
        // lots.shp at the top, then the group "Forêt" holding peup.shp.
        MapWorkspace base;
        QString error;
        ASSERT_TRUE(base.openProject(project, &error)) << error.toStdString();
        QgsLayerTreeGroup* root = base.project()->layerTreeRoot();
        // addGroup appends the group after lots.shp. The bar therefore reads lots.shp first, then
        // Forêt.
        QgsLayerTreeGroup* forest = root->addGroup(QStringLiteral("Forêt"));
        QgsLayerTreeLayer* box = root->findLayer(base.layerByName("peup.shp"));
        // The same clone-then-remove move as raise() moves peup.shp into the group. The clone goes
        // in before the original is removed.
        forest->insertChildNode(0, box->clone());
        root->removeChildNode(box);
        ASSERT_EQ(base.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
    }
    // Each theme's group, top first: "group/name" ("/name" at the top).
    const auto groups = [&] {
        MapWorkspace w;
        QString error;
        // The result of openProject is ignored here. The expected strings are what show whether
        // the file read back.
        w.openProject(project, &error);
        QStringList out;
        // findLayers walks the whole tree, groups included, from the top. The root's name shows up
        // empty, giving "/lots.shp" for a theme at the top.
        for (QgsLayerTreeLayer* box : w.project()->layerTreeRoot()->findLayers())
            out << box->parent()->name() + QLatin1Char('/') + box->name();
        return out.join(QStringLiteral(" | "));
    };
    // Confirms the grouped base before any case relies on it.
    ASSERT_EQ(groups(), "/lots.shp | Forêt/peup.shp");
    // Added into the group "Forêt" on that side.
    const auto intoForest = [&](const char* file) {
        return [=](MapWorkspace& w) {
            w.addTheme(dir.path(), file);
            QgsLayerTreeGroup* root = w.project()->layerTreeRoot();
            QgsLayerTreeLayer* box = root->findLayer(w.layerByName(file));
            // Index 1 places the new theme after peup.shp inside Forêt, hence "Forêt/peup.shp |
            // Forêt/presc.shp". The group must exist on that side.
            root->findGroup(QStringLiteral("Forêt"))->insertChildNode(1, box->clone());
            root->removeChildNode(box);
        };
    };
    struct Case {
        const char* name;
        Change theirs, ours;
        QString expected;
    };
    const QList<Case> cases{
        {"a style there, a box here", fill("lots.shp", Qt::red), hide("peup.shp"), "/lots.shp | Forêt/peup.shp"},
        {"a style here", nothing(), fill("peup.shp", Qt::red), "/lots.shp | Forêt/peup.shp"},
        {"added at the top there", addition(dir.path(), "presc.shp"), hide("lots.shp"),
         "/presc.shp | /lots.shp | Forêt/peup.shp"},
        {"added into the group here", hide("lots.shp"), intoForest("presc.shp"), "/lots.shp | Forêt/peup.shp | Forêt/presc.shp"},
        {"removed there", removal("lots.shp"), hide("peup.shp"), "Forêt/peup.shp"},
    };
    // Snapshot of the grouped base, restored before each case as in the first test.
    const QByteArray original = bytes(project);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(project);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        MapWorkspace other, here;
        QString error;
        ASSERT_TRUE(other.openProject(project, &error)) << error.toStdString();
        ASSERT_TRUE(here.openProject(project, &error)) << error.toStdString();
        c.theirs(other);
        ASSERT_EQ(other.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
        c.ours(here);
        // No answers are scripted, and what the recorder holds is not checked. This test looks
        // only at where each theme ends up.
        Messages::Recorder recorder;
        EXPECT_EQ(here.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
        EXPECT_EQ(groups(), c.expected);
    }
}

// A group's box in the theme bar is merged as a theme's is: the workstation that ticked or
// unticked it keeps that, whichever closes second; both changing it differently is asked.
TEST_F(ProjectMergeTest, GroupTicksAreMergedAsThemeBoxesAre)
{
    const QString group = QStringLiteral("Interventions");
    {
        // The group "Interventions" holding peup.shp, above lots.shp.
        MapWorkspace base;
        QString error;
        ASSERT_TRUE(base.openProject(project, &error)) << error.toStdString();
        QgsLayerTreeGroup* root = base.project()->layerTreeRoot();
        // insertGroup at index 0 puts Interventions above lots.shp. The base bar therefore reads
        // "Interventions coché | lots.shp".
        QgsLayerTreeGroup* works = root->insertGroup(0, group);
        QgsLayerTreeLayer* box = root->findLayer(base.layerByName("peup.shp"));
        works->insertChildNode(0, box->clone());
        root->removeChildNode(box);
        ASSERT_EQ(base.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
    }
    const auto tick = [&](bool ticked) {
        // Changes only the group's own tick, leaving the tick of peup.shp inside it as it was.
        return [=](MapWorkspace& w) { w.project()->layerTreeRoot()->findGroup(group)->setItemVisibilityChecked(ticked); };
    };
    // A second setting of the same group. A tick on one side and this on the other count as both
    // changing the group's box differently, so it is asked.
    const auto exclusive = [&](MapWorkspace& w) { w.project()->layerTreeRoot()->findGroup(group)->setIsMutuallyExclusive(true); };
    // The theme bar from the top: the group with its tick (and "exclusif"), then the themes at the top.
    const auto bar = [&] {
        MapWorkspace w;
        QString error;
        if (!w.openProject(project, &error)) return QStringLiteral("illisible : ") + error;
        QStringList out;
        for (QgsLayerTreeNode* node : w.project()->layerTreeRoot()->children()) {
            QString item = node->name();
            if (auto* g = qobject_cast<QgsLayerTreeGroup*>(node)) {
                item += g->itemVisibilityChecked() ? QStringLiteral(" coché") : QStringLiteral(" décoché");
                if (g->isMutuallyExclusive()) item += QStringLiteral(" exclusif");
            }
            out << item;
        }
        return out.join(QStringLiteral(" | "));
    };
    ASSERT_EQ(bar(), group + " coché | lots.shp");
    struct Case {
        const char* name;
        Change theirs, ours;
        QList<Messages::Answer> answers;  // empty: nothing asked
        QString expected;
    };
    const QList<Case> cases{
        {"unticked here, a theme moved there", raise("lots.shp"), tick(false), {}, "lots.shp | " + group + " décoché"},
        {"unticked there, a theme hidden here", tick(false), hide("lots.shp"), {}, group + " décoché | lots.shp"},
        {"unticked here, a theme hidden there", hide("lots.shp"), tick(false), {}, group + " décoché | lots.shp"},
        {"unticked on both", tick(false), tick(false), {}, group + " décoché | lots.shp"},
        {"unticked there, made exclusive here, Non", tick(false), exclusive, {Messages::Answer::No},
         group + " décoché | lots.shp"},
        {"unticked there, made exclusive here, Oui", tick(false), exclusive, {Messages::Answer::Yes},
         group + " coché exclusif | lots.shp"},
    };
    // Snapshot of the base with the group, restored before each case.
    const QByteArray original = bytes(project);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(project);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(original);
        }
        MapWorkspace other, here;
        QString error;
        ASSERT_TRUE(other.openProject(project, &error)) << error.toStdString();
        ASSERT_TRUE(here.openProject(project, &error)) << error.toStdString();
        c.theirs(other);
        ASSERT_EQ(other.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
        c.ours(here);
        Messages::Recorder recorder;
        recorder.answers = c.answers;
        EXPECT_EQ(here.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
        // ASSERT rather than EXPECT, so the first() call below never runs on an empty list.
        ASSERT_EQ(recorder.asked.size(), c.answers.size()) << recorder.asked.join('\n').toStdString();
        // When a question is expected, it must name the group's box in the theme bar.
        if (!c.answers.isEmpty())
            EXPECT_TRUE(recorder.asked.first().contains("le groupe Interventions : sa case dans la barre de thèmes"))
                << recorder.asked.first().toStdString();
        EXPECT_EQ(bar(), c.expected);
    }
}

// The question names each thing both changed, and when the other workstation saved.
TEST_F(ProjectMergeTest, TheQuestionNamesWhatBothChanged)
{
    // Both open the original base, since this test runs no case loop and no restore.
    MapWorkspace other, here;
    QString error;
    ASSERT_TRUE(other.openProject(project, &error));
    ASSERT_TRUE(here.openProject(project, &error));
    // The other side changes lots.shp's style and order and peup.shp's box. This side then changes
    // lots.shp's style differently and removes peup.shp. The two conflicts are lots.shp's style
    // and peup.shp removed versus modified.
    fill("lots.shp", Qt::red)(other);
    hide("peup.shp")(other);
    raise("lots.shp")(other);
    ASSERT_EQ(other.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
    fill("lots.shp", Qt::blue)(here);
    removal("peup.shp")(here);
    Messages::Recorder recorder;
    // A single No answers the single combined question for both conflicts.
    recorder.answers = {Messages::Answer::No};
    EXPECT_EQ(here.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
    ASSERT_EQ(recorder.asked.size(), 1);
    const QString& q = recorder.asked.first();
    // Only the start of the sentence is fixed. What follows "(le " is when the other side saved,
    // which differs per run.
    EXPECT_TRUE(q.startsWith("Le projet cartographique " + project + " a été enregistré par un autre poste (le ")) << q.toStdString();
    EXPECT_TRUE(q.contains("le thème lots.shp : son style et ses réglages")) << q.toStdString();
    EXPECT_TRUE(q.contains("le thème peup.shp : retiré de la carte sur ce poste, modifié par l'autre poste")) << q.toStdString();
    // Only the other side raised lots.shp, so the theme order is merged without being asked about.
    EXPECT_FALSE(q.contains("ordre")) << "only one side moved a theme: " << q.toStdString();
    EXPECT_TRUE(q.contains("(Non garde celles de l'autre poste.)")) << q.toStdString();
    // Non: the other workstation's version of both stays.
    EXPECT_EQ(describe(project), "peup.shp masqué | lots.shp " + QColor(Qt::red).name());
}

// Two programs on one data root: the other one (its own process) closes first, then this one.
// Neither loses what it changed; a program that changed nothing says nothing; only a theme both
// changed differently is asked about, on whichever closes second.
TEST_F(ProjectMergeTest, TwoProgramsClosingOneProject)
{
    // Three blocks follow without restoring the file. Each starts from what the previous block
    // saved, which is why the last expects lots.shp red and peup.shp hidden.
    const QString red = QColor(Qt::red).name(), blue = QColor(Qt::blue).name();
    QString error;
    {
        // Neither changed anything.
        OtherWorkstation other({project}, QStringLiteral(KALDO_TEST_PROJET));
        // The other program must have read the project before this side opens it, so both start
        // from the same file.
        ASSERT_TRUE(other.hasRead());
        MapWorkspace here;
        ASSERT_TRUE(here.openProject(project, &error));
        // "fin" is the reply the other program gives once its save is done.
        EXPECT_EQ(other.save(), "fin");
        Messages::Recorder recorder;
        EXPECT_EQ(here.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
        // Neither side changed anything, so no question or message may appear and the themes stay
        // as they were.
        EXPECT_TRUE(recorder.asked.isEmpty() && recorder.shown.isEmpty());
        EXPECT_EQ(describe(project), "lots.shp | peup.shp");
    }
    {
        // Different themes.
        OtherWorkstation other({project, "couleur:lots.shp:#ff0000"}, QStringLiteral(KALDO_TEST_PROJET));
        ASSERT_TRUE(other.hasRead());
        MapWorkspace here;
        ASSERT_TRUE(here.openProject(project, &error));
        // This side hides peup.shp while the other colours lots.shp. Being different themes, both
        // changes must survive without a question.
        hide("peup.shp")(here);
        EXPECT_EQ(other.save(), "fin");
        Messages::Recorder recorder;
        EXPECT_EQ(here.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
        EXPECT_TRUE(recorder.asked.isEmpty() && recorder.shown.isEmpty());
        EXPECT_EQ(describe(project), "lots.shp " + red + " | peup.shp masqué");
    }
    {
        // The same theme: this one closes first; the other program is asked and keeps this one's.
        MapWorkspace here;
        ASSERT_TRUE(here.openProject(project, &error));
        OtherWorkstation other({project, "couleur:peup.shp:#00ff00"}, QStringLiteral(KALDO_TEST_PROJET));
        ASSERT_TRUE(other.hasRead());
        fill("peup.shp", Qt::blue)(here);
        EXPECT_EQ(here.saveProject(project, &error), MapWorkspace::SaveOutcome::Saved) << error.toStdString();
        EXPECT_EQ(other.save(), "fin");
        // The other program's questions are checked through other.asked, since it asks in its own
        // process.
        ASSERT_EQ(other.asked.size(), 1);
        EXPECT_TRUE(other.asked.first().contains("le thème peup.shp : son style et ses réglages")) << other.asked.first().toStdString();
        // peup.shp takes this side's blue and keeps the hidden box from the previous block.
        // lots.shp keeps the red from the second block.
        EXPECT_EQ(describe(project), "lots.shp " + red + " | peup.shp " + blue + " masqué");
    }
}
