// Several workstations started as processes of their own on one database, let go at one moment,
// and what each did gathered: the runs the workstation tests share.
#pragma once

#include <QStringList>
#include <QVector>
#include <functional>

namespace WorkstationRuns {

// Records each workstation creates: enough for the two to meet many times, few enough to stay quick.
constexpr int kEach = 100;

struct Outcome {
    QStringList created;   // keys saved
    QStringList refused;   // saves or creations refused, with the reason
    QStringList messages;  // messages shown
    int retries = 0;       // transactions run again after a contention refusal
    int writers = 0;       // workstations that saved at least one record
    QStringList reads;     // "lu N" of the workstations that opened at the signal
};
// Starts the workstations, lets them go at one moment, and gathers what each did.
Outcome runWorkstations(int stations, const QStringList& arguments,
                        const std::function<QStringList(int)>& own = [](int) { return QStringList(); });

// Workstations started once that open the database together tour after tour (--tours): each tour
// they say "pret", before() runs, they open at one moment, work, say "fin", and all keep the
// database open until every one has said it; then they close it (their locks let go).
QVector<Outcome> runTours(int stations, int tours, const QStringList& arguments, const std::function<void(int)>& before,
                          const std::function<QStringList(int)>& own = [](int) { return QStringList(); });

// The serials of the numbers saved: every one of first..first+total-1, none twice.
void expectSerials(const QStringList& numbers, const QString& prefix, int first, int digits, int total = 2 * kEach);

} // namespace WorkstationRuns
