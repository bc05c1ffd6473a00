#pragma once
// Another workstation's program saving a shared file of the data root (kaldo_test_fichier, its
// arguments as that program takes them): once started it reads the file and says so; save() then
// lets it save and answers its last line: "fin", or "refus <the messages its user read>". Another
// such program (kaldo_test_projet) may be named; the questions it prints ("question <text>") while
// saving are kept in asked.
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

class OtherWorkstation {
public:
    explicit OtherWorkstation(const QStringList& arguments, const QString& program = QStringLiteral(KALDO_TEST_FICHIER))
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
    }
    ~OtherWorkstation()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }
    // Whether it has read the file.
    bool hasRead() { return nextLine() == QLatin1String("lu"); }
    // Lets it go on, and answers the next line it prints (a question it asks, say).
    QString goOn(const QByteArray& line = {})
    {
        process_.write(line + "\n");
        return nextLine();
    }
    QString save()
    {
        process_.write("\n");
        QString last = nextLine();
        for (; last.startsWith(QLatin1String("question ")); last = nextLine()) asked << last.mid(9);
        process_.waitForFinished(30000);
        return last;
    }
    QStringList asked;

private:
    QString nextLine()
    {
        QDeadlineTimer deadline(60000);
        while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(200);
        return process_.canReadLine() ? QString::fromUtf8(process_.readLine()).trimmed() : QString();
    }
    QProcess process_;
};
