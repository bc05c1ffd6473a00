#include "WorkstationRuns.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <functional>
#include <iostream>
#include <memory>

#include "TestSupport.h"
#include "platform/DbConnection.h"
#include "platform/NetworkShare.h"
#include "platform/ProcessOwner.h"
#include "shell/MainSchema.h"
#include "rules/RulesFixture.h"

namespace WorkstationRuns {

// Starts the workstations, lets them go at one moment, and gathers what each did.
Outcome runWorkstations(int stations, const QStringList& arguments, const std::function<QStringList(int)>& own)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < stations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KALDO_TEST_POSTE), arguments + own(i) + QStringList{"--poste", QString::number(i)});
        processes.push_back(std::move(p));
    }
    // What a workstation says while it opens (messages) comes before it is ready.
    QVector<QString> opening(stations);
    for (int i = 0; i < stations; ++i) {
        QProcess& p = *processes[i];
        EXPECT_TRUE(p.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        QByteArray line;
        while (line != "pret" && clock.elapsed() < 30000) {
            while (!p.canReadLine() && clock.elapsed() < 30000) p.waitForReadyRead(1000);
            if (!p.canReadLine()) break;
            line = p.readLine().trimmed();
            if (line != "pret") opening[i] += QString::fromUtf8(line) + '\n';
        }
        EXPECT_EQ(line, "pret");
    }
    // Written at once: QProcess holds written bytes until asked to send them.
    for (auto& p : processes) {
        p->write("go\n");
        p->waitForBytesWritten(5000);
    }
    Outcome outcome;
    for (int i = 0; i < stations; ++i) {
        auto& p = processes[i];
        p->closeWriteChannel();
        EXPECT_TRUE(p->waitForFinished(120000)) << "a workstation did not finish in time";
        if (p->state() != QProcess::NotRunning) p->kill(), p->waitForFinished(5000);
        EXPECT_EQ(p->exitCode(), 0);
        bool finished = false;
        bool wrote = false;
        for (const QString& line : (opening[i] + QString::fromUtf8(p->readAllStandardOutput())).split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("cree ")) outcome.created << line.mid(5), wrote = true;
            else if (line.startsWith("lu ")) outcome.reads << line.mid(3);
            else if (line.startsWith("refus")) outcome.refused << line;
            else if (line.startsWith("message ")) outcome.messages << line.mid(8);
            else if (line.startsWith("reprises ")) outcome.retries += line.mid(9).toInt();
            else if (line == "fin") finished = true;
            else ADD_FAILURE() << line.toStdString();
        }
        EXPECT_TRUE(finished);
        outcome.writers += wrote;
    }
    return outcome;
}

// Workstations started once that open the database together tour after tour (--tours): each tour
// they say "pret", before() runs, they open at one moment, work, say "fin", and all keep the
// database open until every one has said it; then they close it (their locks let go).
QVector<Outcome> runTours(int stations, int tours, const QStringList& arguments, const std::function<void(int)>& before,
                          const std::function<QStringList(int)>& own)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < stations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KALDO_TEST_POSTE),
                 arguments + own(i) + QStringList{"--tours", QString::number(tours), "--poste", QString::number(i)});
        EXPECT_TRUE(p->waitForStarted(10000));
        processes.push_back(std::move(p));
    }
    // The lines of one workstation up to the one awaited (that one left out).
    auto linesUntil = [](QProcess& p, const QByteArray& awaited) {
        QStringList lines;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            while (!p.canReadLine() && clock.elapsed() < 60000 && p.state() == QProcess::Running) p.waitForReadyRead(500);
            if (!p.canReadLine()) break;
            const QByteArray line = p.readLine().trimmed();
            if (line == awaited) return lines;
            lines << QString::fromUtf8(line);
        }
        ADD_FAILURE() << "a workstation did not say " << awaited.constData() << ": " << lines.join('\n').toStdString();
        return lines;
    };
    auto tell = [&] {
        for (auto& p : processes) p->write("go\n");
        for (auto& p : processes) p->waitForBytesWritten(5000);
    };
    QVector<Outcome> outcomes;
    for (int t = 0; t < tours; ++t) {
        Outcome outcome;
        for (auto& p : processes) linesUntil(*p, "pret");
        before(t);
        tell();
        for (auto& p : processes) {
            bool wrote = false;
            for (const QString& line : linesUntil(*p, "fin")) {
                if (line.startsWith("cree ")) outcome.created << line.mid(5), wrote = true;
                else if (line.startsWith("lu ")) outcome.reads << line.mid(3);
                else if (line.startsWith("refus")) outcome.refused << line;
                else if (line.startsWith("message ")) outcome.messages << line.mid(8);
                else if (line.startsWith("reprises ")) outcome.retries += line.mid(9).toInt();
                else ADD_FAILURE() << line.toStdString();
            }
            outcome.writers += wrote;
        }
        tell();  // every one has had its try: they close
        outcomes << outcome;
    }
    for (auto& p : processes) {
        p->closeWriteChannel();
        EXPECT_TRUE(p->waitForFinished(30000));
        if (p->state() != QProcess::NotRunning) p->kill(), p->waitForFinished(5000);
        EXPECT_EQ(p->exitCode(), 0);
    }
    return outcomes;
}

// The serials of the numbers saved: every one of first..first+total-1, none twice.
void expectSerials(const QStringList& numbers, const QString& prefix, int first, int digits, int total)
{
    QSet<int> serials;
    for (const QString& n : numbers) {
        EXPECT_TRUE(n.startsWith(prefix)) << n;
        serials.insert(n.right(digits).toInt());
    }
    QSet<int> expected;
    for (int i = 0; i < total; ++i) expected.insert(first + i);
    EXPECT_EQ(serials, expected);
}

} // namespace WorkstationRuns
