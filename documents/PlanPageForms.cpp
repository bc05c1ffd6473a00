#include "documents/PlanPageForms.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

#include "platform/ErrorText.h"
#include "platform/Paths.h"

namespace PlanPageForms {

namespace {

bool readLines(const QString& path, QStringList* lines, bool* exists, QString* error)
{
    const QString found = Paths::findExisting(path);
    *exists = !found.isEmpty();
    if (!*exists) return true;
    QFile file(found);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Le fichier %1 ne peut pas être lu : %2")
                         .arg(QDir::toNativeSeparators(found), fileErrorText(file));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Written by hand on Windows in its western code page; a UTF-8 file reads as such.
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0) text = QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    *lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) lines->removeLast();
    return true;
}

} // namespace

Captions defaults()
{
    const QStringList pages = {QStringLiteral("Page couverture"),
                               QStringLiteral("Description de la propriété"),
                               QStringLiteral("Photo/Carte forestière"),
                               QStringLiteral("Données forestières"),
                               QStringLiteral("Travaux forestiers"),
                               QStringLiteral("Signatures"),
                               QStringLiteral("Annexe 1"),
                               QStringLiteral("Annexe 2"),
                               QStringLiteral("Annexe 3"),
                               QStringLiteral("Annexe 4"),
                               QStringLiteral("Annexe 5")};
    Captions c;
    for (int m = 1; m <= Models; ++m) {
        c.tabs << QStringLiteral("Modèle %1").arg(m);
        c.pages << pages;
    }
    return c;
}

QString captionsFile(const QString& dataRoot) { return Paths::join(dataRoot, QStringLiteral("paf_form.txt")); }
QString checksFile(const QString& dataRoot) { return Paths::join(dataRoot, QStringLiteral("paf_form_prnt.txt")); }

bool readCaptions(const QString& path, Captions* captions, QString* error)
{
    QStringList lines;
    bool exists = false;
    if (!readLines(path, &lines, &exists, error)) return false;
    if (!exists) return true;
    int next = 0;
    auto line = [&] { return next < lines.size() ? lines.at(next++) : (++next, QString()); };
    for (int m = 0; m < Models; ++m) {
        captions->tabs[m] = line();
        for (int p = 0; p < Pages; ++p) captions->pages[m][p] = line();
    }
    return true;
}

bool readChecks(const QString& path, QVector<bool>* checks, QString* error)
{
    *checks = QVector<bool>(Pages, false);
    QStringList lines;
    bool exists = false;
    if (!readLines(path, &lines, &exists, error)) return false;
    for (int p = 0; p < Pages && p < lines.size(); ++p) (*checks)[p] = lines.at(p) == QLatin1String("O");
    return true;
}

bool writeChecks(const QString& path, const QVector<bool>& checks, QString* error)
{
    QSaveFile file(Paths::resolve(path));
    QByteArray text;
    for (int p = 0; p < Pages; ++p) text += (p < checks.size() && checks.at(p)) ? "O\r\n" : "N\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Le fichier %1 ne peut pas être écrit : %2")
                         .arg(QDir::toNativeSeparators(file.fileName()), fileErrorText(file));
        return false;
    }
    return true;
}

} // namespace PlanPageForms
