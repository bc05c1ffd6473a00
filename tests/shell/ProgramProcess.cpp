/*
 * Builds and drives one run of the program for the shell tests. The constructor makes a
 * demonstration data root with the kaldo_demo tool and writes the path file into a temporary
 * working folder. start launches the program there with its own temporary home and an offscreen
 * display. log, waitForLog and waitForEnd drain its standard error into one growing text, and the
 * destructor kills a program still running. readmeServerSettings, apart from the class, pulls the
 * server settings block and set-up commands out of the README.
 */
#include "ProgramProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

#include "TestSupport.h"

ProgramProcess::ProgramProcess(int owners)
{
    dataRoot_ = work_.filePath(QStringLiteral("DataKaldo"));
    // Made by the project's own tool, as the README makes one (the map layers need the map library).
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(KALDO_TOOLS_DIR "/kaldo_demo"),
               {QStringLiteral("--data-root"), dataRoot_, QStringLiteral("--owners"), QString::number(owners)});
    // Ready needs all three: the tool ended within 120 s, did not crash, and exited with 0.
    ready_ = demo.waitForFinished(120000) && demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0;
    if (!ready_) ADD_FAILURE() << "demonstration data root: " << demo.readAll().toStdString();
    // The working folder as a workstation's: the path file naming the data root, no update check.
    TestSupport::writeFile(work_.filePath(QStringLiteral("KaldoAppPath.ini")),
                           "[PATH KALDO GEOMATIQUE]\n" + dataRoot_.toUtf8() + "\n");
    TestSupport::writeFile(work_.filePath(QStringLiteral("Kaldo_no_live_update.txt")), "");
}

ProgramProcess::~ProgramProcess()
{
    // The wait lets the killed process be reaped before process_ is destroyed.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

void ProgramProcess::writeHomeFile(const QString& tildePath, const QByteArray& text) const
{
    // Drops only the leading "~": "~/.config/Kaldo/Kaldo.conf" becomes home +
    // "/.config/Kaldo/Kaldo.conf".
    TestSupport::writeFile(home_.path() + QString(tildePath).remove(0, 1), text);
}

void ProgramProcess::start()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that settings lookups fall under the temporary HOME; environment_ is applied
    // after, so setEnvironment can put KALDO_SETTINGS back, even with an empty value, which is
    // inserted rather than removed.
    for (const char* name : {"KALDO_SETTINGS", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = environment_.cbegin(); it != environment_.cend(); ++it) env.insert(it.key(), it.value());
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(work_.path());
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // Cleared so each start's log holds only that run's messages.
    log_.clear();
    const QStringList arguments{QStringLiteral(KALDO_PROGRAM), dataRoot_ + QStringLiteral("/Projet/")};
    // With a launcher, its first word is what runs: setpriv … -- then the program's path and the
    // project folder.
    if (launcher_.isEmpty()) process_.start(arguments.first(), arguments.mid(1));
    else process_.start(launcher_.first(), launcher_.mid(1) + arguments);
    if (!process_.waitForStarted(10000)) ADD_FAILURE() << "the program did not start";
}

QString ProgramProcess::log()
{
    // Only unread bytes come back, so log_ grows with each call; the text reaches log_ only when
    // log() is called.
    log_ += QString::fromUtf8(process_.readAllStandardError());
    return log_;
}

bool ProgramProcess::waitForLog(const QString& text, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!log().contains(text)) {
        // One last read when the process has ended or time is up, so text written just before its
        // end is still found.
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return log().contains(text);
        process_.waitForReadyRead(200);
    }
    return true;
}

bool ProgramProcess::waitForEnd(int ms)
{
    // A process already ended returns true without waiting; log() then takes in its last output.
    const bool ended = process_.state() == QProcess::NotRunning || process_.waitForFinished(ms);
    log();
    return ended;
}

void ProgramProcess::signal(int number) const { ::kill(pid_t(process_.processId()), number); }

ReadmeSettings readmeServerSettings(const QString& host, int port, const QString& base, const QString& quoteBase,
                                    const QString& user, const QString& password)
{
    QFile readme(TestSupport::sourceDir() + QStringLiteral("/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpression named(QStringLiteral("in the settings file\\s+\\(`([^`]+)`"));
    const QRegularExpressionMatch match = named.match(text);
    if (!match.hasMatch()) return {};
    ReadmeSettings settings;
    settings.file = match.captured(1);
    const QRegularExpression command(QStringLiteral("^    sudo -u postgres (create\\S+ .*)$"),
                                     QRegularExpression::MultilineOption);
    // Commands are looked for only before the settings sentence; "    sudo -u postgres createdb
    // --owner kaldo kaldo" gives the words createdb, --owner, kaldo, kaldo.
    for (auto it = command.globalMatch(text.left(match.capturedStart())); it.hasNext();)
        settings.serverCommands << it.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QMap<QString, QString> ours{{"Hote", host},        {"Port", QString::number(port)}, {"Base", base},
                                      {"BaseDevis", quoteBase}, {"Utilisateur", user},     {"MotDePasse", password}};
    // The block: the indented lines after the sentence, up to the first line that is not.
    const QStringList lines = text.mid(match.capturedEnd()).split(QLatin1Char('\n'));
    QString section;
    bool inBlock = false;
    for (const QString& line : lines) {
        // Unindented blank lines are skipped before and inside the block; the first unindented
        // non-blank line after it ends the block.
        if (!line.startsWith(QLatin1String("    "))) {
            if (inBlock && !line.trimmed().isEmpty()) break;
            continue;
        }
        inBlock = true;
        const QString entry = line.trimmed();
        if (entry.startsWith(QLatin1Char('['))) {
            section = entry.mid(1, entry.size() - 2);
            settings.text += entry.toUtf8() + "\n";
            continue;
        }
        // The key is what comes before the first '=', and the value is everything after it, so
        // "MotDePasse=a=b" gives "a=b".
        const QString key = entry.section(QLatin1Char('='), 0, 0);
        settings.keys << section + QLatin1Char('/') + key;
        settings.given.insert(key, entry.section(QLatin1Char('='), 1));
        // Keys this test supplies get its values, and every other line is copied as the README
        // writes it.
        settings.text += (ours.contains(key) ? key + QLatin1Char('=') + ours.value(key) : entry).toUtf8() + "\n";
    }
    return settings;
}
