#pragma once
// Obtains the field-form workbook for an import, the same way for every importer: downloaded from
// the field-forms service through the exchange dialog, or chosen among the user's files and copied
// as temp_kizeo.xlsx in the per-user folder. The question, dialog and chooser are replaceable so
// that imports run without a screen.
#include <QString>
#include <functional>

#include "platform/Questions.h"

namespace FieldWorkbookSource {

inline const QString FileName = QStringLiteral("temp_kizeo.xlsx");
inline const QString Question = Questions::text(Questions::Id::DownloadFieldWorkbook);

// <per-user folder>/temp_kizeo.xlsx
QString workbookPath();

struct Hooks {
    std::function<bool()> ask;               // the question; Yes is true (asked by default)
    std::function<bool()> download;          // the exchange dialog; true when it ended with OK
    std::function<QString(const QString& folder, const QString& filter)> choose; // empty when cancelled
};

// The workbook to import, or an empty text when there is none to import (dialog not confirmed,
// choice cancelled, copy failed: the failure is told). Answering No removes the previous workbook
// before the choice, so cancelling leaves none behind.
QString obtain(const Hooks& hooks);

} // namespace FieldWorkbookSource
