/*
 * Builds the field-visit prints from this session's paf_visi rows. print chooses one of three
 * templates under RTM by kind, letters pairs each ticked visit type with its place in the whole
 * list, and letter selects one type's rows for its numbered letter template. Each selects the rows
 * through FieldVisitForms::rowsStatement, bound to the session key, and answers null after a
 * message when no row is found. Only the visit form gets the LotPhoto extra value, which looks up
 * owner and lot in the same shared table the template prints.
 */
#include "documents/FieldVisitPrints.h"

#include "documents/FieldVisitForms.h"
#include "documents/OwnTemplatePrint.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "reports/LetterValues.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPictures.h"

namespace FieldVisitPrints {
namespace {

// The template placeholder for the lot photo, matched without regard to letter case.
const QString PhotoHolder = QStringLiteral("Vue_presc");

// The lot photo of each printed row, when the picture folder has one (any letter case).
class LotPhoto : public ReportExtraValues {
public:
    LotPhoto(QString imagesRoot, std::shared_ptr<const ReportTable> rows)
        : imagesRoot_(std::move(imagesRoot)), rows_(std::move(rows))
    {
    }
    // Sets *found for the placeholder alone, so every other name falls through to the columns. An
    // empty images root or a missing file gives a null value and an empty picture. Example: NO_ACT
    // "123 " and NO_PROP "45" are trimmed to "12345.jpg" under JPG_PAF.
    QVariant value(int row, const QString& name, bool* found) const override
    {
        *found = name.compare(PhotoHolder, Qt::CaseInsensitive) == 0;
        if (!*found || imagesRoot_.isEmpty()) return {};
        const QString file = Paths::safeFileName(rows_->value(row, QStringLiteral("NO_ACT")).toString().trimmed() +
                                                 rows_->value(row, QStringLiteral("NO_PROP")).toString().trimmed() +
                                                 QStringLiteral(".jpg"));
        const QString path = Paths::findExisting(Paths::join({imagesRoot_, QStringLiteral("JPG_PAF"), file}));
        return path.isEmpty() ? QVariant() : QVariant(ReportPictures::readImage(path));
    }
    QStringList names() const override { return {PhotoHolder}; }

private:
    QString imagesRoot_;
    std::shared_ptr<const ReportTable> rows_;
};

} // namespace

std::unique_ptr<OwnTemplatePrint> print(const Settings& settings, Kind kind)
{
    // Form and DetailedList map to visit_1 and visit_2; any other kind falls to visit_3.
    const QString name = kind == Kind::Form           ? QStringLiteral("visit_1")
                         : kind == Kind::DetailedList ? QStringLiteral("visit_2")
                                                      : QStringLiteral("visit_3");
    // rowsStatement(false) takes every row of the session, so the three kinds print the same rows
    // through different templates.
    auto rows = ReportTable::select(settings.db, FieldVisitForms::rowsStatement(false), {{"k", settings.sessionKey}});
    // Without a visit the print would be a page of letterhead alone.
    if (rows->rowCount() == 0) {
        // SummaryList prints the visits-done rows of a period, the other kinds the search result,
        // so the message names the matching cause.
        Messages::show(kind == Kind::SummaryList
                           ? QStringLiteral("Aucune visite dans la période choisie : il n'y a rien à imprimer.")
                           : QStringLiteral("Aucune visite ne répond à la recherche : il n'y a rien à imprimer."));
        return nullptr;
    }
    std::shared_ptr<const ReportExtraValues> photo;
    // photo stays null for the lists, so their templates see only columns.
    if (kind == Kind::Form) photo = std::make_shared<LotPhoto>(settings.imagesRoot, rows);
    return std::make_unique<OwnTemplatePrint>(
        Paths::join({settings.dataRoot, QStringLiteral("RTM"), name + QStringLiteral(".rtm")}),
        name + QStringLiteral(".rtm"), rows, photo);
}

QVector<Letter> letters(const QStringList& visitTypes, const QStringList& ticked)
{
    QVector<Letter> out;
    // position counts in the full list, not among the ticked types: with types A, B, C and only C
    // ticked, the result is {3, C}, which prints L_visit3.rtm.
    for (int i = 0; i < visitTypes.size(); ++i)
        if (ticked.contains(visitTypes[i])) out.append({i + 1, visitTypes[i]});
    return out;
}

std::unique_ptr<OwnTemplatePrint> letter(const Settings& settings, const Letter& letter)
{
    // The rows of one type, chosen by value: a type with an apostrophe prints like any other.
    auto rows = ReportTable::select(settings.db, FieldVisitForms::rowsStatement(true),
                                    {{"k", settings.sessionKey}, {"type", letter.visitType}});
    // A letter without an addressee would be a page of letterhead alone.
    if (rows->rowCount() == 0) {
        Messages::show(QStringLiteral("Aucune visite « %1 » dans la période choisie : il n'y a pas de lettre à "
                                      "imprimer.")
                           .arg(letter.visitType));
        return nullptr;
    }
    // Letter templates sit in the data root itself, not under RTM.
    const QString name = QStringLiteral("L_visit%1.rtm").arg(letter.position);
    // The letter values are read for today's date each time a letter is built.
    return std::make_unique<OwnTemplatePrint>(Paths::join(settings.dataRoot, name), name, rows,
                                              LetterValues::read(settings.db, QDate::currentDate()));
}

} // namespace FieldVisitPrints
