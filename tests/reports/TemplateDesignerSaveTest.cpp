// Saving from the administrator's template designer keeps what the user did not change.
#include <KPropertyEditorView>
#include <KPropertySet>
#include <KReportDesigner>
#include <KReportDesignerItemBase>
#include <KReportItemBase>
#include <KReportUnit>
#include <QApplication>
#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <QPainter>
#include <booledit.h>
#include <functional>
#include <QDomDocument>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLineF>
#include <QMouseEvent>
#include <QProcess>
#include <QAction>
#include <QToolButton>
#include <QAbstractButton>
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "OtherWorkstation.h"
#include "ReportFixture.h"
#include "TestSupport.h"
#include "documents/OwnTemplatePrint.h"
#include "platform/Messages.h"
#include "platform/Translations.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplates.h"
#include "reports/TemplateDesigner.h"

using namespace ReportFixture;

namespace {

// Loads a template through ReportRenderer::loadTemplate. A load failure is an EXPECT, not an
// ASSERT, so the test goes on and the caller gets whatever document was filled, possibly empty;
// the map built from it then shows every key as missing.
QDomDocument read(const QString& path)
{
    QDomDocument document;
    QString error;
    EXPECT_TRUE(ReportRenderer::loadTemplate(path, &document, &error)) << error;
    return document;
}

// Every attribute and text of the layout, under the path of names that leads to it: the band
// heights, the items' geometry in their units, their sources and styles.
QMap<QString, QString> layout(const QDomDocument& document)
{
    // Keys are element paths plus "@attribute" or "#text", so two layouts compare key by key; the
    // QMap orders them, so failures come out in a stable order.
    QMap<QString, QString> out;
    // Held in a std::function because the lambda calls itself for each child element and captures
    // its own variable by reference.
    std::function<void(const QDomElement&, const QString&)> walk = [&](const QDomElement& e, const QString& path) {
        // Counters are per tag within one parent, since each call of walk gets its own map. Two
        // unnamed report:detail siblings become report:detail[0] and report:detail[1].
        QHash<QString, int> seen;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            // An element is named by report:name, else by report:section-type, as in
            // report:section[detail]; only elements with neither take the next counter value, so
            // named items keep the same key if siblings are reordered.
            QString name = c.attribute("report:name", c.attribute("report:section-type"));
            if (name.isEmpty()) name = QString::number(seen[c.tagName()]++);
            const QString at = path + '/' + c.tagName() + '[' + name + ']';
            const QDomNamedNodeMap attributes = c.attributes();
            for (int i = 0; i < attributes.count(); ++i)
                out.insert(at + '@' + attributes.item(i).nodeName(), attributes.item(i).nodeValue());
            // Text is recorded only for leaf elements; a parent's text() would repeat all its
            // descendants' text under another key.
            if (c.firstChildElement().isNull()) out.insert(at + "#text", c.text());
            walk(c, at);
        }
    };
    // Starts under ReportRenderer::content(document), so every key begins with "/", e.g.
    // "/report:body[0]/report:detail[0]/report:section[detail]@svg:height".
    walk(ReportRenderer::content(document), QString());
    return out;
}

// Runs a program, waits up to 30 seconds and returns its standard output as UTF-8, dropping
// standard error. If the program cannot start or is still running, it returns what was read so
// far, possibly nothing.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The words of a PDF with their boxes, as pdftotext -bbox gives them (not the file's dates).
QString wordBoxes(const QString& pdf)
{
    // Only the word elements are kept, so the page and document headers pdftotext also writes,
    // such as the file's dates, never enter the comparison.
    QStringList words;
    QRegularExpressionMatchIterator it =
        QRegularExpression("<word [^>]*>[^<]*</word>").globalMatch(run("pdftotext", {"-bbox", pdf, "-"}));
    while (it.hasNext()) words << it.next().captured(0);
    return words.join('\n');
}

// A sheet of 30 labels: ten rows of three.
std::shared_ptr<ReportTable> labelRows()
{
    // Twelve columns, four per label across: NOM_PROD_1, ADRESSE_1, MUNICIP_1, CODE_POST_1, then
    // the same with _2 and _3.
    QStringList columns;
    for (int n = 1; n <= 3; ++n)
        for (const char* c : {"NOM_PROD_", "ADRESSE_", "MUNICIP_", "CODE_POST_"}) columns << c + QString::number(n);
    QVector<QVector<QVariant>> rows;
    // Each row holds twelve values in the column order. Only the name varies, e.g. "Rang3 Col2",
    // so a row can be found in the PDF by its word.
    for (int r = 0; r < 10; ++r) {
        QVector<QVariant> row;
        for (int n = 1; n <= 3; ++n)
            row << QString("Rang%1 Col%2").arg(r + 1).arg(n) << "12, rue des Pins" << "Sainte-Marie" << "G6E 1A1";
        rows << row;
    }
    return std::make_shared<ReportTable>(columns, rows);
}

// Searches every graphics view of the designer that has a scene and returns the first one whose
// scene holds a KReportItemBase with that entity name. *found is set only on a match; on nullptr
// it is left as the caller set it.
QGraphicsView* viewShowing(TemplateDesigner& designer, const QString& itemName, QGraphicsItem** found)
{
    for (QGraphicsView* view : designer.findChildren<QGraphicsView*>()) {
        if (!view->scene()) continue;
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* base = dynamic_cast<KReportItemBase*>(item);
            if (base && base->entityName() == itemName) {
                *found = item;
                return view;
            }
        }
    }
    return nullptr;
}

// The event's button is always the left one and held is the button state after the event. A
// release passes Qt::NoButton because the released button is no longer down. sendEvent delivers
// the event at once, not through the queue.
void send(QWidget* to, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// Presses on the item's centre, moves by, releases: a click when by is null.
void drag(QGraphicsView* view, QGraphicsItem* item, const QPoint& by)
{
    // The centre of the item's scene rectangle, turned into viewport coordinates, which is where
    // the view takes mouse events.
    const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
    QWidget* viewport = view->viewport();
    send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // A move goes through its midpoint before its end, so the view gets two move events with the
    // button held, the way a hand drag arrives.
    if (!by.isNull()) {
        send(viewport, QEvent::MouseMove, at + by / 2, Qt::LeftButton);
        send(viewport, QEvent::MouseMove, at + by, Qt::LeftButton);
    }
    send(viewport, QEvent::MouseButtonRelease, at + by, Qt::NoButton);
    // Runs whatever the synchronous events queued, such as selection and repaint work, before the
    // caller checks the item.
    QApplication::processEvents();
}

} // namespace

// Opens each shipped template in the designer and saves it untouched. Each old key must keep its
// value, a missing one reads "(absent)", and the saved file must add no key. The count check stops
// the loop from passing vacuously over an empty list.
TEST(TemplateDesignerSave, EveryShippedTemplateSavedUnchangedKeepsItsLayout)
{
    Roots roots;
    const QStringList names = ReportTemplates::names();
    ASSERT_GT(names.size(), 100);
    Messages::Recorder messages;
    for (const QString& name : names) {
        QString path = roots.dataRoot() + "/RTM/" + name;
        // Templates not under RTM are looked up directly in the data root.
        if (!QFileInfo::exists(path)) path = roots.dataRoot() + '/' + name; // the visit letters
        ASSERT_TRUE(QFileInfo::exists(path)) << name;
        const QDomDocument before = read(path);
        {
            TemplateDesigner designer(path, before, SharedFile::stamp(path), nullptr);
            designer.show();
            QApplication::processEvents();
            ASSERT_TRUE(designer.save()) << name;
        }
        // The file is read again from disk, so the comparison covers what was written, not the
        // designer's memory.
        const QMap<QString, QString> was = layout(before), is = layout(read(path));
        for (auto it = was.cbegin(); it != was.cend(); ++it)
            EXPECT_EQ(is.value(it.key(), "(absent)"), it.value()) << name << " " << it.key();
        for (auto it = is.cbegin(); it != is.cend(); ++it)
            EXPECT_TRUE(was.contains(it.key())) << name << " added " << it.key() << " = " << it.value();
    }
    // One recorder spans all the saves; any message the program showed, for any template, fails
    // the test.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n');
}

TEST(TemplateDesignerSave, TheLabelSheetPrintsTheSameAfterASaveAndAClick)
{
    Roots roots;
    const QString path = roots.dataRoot() + "/RTM/Etiquet_1.rtm";
    const auto rows = labelRows();
    // Each call builds the sheet anew from the template file on disk, so the second call prints
    // what the designer saved.
    auto print = [&](const QString& pdf) {
        OwnTemplatePrint sheet(path, "Etiquet_1.rtm", rows);
        EXPECT_TRUE(sheet.load());
        EXPECT_TRUE(sheet.toPdf(pdf));
        return wordBoxes(pdf);
    };
    const QString shipped = print(roots.file("avant.pdf"));
    // Ten rows a label's height (1 inch) apart.
    auto top = [&](const QString& boxes, const QString& word) {
        const QRegularExpressionMatch m =
            QRegularExpression("yMin=\"([0-9.]+)\"[^>]*>" + word + "<").match(boxes);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    // Rang1 to Rang10 is nine steps of one inch, at 72 points each: 9 × 72 = 648 points, within
    // half a point.
    EXPECT_NEAR(top(shipped, "Rang10") - top(shipped, "Rang1"), 9 * 72.0, 0.5) << shipped;

    {
        TemplateDesigner designer(path, read(path), SharedFile::stamp(path), nullptr);
        designer.show();
        QApplication::processEvents();
        // A click on a field selects it and changes nothing.
        QGraphicsItem* field = nullptr;
        // field_detail_1 is looked up by entity name, as the layout keys name it.
        QGraphicsView* view = viewShowing(designer, "field_detail_1", &field);
        ASSERT_TRUE(view && field);
        const QPointF where = field->pos();
        drag(view, field, QPoint());
        EXPECT_TRUE(field->isSelected());
        EXPECT_LT(QLineF(field->pos(), where).length(), 0.01);
        // A click that selects without moving must not mark the report modified, so it must not
        // change the saved file either.
        EXPECT_FALSE(designer.designer()->isModified());
        ASSERT_TRUE(designer.save());
    }
    // Word texts and boxes must match the shipped print exactly.
    EXPECT_EQ(print(roots.file("apres.pdf")), shipped);
    const QDomDocument saved = read(path);
    // 2.54cm is the one inch the row spacing above depends on.
    EXPECT_EQ(layout(saved).value("/report:body[0]/report:detail[0]/report:section[detail]@svg:height"), "2.54cm");
}

TEST(TemplateDesignerSave, WhatTheUserMovedIsSavedAndNothingElse)
{
    Roots roots;
    const QString path = roots.dataRoot() + "/RTM/Etiquet_1.rtm";
    const QMap<QString, QString> before = layout(read(path));
    {
        TemplateDesigner designer(path, read(path), SharedFile::stamp(path), nullptr);
        designer.show();
        QApplication::processEvents();
        QGraphicsItem* field = nullptr;
        QGraphicsView* view = viewShowing(designer, "field_detail_2", &field);
        ASSERT_TRUE(view && field);
        const QPointF where = field->pos();
        // 40 pixels right through the viewport. The checks only require more than 20 scene units
        // in the view and more than 10 parsed units in the file, leaving room for scaling and grid
        // snapping.
        drag(view, field, QPoint(40, 0));
        EXPECT_GT(field->pos().x(), where.x() + 20);
        EXPECT_TRUE(designer.designer()->isModified());
        // The title also changes, so the test shows that a second edit is saved together with the
        // move.
        designer.designer()->setReportTitle("Étiquettes revues");
        ASSERT_TRUE(designer.save());
    }
    const QMap<QString, QString> after = layout(read(path));
    const QString moved = "/report:body[0]/report:detail[0]/report:section[detail]/report:field[field_detail_2]@svg:x";
    ASSERT_TRUE(after.contains(moved));
    // Both strings go through KReportUnit::parseValue so values written with units compare as
    // numbers.
    EXPECT_GT(KReportUnit::parseValue(after.value(moved)), KReportUnit::parseValue(before.value(moved)) + 10);
    EXPECT_EQ(after.value("/report:title[0]#text"), "Étiquettes revues");
    // Every other key, apart from the moved x and the title subtree, must keep its old value.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key() != moved && !it.key().startsWith("/report:title"))
            EXPECT_EQ(after.value(it.key(), "(absent)"), it.value()) << it.key();
}

TEST(TemplateDesignerSave, PropertiesReadableAndItemsNamedInFrench)
{
    // The program's own catalogues, which name the properties in French, longer than in English.
    Translations::installReportFrench();
    Roots roots;
    const QString path = roots.dataRoot() + "/RTM/rap_prod.rtm";
    TemplateDesigner designer(path, read(path), SharedFile::stamp(path), nullptr);
    designer.show();
    QApplication::processEvents();
    auto* properties = designer.findChild<KPropertyEditorView*>();
    ASSERT_TRUE(properties);
    // A lower bound on the property panel's width, for the longer French captions.
    EXPECT_GE(properties->width(), 300);
    // What an item shows in the designer, as the user reads it.
    struct Shown : KReportDesignerItemBase {
        // renderText is protected. A class derived from KReportDesignerItemBase may take
        // &Shown::renderText and call it through a base pointer, which reads each item's text
        // without changing the library.
        static QString text(const KReportDesignerItemBase* item) { return (item->*(&Shown::renderText))(); }
    };
    QStringList texts;
    for (QGraphicsView* view : designer.findChildren<QGraphicsView*>())
        if (view->scene())
            for (QGraphicsItem* item : view->scene()->items())
                if (auto* shown = dynamic_cast<KReportDesignerItemBase*>(item)) texts << Shown::text(shown);
    // An item shows its source followed by the translated kind, here "champ"; no item may end with
    // the English ": field".
    EXPECT_TRUE(texts.contains("NOM_PROD : champ")) << texts.join(" | ");
    for (const QString& text : texts) EXPECT_FALSE(text.endsWith(": field")) << text;

    // A label's and a field's properties, each caption whole in its column, every value in French.
    for (const char* name : {"label_header_page_any_1", "field_header_page_any_2"}) {
        SCOPED_TRACE(name);
        QGraphicsItem* item = nullptr;
        QGraphicsView* view = viewShowing(designer, name, &item);
        ASSERT_TRUE(view && item);
        // Clicking the item selects it, which is what makes the panel show its properties.
        drag(view, item, QPoint());
        ASSERT_TRUE(item->isSelected());
        QAbstractItemModel* model = properties->model();
        ASSERT_TRUE(model);
        QStringList rows;
        std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex caption = model->index(r, 0, parent);
                const QModelIndex value = model->index(r, 1, parent);
                const QString text = caption.data().toString();
                rows << text;
                const QRect cell = properties->visualRect(caption);
                const QFont font = caption.data(Qt::FontRole).isValid() ? caption.data(Qt::FontRole).value<QFont>()
                                                                         : properties->font();
                // The caption's text beside its indentation and margins.
                const int needed = QFontMetrics(font).horizontalAdvance(text) + 8;
                // Only visible rows are measured: top-level rows, or rows under an expanded
                // parent. The space left is the first column's width minus how far this row's cell
                // is indented past the first top-level row's.
                if (properties->isExpanded(caption.parent()) || !caption.parent().isValid())
                    EXPECT_LE(needed, properties->columnWidth(0) - (cell.left() - properties->visualRect(model->index(0, 0)).left()))
                        << text.toStdString();
                // A check box's value as the panel paints it.
                QStyleOptionViewItem option;
                option.initFrom(properties);
                option.rect = properties->visualRect(value);
                // The text the delegate would paint, in the default locale, is used when there is
                // one; otherwise it is the raw display value.
                QString shown = value.data().toString();
                if (auto* delegate = qobject_cast<QStyledItemDelegate*>(properties->itemDelegate(value)))
                    shown = delegate->displayText(value.data(), QLocale());
                for (const QString& english : {"true", "false", "True", "False", "Yes", "No"})
                    EXPECT_NE(shown, english) << text.toStdString();
                // A yes/no value being changed reads the same: its check box painted with the French word.
                if (value.data(Qt::EditRole).type() == QVariant::Bool) {
                    properties->setCurrentIndex(value);
                    QApplication::processEvents();
                    // Making the value current opens the editor; a bool editor must then exist
                    // inside the viewport.
                    auto* editor = properties->viewport()->findChild<KPropertyBoolEditor*>();
                    ASSERT_TRUE(editor) << text.toStdString();
                    const QImage shown = editor->grab().toImage();
                    // Paints the check box with a given word on a blank image of the same size and
                    // format, filled with the grabbed image's corner pixel as background, so it
                    // compares pixel for pixel with the real editor.
                    auto painted = [&](const QString& word) {
                        QImage image(shown.size(), shown.format());
                        image.fill(shown.pixel(0, 0));
                        QPainter painter(&image);
                        KPropertyBoolEditor::draw(&painter, editor->rect(), editor->value(), word, false);
                        return image;
                    };
                    // The editor must look exactly like a box painted with "Oui" or "Non" and
                    // unlike one painted with "true" or "false".
                    EXPECT_TRUE(shown == painted(editor->value().toBool() ? "Oui" : "Non")) << text.toStdString() << " painted in English";
                    EXPECT_FALSE(shown == painted(editor->value().toBool() ? "true" : "false")) << text.toStdString();
                }
                visit(caption);
            }
        };
        // Expanding everything first lets the recursion reach and measure nested rows.
        properties->expandAll();
        QApplication::processEvents();
        visit(QModelIndex());
        EXPECT_GT(rows.size(), 5) << rows.join(" | ").toStdString();
    }
}

namespace {

// The captions of the template's labels, as an outside XML reader reads the file.
QStringList captions(const QString& path)
{
    // Reads the file with Python's ElementTree and prints the caption attribute of each label in
    // the report namespace, one per line. A label with no caption prints as "None".
    return run("python3", {"-c",
                           "import sys, xml.etree.ElementTree as E\n"
                           "for e in E.parse(sys.argv[1]).iter('{http://kexi-project.org/report/2.0}label'):\n"
                           "    print(e.get('{http://kexi-project.org/report/2.0}caption'))\n",
                           path})
        .split('\n', Qt::SkipEmptyParts);
}

// A click on a button of the window, as the user makes it.
void press(QAbstractButton* button)
{
    // On a null button, the ASSERT returns from this void function, so nothing is sent.
    ASSERT_TRUE(button);
    const QPoint at = button->rect().center();
    send(button, QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(button, QEvent::MouseButtonRelease, at, Qt::NoButton);
    QApplication::processEvents();
}

// Returns the first visible button whose text matches exactly, or nullptr.
QAbstractButton* buttonCalled(QWidget& window, const QString& text)
{
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

} // namespace

// Two administrators, each in the designer on rap_prod.rtm of one data root: one deletes the
// "Téléphone" heading and saves, the other deletes "Code postal" and saves. Whichever saves
// second is told, in French, that the other workstation changed the file (named), its own edit
// kept on screen; the file keeps the first save. Both orders.
TEST(TemplateDesignerSave, TwoWorkstationsOnOneTemplateLoseNothingInSilence)
{
    // Both orders run with fresh roots, so the first round's saves do not reach the second.
    for (const bool otherFirst : {true, false}) {
        SCOPED_TRACE(otherFirst ? "the other workstation saves first" : "this one saves first");
        Roots roots;
        const QString path = roots.dataRoot() + "/RTM/rap_prod.rtm";
        ASSERT_TRUE(captions(path).contains("Téléphone") && captions(path).contains("Code postal"));
        QDomDocument document;
        QString error;
        SharedFile::Stamp read;
        // The stamp taken at load is handed to the designer, so its save can tell whether the file
        // changed since.
        ASSERT_TRUE(ReportRenderer::loadTemplate(path, &document, &error, &read)) << error;
        TemplateDesigner designer(path, document, read, nullptr);
        designer.show();
        QApplication::processEvents();
        // The other workstation loads the same file before either side edits, so both start from
        // the same stamp.
        OtherWorkstation other({"--formulaire", path, "label_header_page_any_8"});  // "Téléphone"
        ASSERT_TRUE(other.hasRead());
        if (otherFirst) EXPECT_EQ(other.save(), "fin");

        // The recorder is created after the other workstation's save, so only messages from this
        // designer's save are counted.
        Messages::Recorder messages;
        QGraphicsItem* label = nullptr;
        QGraphicsView* view = viewShowing(designer, "label_header_page_any_7", &label);  // "Code postal"
        ASSERT_TRUE(view && label);
        drag(view, label, QPoint());
        QAbstractButton* remove = nullptr;
        // The delete button is found by its action's French text; if several match, the last one
        // found is used.
        for (auto* button : designer.findChildren<QToolButton*>())
            if (button->defaultAction() && button->defaultAction()->text() == "Supprimer") remove = button;
        press(remove);
        EXPECT_FALSE(viewShowing(designer, "label_header_page_any_7", &label)) << "deleted on screen";
        press(buttonCalled(designer, "Enregistrer"));

        if (otherFirst) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].startsWith("Le formulaire n'a pas été enregistré. Le fichier " + path +
                                                     " a été modifié par un autre poste"))
                << messages.shown[0];
            EXPECT_TRUE(designer.designer()->isModified()) << "the edit stays on screen, unsaved";
            // The refused save must not bring the deleted label back on screen.
            EXPECT_FALSE(viewShowing(designer, "label_header_page_any_7", &label));
            EXPECT_FALSE(captions(path).contains("Téléphone"));
            EXPECT_TRUE(captions(path).contains("Code postal"));
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n');
            // Here this designer saved first, so the other workstation's save is the one refused,
            // and it reports the refusal as text starting with "refus".
            const QString refused = other.save();
            EXPECT_TRUE(refused.startsWith("refus Le formulaire n'a pas été enregistré. Le fichier " + path +
                                           " a été modifié par un autre poste"))
                << refused;
            EXPECT_TRUE(captions(path).contains("Téléphone"));
            EXPECT_FALSE(captions(path).contains("Code postal"));
        }
        // Hidden files are listed too, so any leftover file whose name contains ".rap_prod" beside
        // the template fails the test.
        EXPECT_EQ(QDir(roots.dataRoot() + "/RTM").entryList(QDir::Hidden | QDir::Files, QDir::Name).filter(".rap_prod"),
                  QStringList()) << "no staged file or lock left beside it";
    }
}
