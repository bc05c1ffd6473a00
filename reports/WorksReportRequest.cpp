/*
 * Turns the works report dialog's choices into a CatalogueRequest. Each list choice becomes a
 * string of quoted items, each ending in a comma, with each text cut to its width and inner quotes
 * doubled. The report kind maps to an engine code. Mrequete is built as condition text from the
 * works codes, tenures, envelopes, sectors, programmes, states and executants. build calls askYear
 * only when it has to choose an archived year.
 */
#include "reports/WorksReportRequest.h"

namespace WorksReportRequest {

namespace {

// Closes an item list with one empty quoted item. For example, the states PF and PE give Etat in
// ("PF","PE","") .
const QString Closing = QStringLiteral("\"\") ");

QString items(const QStringList& texts, int width)
{
    QString out;
    for (const QString& t : texts) out += item(t, width);
    return out;
}

QString quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

} // namespace

// Kinds 3 and 10, and any kind not listed, have no engine code and give an empty string.
QString engineCode(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("PRG");
    case 1: return QStringLiteral("RT1");
    case 2: return QStringLiteral("RT2");
    case 4: return QStringLiteral("RT4");
    case 5: return QStringLiteral("RT5");
    case 6: return QStringLiteral("RT6");
    case 7: return QStringLiteral("RP1");
    case 8: return QStringLiteral("RP2");
    case 9: return QStringLiteral("RT7");
    case 11: return QStringLiteral("RT8");
    case 12: return QStringLiteral("RT9");
    default: return {};
    }
}

// The executants choice applies only to kinds 1 and 4, and never when a chosen state starts with
// PS.
bool showsExecutants(int kind, const QStringList& chosenStates)
{
    if (kind != 1 && kind != 4) return false;
    for (const QString& s : chosenStates)
        if (s.startsWith(QLatin1String("PS"))) return false;
    return true;
}

// For example, item("ABCD", 3) gives "ABC", with its trailing comma.
QString item(const QString& text, int width)
{
    return quoted(text.left(width)) + QLatin1Char(',');
}

// The activity code is cut or padded to 4 characters and the works code to 6, inside one quoted
// item. For example, ("12", "A") gives "12  A     ",.
QString titleItem(const QString& codeAct, const QString& codeTrav)
{
    return QLatin1Char('"') + codeAct.left(4).leftJustified(4, QLatin1Char(' '))
           + (codeTrav + QStringLiteral("      ")).left(6) + QStringLiteral("\",");
}

QString missingChoice(const WorksReportChoices& c)
{
    if (c.kind == 12 && items(c.programmes, 6).isEmpty())
        return QStringLiteral("Le suivi comparatif compare les travaux d'une programmation avec ce qui en a été "
                              "fait : choisissez au moins une programmation dans la liste « Programmation ».");
    return {};
}

CatalogueRequest build(const WorksReportChoices& c, const std::function<QString()>& askYear)
{
    CatalogueRequest r;
    r.Choix_rap = engineCode(c.kind);
    // Only the first five chosen states are kept, each cut to two characters.
    r.Metat = items(c.states.mid(0, 5), 2);
    r.Menv_b = items(c.envelopes, 10);
    r.Mprog = items(c.programmes, 6);
    const QString tenures = items(c.tenures, 3);
    const QString executants = items(c.executants, 20);
    const QString sectors = items(c.sectors, 2);
    for (const auto& w : c.works) {
        r.Mtravaux += item(w.codeInt.trimmed().leftJustified(3, QLatin1Char(' ')), 3);
        r.Mtitre += titleItem(w.codeAct, w.codeTrav);
    }

    const QString pg = QStringLiteral("\"PG\",");
    // Some kinds replace the chosen states: 6 always uses EX, 9 uses PG, 12 uses none, and 0 falls
    // back to PG when nothing was chosen.
    if (c.kind == 6) r.Metat = QStringLiteral("\"EX\",");
    else if (c.kind == 9) r.Metat = pg;
    else if (c.kind == 12) r.Metat.clear();
    else if (c.kind == 0 && r.Metat.isEmpty()) r.Metat = pg;

    // Kind 7 gets order 1 and a condition of sectors and tenures only; the condition starts with a
    // lone space when neither was chosen.
    if (c.kind == 7) {
        r.Mordre = QStringLiteral("1");
        r.Mrequete = QStringLiteral(" ");
        if (!sectors.isEmpty()) r.Mrequete += " AND Secteur in (" + sectors + Closing;
        if (!tenures.isEmpty()) r.Mrequete += " AND Tenure in (" + tenures + "\"\")";
    } else {
        QString& q = r.Mrequete;
        q = " T.Code_int in (" + r.Mtravaux + Closing;
        if (!tenures.isEmpty()) q += " AND Tenure in (" + tenures + Closing;
        if (!r.Menv_b.isEmpty()) q += " AND T.Env_budget in (" + r.Menv_b + Closing;
        if (!sectors.isEmpty()) q += " AND Secteur in (" + sectors + Closing;
        // Kept as the dialog has always built it: each reason adds the programme clause again.
        const QString programmes = " AND Program in (" + r.Mprog + Closing;
        // The programme clause can be appended more than once, for example for kind 0 with PG and
        // a chosen programme.
        if (!r.Mprog.isEmpty() && r.Metat.contains(QLatin1String("PG"))) q += programmes;
        if (c.kind == 12) q += programmes;
        if (c.kind == 0) q += programmes;
        // The state clause is chosen in this order: 99 excludes only "--", PS lists the states, XX
        // takes one year, and any other states are listed.
        if (r.Metat.contains(QLatin1String("99"))) {
            q += QStringLiteral(" AND Etat <> \"--\" ");
        } else if (r.Metat.contains(QLatin1String("PS"))) {
            q += " AND Etat in (" + r.Metat + Closing;
            if (!r.Mprog.isEmpty()) q += programmes;
        } else if (r.Metat.contains(QLatin1String("XX"))) {
            // The year is 99 unless askYear exists and returns a non-empty answer.
            QString year = QStringLiteral("99");
            if (askYear) {
                const QString answer = askYear();
                if (!answer.isEmpty()) year = answer;
            }
            q += " AND Etat =" + quoted(year) + QLatin1Char(' ');
        } else if (!r.Metat.isEmpty()) {
            q += " AND Etat in (" + r.Metat + Closing;
        }
        // Executants are filtered only when no prescribed state was chosen.
        if (!r.Metat.contains(QLatin1String("PS")) && !executants.isEmpty())
            q += " AND R.Executant in (" + executants + Closing;
        r.Mordre = QString::number(c.order);
    }
    r.Ok_archive = c.archive;
    r.Autre_rtm = c.otherTemplate;
    return r;
}

} // namespace WorksReportRequest
