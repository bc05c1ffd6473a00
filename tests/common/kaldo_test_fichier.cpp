// Another workstation saving a shared file of the data root, for the tests of two programs editing
// one file, each through the program's own code:
//   kaldo_test_fichier --formulaire TEMPLATE ITEM        (the template designer opened on the file,
//       the item of that name clicked and deleted, then "Enregistrer")
//   kaldo_test_fichier --requete DATA_ROOT NAME TEXT     (the saved condition NAME loaded, then saved
//       under that name holding TEXT)
//   kaldo_test_fichier --requete-sous DATA_ROOT NAME TEXT (the query window, nothing loaded, TEXT
//       typed and "Sauver" clicked with NAME; a question it asks is printed as "question <text>" and
//       answered by the test's next line, "oui" or anything else for No)
//   kaldo_test_fichier --disposition DATA_ROOT FILE LINE (the sheet layout FILE read, then written
//       holding LINE)
// It reads the file, prints "lu", waits for a line on its input (the test's other workstation
// does its part meanwhile), then saves and prints "fin", or "refus <message>" when the save was
// refused (the messages the user would have read, on one line).
#include <KReportDesigner>
#include <KReportItemBase>
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextStream>
#include <iostream>
#include <string>

#include "platform/Messages.h"
#include "reports/QueryFiles.h"
#include "reports/TF_requete.h"
#include "shell/Global_v.h"
#include "reports/ReportRenderer.h"
#include "reports/TemplateDesigner.h"
#include "sheets/LayoutFile.h"

namespace {

QTextStream out(stdout);

void waitForTheTest()
{
    out << "lu" << Qt::endl;
    std::string line;
    std::getline(std::cin, line);
}

void click(QWidget* viewport, const QPoint& at)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    QApplication::processEvents();
}

bool deleteItem(TemplateDesigner& designer, const QString& name)
{
    for (QGraphicsView* view : designer.findChildren<QGraphicsView*>()) {
        if (!view->scene()) continue;
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* base = dynamic_cast<KReportItemBase*>(item);
            if (!base || base->entityName() != name) continue;
            click(view->viewport(), view->mapFromScene(item->sceneBoundingRect().center()));
            designer.designer()->slotEditDelete();
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto after = [&](const char* option, int k = 1) { return args.value(args.indexOf(QLatin1String(option)) + k); };
    Messages::Recorder messages;
    messages.answers = {Messages::Answer::No, Messages::Answer::No};
    bool saved = false;
    if (args.contains("--formulaire")) {
        const QString path = after("--formulaire");
        QDomDocument document;
        QString error;
        SharedFile::Stamp read;
        if (!ReportRenderer::loadTemplate(path, &document, &error, &read)) messages.shown << error;
        TemplateDesigner designer(path, document, read, nullptr);
        designer.show();
        QApplication::processEvents();
        waitForTheTest();
        if (!deleteItem(designer, after("--formulaire", 2))) messages.shown << "élément introuvable";
        else saved = designer.save();
    } else if (args.contains("--requete")) {
        const QString root = after("--requete");
        QString error;
        const QString path = QueryFiles::pathOf(root, after("--requete", 2), &error);
        QString condition;
        SharedFile::Stamp read;
        if (!QueryFiles::load(path, &condition, &error, &read)) messages.shown << error;
        waitForTheTest();
        saved = QueryFiles::save(root, after("--requete", 2), after("--requete", 3), &read, &error);
        if (!saved) messages.shown << error;
    } else if (args.contains("--requete-sous")) {
        const QString root = after("--requete-sous"), name = after("--requete-sous", 2), text = after("--requete-sous", 3);
        Global_v::Path_geomatique = root;
        Messages::Sink sink = Messages::current();
        sink.confirm = [](const QString& question) {
            out << "question " << QString(question).replace('\n', ' ') << Qt::endl;
            std::string line;
            std::getline(std::cin, line);
            return line == "oui" ? Messages::Answer::Yes : Messages::Answer::No;
        };
        Messages::install(sink);
        TF_requete window(nullptr, QSqlDatabase());
        window.askName = [name] { return name; };
        window.conditionEdit()->setPlainText(text);
        waitForTheTest();
        window.SauverClick();
        QString error, written;
        saved = messages.shown.isEmpty() && QueryFiles::load(QueryFiles::pathOf(root, name, &error), &written, &error) &&
                written == text;
    } else if (args.contains("--disposition")) {
        const QString root = after("--disposition"), file = after("--disposition", 2);
        QByteArray bytes;
        SharedFile::Stamp read;
        LayoutFile::read(root, file, &bytes, &read);
        waitForTheTest();
        QString error;
        saved = LayoutFile::write(root, file, after("--disposition", 3).toLatin1() + "\r\n", &read, &error);
        if (!saved) messages.shown << error;
    }
    out << (saved ? QStringLiteral("fin") : QStringLiteral("refus ") + messages.shown.join(QLatin1Char(' ')).replace('\n', ' '))
        << Qt::endl;
    return saved ? 0 : 1;
}
