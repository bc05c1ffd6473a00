#pragma once
// The management-plan print run, without a screen: the window's choices come in as plain values.
// It writes the plan's rows under a fresh print-job key, has the report window print the chosen
// pages of the chosen model (one call per page), deletes the key's rows on every way out, and,
// when a PDF file was asked for, gathers the pages of the calls into it.
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include "documents/ReportCaller.h"

class QObject;

class PlanPrintRun {
public:
    static constexpr int PageCount = 11;   // pages 0 to 10 of a model
    static constexpr int AllPages = 11;    // the radio item "Toutes les pages"
    static constexpr int RegistrationPage = 1999;

    struct Choice {
        int model = 0;                    // tab index 0 to 5
        int page = -1;                    // radio item: 0 to 10, AllPages, or -1 for none
        QVector<bool> checked = QVector<bool>(PageCount, false); // pages checked in the list
        bool registration = false;        // "Page d'enregistrement au statut de producteur"
        QString pdfTarget;                // empty: no PDF file
    };
    struct PageCall {
        QString mode;
        int code = 0;
        bool operator==(const PageCall& o) const { return mode == o.mode && code == o.code; }
    };

    // The report calls a choice makes, in order; none when no page is chosen.
    static QVector<PageCall> pageCalls(const Choice& choice);
    // The part file of page call n beside target: <folder>/<name>_<n>.pdf; "" for an empty target.
    static QString PdfPartFileName(int n, const QString& target);
    // A fresh print-job key: a GUID without braces.
    static QString ReturnGuid();

    PlanPrintRun(const QSqlDatabase& db, const QString& sessionKey, ReportCaller& caller, QObject* sender = nullptr);

    // The whole run under jobKey. Tells the user (Messages) what went wrong or where the PDF went;
    // an exception of the report caller is passed on once the rows are deleted.
    void run(const Choice& choice, const QString& jobKey);

private:
    QSqlDatabase db_;
    QString session_;
    ReportCaller& caller_;
    QObject* sender_;
};
