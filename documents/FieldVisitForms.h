#pragma once
// Field-visit forms: the parcels where archived works of the chosen groups and closing years were
// done, with their plants and earlier visits, and the visits made in a period. Both write this
// session's rows of the work table paf_visi (one row per parcel, or one per visit) that the visit
// forms, lists and letters print. Runs without a screen; the window only gathers the choices.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class FieldVisitForms {
public:
    // Works slots, plant slots and visit slots of one parcel row.
    static constexpr int WorkSlots = 10;
    static constexpr int PlantSlots = 10;
    static constexpr int VisitSlots = 5;

    struct SearchChoice {
        QStringList groups;   // works-catalogue GROUPE codes ("PL")
        QStringList years;    // two-digit closing years as Banque_h keeps them in ETAT ("22")
        QStringList tenures;  // tenure codes; empty: every tenure
    };
    struct VisitsChoice {
        QDate first;
        QDate last;
        QStringList tenures;  // empty: every tenure
        bool worksToDo = true;
    };

    FieldVisitForms(const QSqlDatabase& db, const QString& sessionKey);

    // The closing years offered, from the current year down to 1975 ("2026", …, "1975").
    static QStringList yearItems(int currentYear);
    // Codes of the ticked list items: groups by their first two characters, years by characters
    // 3 and 4, tenures by their first three.
    static QStringList groupCodes(const QStringList& items);
    static QStringList yearCodes(const QStringList& items);
    static QStringList tenureCodes(const QStringList& items);

    // Replaces this session's rows by one row per owner, lot and parcel; answers the row count.
    // With no group or no year nothing is found. Throws DatasetError (nothing written then).
    int search(const SearchChoice& choice) const;
    // Replaces this session's rows by one row per visit of the period; answers the row count.
    int visitsDone(const VisitsChoice& choice) const;
    // Removes this session's rows (they carry the owners' social insurance numbers).
    void clear() const;
    static void clearSession(const QSqlDatabase& db, const QString& sessionKey);

    // Statement over this session's rows for the prints, in the order they were written; with a
    // visit type, only that type's rows (the letters).
    static QString rowsStatement(bool byVisitType);

private:
    QSqlDatabase db_;
    QString session_;
};
