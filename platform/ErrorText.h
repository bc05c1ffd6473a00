#pragma once
#include <QString>

class QFileDevice;

// Inside a catch block: the text of the exception being handled (a DatasetError's own French
// text, another exception's message), for a message that says why work stopped.
QString currentErrorText();

// The system's reason for a failed file operation (an errno value), in French: the system's
// own texts are in English on most workstations.
QString systemErrorText(int errnoValue);

// The same for a reason the system gave as text (QTemporaryDir, QLockFile): its French text, or
// the text itself when it names no reason known here.
QString systemErrorText(const QString& systemText);

// Why a file (QFile, QSaveFile, QTemporaryFile) could not be opened, written or closed, in French.
QString fileErrorText(const QFileDevice& file);

// Why the database server refused a statement, in French, by its SQLSTATE code (the server's own
// text is in English): the reasons a user meets, others named by their code.
QString serverErrorText(const QString& sqlstate);

// The same for SQLite, by its result code (extended codes are taken by their primary code).
QString sqliteErrorText(int code);
