// Another workstation closing the map project, for the tests of two programs closing one project:
//   kaldo_test_projet PROJECT [CHANGE…] [--oui]
// CHANGE is one of masquer:THEME, couleur:THEME:#RRGGBB (its polygons filled), retirer:THEME,
// ajouter:FILE (a file of the project's folder added as a theme). It opens the project and makes
// its changes, prints "lu", waits for a line on its input (the test's other workstation does its
// part meanwhile), then saves the project as the main window's closing does and prints "fin", or
// "refus <message>". Each question it is asked is printed first, on one line, as
// "question <text>", and answered Non (Oui with --oui).
#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <iostream>
#include <string>

#include <qgsvectorlayer.h>

#include "map/GisApplication.h"
#include "map/MapStyles.h"
#include "map/MapWorkspace.h"
#include "platform/Messages.h"

int main(int argc, char** argv)
{
    const auto app = GisApplication::create(argc, argv, false);
    const QStringList args = QApplication::arguments();
    QTextStream out(stdout);
    const auto oneLine = [](QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    Messages::Sink sink;
    sink.show = [&](const QString& text) { out << "message " << oneLine(text) << Qt::endl; };
    sink.ask = [&](const QString& question, bool) {
        out << "question " << oneLine(question) << Qt::endl;
        return args.contains(QStringLiteral("--oui")) ? Messages::Answer::Yes : Messages::Answer::No;
    };
    Messages::install(sink);

    const QString project = args.value(1);
    MapWorkspace workspace;
    QString error;
    if (!workspace.openProject(project, &error)) {
        out << "refus " << oneLine(error) << Qt::endl;
        return 1;
    }
    for (const QString& change : args.mid(2)) {
        const QStringList part = change.split(QLatin1Char(':'));
        const QString what = part.value(0), theme = part.value(1);
        if (what == QLatin1String("masquer")) {
            workspace.setLayerVisible(theme, false);
        } else if (what == QLatin1String("couleur")) {
            MapStyles::PolygonStyle style;
            style.fill = QColor(part.value(2));
            MapStyles::apply(workspace.vectorLayer(theme), style);
        } else if (what == QLatin1String("retirer")) {
            workspace.removeLayer(theme);
        } else if (what == QLatin1String("ajouter")) {
            workspace.addTheme(QFileInfo(project).absolutePath(), theme, &error);
        }
    }
    out << "lu" << Qt::endl;
    std::string line;
    std::getline(std::cin, line);
    if (workspace.saveProject(project, &error) == MapWorkspace::SaveOutcome::Failed) {
        out << "refus " << oneLine(error) << Qt::endl;
        return 1;
    }
    out << "fin" << Qt::endl;
    return 0;
}
