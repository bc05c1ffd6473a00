/*
 * Reads and writes the plan print window's two text files. readLines turns either file into lines:
 * it tries UTF-8, falls back to Windows-1252, drops a byte-order mark and the empty item after a
 * final newline. readCaptions fills each model's tab and page captions in file order; readChecks
 * and writeChecks handle the eleven O/N page checks, with writeChecks saving through SharedFile
 * against the stamp taken on reading.
 */
#include "documents/PlanPageForms.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>

#include "platform/ErrorText.h"
#include "platform/Paths.h"

namespace PlanPageForms {

namespace {

bool readLines(const QString& path, QStringList* lines, bool* exists, QString* error,
               SharedFile::Stamp* stamp = nullptr)
{
    // Cleared first, so a missing file leaves no stale stamp behind.
    if (stamp) *stamp = {};
    const QString found = Paths::findExisting(path);
    *exists = !found.isEmpty();
    // A missing file is not an error: true, with exists false and lines untouched.
    if (!*exists) return true;
    QByteArray bytes;
    if (!SharedFile::read(found, &bytes, stamp, error)) return false;
    // Written by hand on Windows in its western code page; a UTF-8 file reads as such.
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // A single invalid UTF-8 sequence switches the whole file to Windows-1252.
    if (state.invalidChars > 0) text = QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    *lines = text.split(QLatin1Char('\n'));
    // Without this, "O\nN\n" would split into three items, the last one empty; it keeps two.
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
    // Every model gets the same eleven page captions; the tab names count from 1.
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
    // Past the end, the lambda still advances and answers an empty string, so every later caption
    // becomes empty. The file is read as 6 × (1 + 11) = 72 lines: a tab caption, then its eleven
    // pages.
    auto line = [&] { return next < lines.size() ? lines.at(next++) : (++next, QString()); };
    for (int m = 0; m < Models; ++m) {
        // Assigns by index, so captions must already hold Models tabs and Models page lists of
        // Pages entries each, as defaults() gives.
        captions->tabs[m] = line();
        for (int p = 0; p < Pages; ++p) captions->pages[m][p] = line();
    }
    return true;
}

bool readChecks(const QString& path, QVector<bool>* checks, QString* error, SharedFile::Stamp* stamp)
{
    *checks = QVector<bool>(Pages, false);
    QStringList lines;
    bool exists = false;
    if (!readLines(path, &lines, &exists, error, stamp)) return false;
    // Any line other than exactly "O", such as "o" or "O ", leaves its page unchecked; lines past
    // the eleventh are ignored.
    for (int p = 0; p < Pages && p < lines.size(); ++p) (*checks)[p] = lines.at(p) == QLatin1String("O");
    return true;
}

bool writeChecks(const QString& path, const QVector<bool>& checks, SharedFile::Stamp* read, QString* error)
{
    QByteArray text;
    // Lines end in CRLF; a page beyond checks.size() is written as "N".
    for (int p = 0; p < Pages; ++p) text += (p < checks.size() && checks.at(p)) ? "O\r\n" : "N\r\n";
    const QString target = Paths::resolve(path);
    // Without a read stamp, the file's current stamp is taken, so the save checks only for changes
    // from this moment on.
    SharedFile::Stamp now = read ? *read : SharedFile::stamp(target);
    if (SharedFile::save(target, text, &now, error) != SharedFile::Outcome::Saved) return false;
    // Keeping the new stamp lets a second save from the same window pass the check.
    if (read) *read = now;
    return true;
}

} // namespace PlanPageForms
