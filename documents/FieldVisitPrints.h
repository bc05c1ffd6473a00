#pragma once
// What the field-visit window prints from this session's paf_visi rows: the visit form (with the
// lot photo), the detailed and summary lists, and one letter per ticked visit type.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class OwnTemplatePrint;

namespace FieldVisitPrints {

enum class Kind { Form, DetailedList, SummaryList };

struct Settings {
    QSqlDatabase db;
    QString sessionKey;
    QString dataRoot;    // templates: RTM\visit_<n>.rtm, the letters L_visit<k>.rtm in the root itself
    QString imagesRoot;  // lot photos JPG_PAF\<owner number><lot number>.jpg
};

// The template of a print of the search result or of the visits-done list (SummaryList); null
// after telling the user when the session holds no visit: nothing to print.
std::unique_ptr<OwnTemplatePrint> print(const Settings& settings, Kind kind);

struct Letter {
    int position;       // 1 for the first visit type of the list
    QString visitType;  // TYPE_RAP of the rows it prints
};
// The letters to print: each ticked type with its position in the whole list.
QVector<Letter> letters(const QStringList& visitTypes, const QStringList& ticked);
// Null after telling the user when no visit of its type is in the session: nothing to print.
std::unique_ptr<OwnTemplatePrint> letter(const Settings& settings, const Letter& letter);

} // namespace FieldVisitPrints
