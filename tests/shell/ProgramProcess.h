#pragma once
// The program's own executable, started as a workstation starts it: the map library loaded, no
// screen (offscreen), a home folder of its own (its settings where the README puts them, no
// KALDO_SETTINGS), a working folder holding the path file that names a small demonstration data
// root. The program's messages reach its standard error as well as its message boxes: the test
// reads them there.
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ProgramProcess {
public:
    // Makes the demonstration data root (owners: its size); ready() tells whether it was made.
    explicit ProgramProcess(int owners = 2);
    // Kills the program when it still runs.
    ~ProgramProcess();
    bool ready() const { return ready_; }

    QString home() const { return home_.path(); }
    QString dataRoot() const { return dataRoot_; }
    // Writes a file under the home folder (~/… given as a path starting with "~/").
    void writeHomeFile(const QString& tildePath, const QByteArray& text) const;

    // Set in the program's environment at the next start (KALDO_SETTINGS, for one).
    void setEnvironment(const QString& name, const QString& value) { environment_.insert(name, value); }
    // Started through this command (its arguments, then the program's): setpriv, for one.
    void setLauncher(const QStringList& command) { launcher_ = command; }
    void start();
    // Waits until the program's standard error holds text; false when it ends or time runs out first.
    bool waitForLog(const QString& text, int ms = 60000);
    // Waits until the program ends; false when it still runs after ms.
    bool waitForEnd(int ms = 30000);
    // What it has written on its standard error so far.
    QString log();
    void signal(int number) const;
    QProcess& process() { return process_; }

private:
    QTemporaryDir home_;
    QTemporaryDir work_;
    QString dataRoot_;
    QProcess process_;
    QString log_;
    QMap<QString, QString> environment_;
    QStringList launcher_;
    bool ready_ = false;
};

// The settings lines of the README's "Several workstations" (the indented block after "in the
// settings file"), with the values of this test's server put in for the placeholders, and the
// file the README names for them ("~/.config/Kaldo/Kaldo.conf"). The keys are the README's own: a
// key it misnames is missed by the program. Empty when the README holds no such block.
struct ReadmeSettings {
    QString file;
    QByteArray text;
    QStringList keys;             // as the README writes them, section included ("BaseDeDonnees/Hote")
    QMap<QString, QString> given; // the README's own values by key ("Base" → "kaldo")
    // The server set-up commands the README gives (createuser, createdb), each as its words
    // after "sudo -u postgres".
    QList<QStringList> serverCommands;
};
ReadmeSettings readmeServerSettings(const QString& host, int port, const QString& base, const QString& quoteBase,
                                    const QString& user, const QString& password);
