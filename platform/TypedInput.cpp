/*
 * Reads what a user types into a Decimal or a QDate, or into nothing with a French reason written
 * through the optional problem pointer. number() checks the text's shape with one regular
 * expression, drops group blanks and trailing fraction zeros, and builds a plain text with a point
 * for Decimal::parse. nonNegativeNumber() and figure() add their own refusals on top of number().
 * date() and hasDateForm() share the same two date patterns, so a text with a date's shape is
 * always read by date().
 */
#include "platform/TypedInput.h"

#include <QRegularExpression>

namespace TypedInput {

namespace {

// The blanks allowed between groups of three digits: a space, a no-break space and a narrow
// no-break space, the same three as the separator class in number's pattern.
bool isBlank(QChar c) { return c == ' ' || c == QChar(0x00A0) || c == QChar(0x202F); }

// problem may be null when the caller only wants the value; the reason is then dropped.
void say(QString* problem, const QString& text)
{
    if (problem) *problem = text;
}

} // namespace

std::optional<Decimal> number(const QString& text, QString* problem, int decimals)
{
    const QString typed = text.trimmed();
    // sign, whole part with blanks only between groups of three, one decimal mark
    static const QRegularExpression form(
        QStringLiteral("^([-+]?)(\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})+|\\d*)(?:[.,](\\d*))?$"));
    // Capture 1 is the sign, 2 the whole part, 3 the digits after the mark; the whole part may be
    // empty, so ",5" matches with only a fraction.
    const QRegularExpressionMatch m = form.match(typed);
    // A sign or a mark alone ("-", "+,") matches with both parts empty and is refused here, like a
    // text with letters or badly placed blanks.
    if (typed.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        // A field of whole numbers says so, rather than asking for decimals it would refuse.
        say(problem, decimals == 0 ? QStringLiteral("« %1 » n'est pas un nombre entier : tapez des chiffres seulement (12).")
                                         .arg(typed)
                                   : QStringLiteral("« %1 » n'est pas un nombre : tapez les chiffres avec une virgule ou un "
                                                    "point pour les décimales (12,5 ou 12.5).").arg(typed));
        return std::nullopt;
    }
    // "1 250,50" gives whole "1250", then fraction "50" chopped to "5", then the plain text
    // "1250.5".
    QString whole;
    for (QChar c : m.captured(2))
        if (!isBlank(c)) whole += c;
    QString fraction = m.captured(3);
    while (fraction.endsWith('0')) fraction.chop(1);  // "12,50" holds two decimals as "12,5" holds one
    // Trailing zeros are gone already, so "12,0" or "12," is accepted as a whole number.
    if (decimals == 0 && !fraction.isEmpty()) {
        say(problem, QStringLiteral("« %1 » n'est pas un nombre entier : ce champ n'accepte que des nombres "
                                    "entiers.").arg(typed));
        return std::nullopt;
    }
    // A negative decimals, the default -1, sets no limit.
    if (decimals > 0 && fraction.size() > decimals) {
        say(problem, QStringLiteral("« %1 » a trop de décimales : ce champ en accepte au plus %2.").arg(typed).arg(decimals));
        return std::nullopt;
    }
    // The point is always used here, whatever mark was typed: "-3,25" becomes "-3.25".
    const QString plain = m.captured(1) + whole + (fraction.isEmpty() ? QString() : '.' + fraction);
    const std::optional<Decimal> value = Decimal::parse(plain);
    if (!value) say(problem, QStringLiteral("« %1 » n'est pas un nombre que le programme peut garder.").arg(typed));
    return value;
}

std::optional<Decimal> nonNegativeNumber(const QString& text, QString* problem, int decimals)
{
    const std::optional<Decimal> value = number(text, problem, decimals);
    // A failure from number() passes on with number's reason; only a value below Decimal() gets
    // the negative reason.
    if (!value || !(*value < Decimal())) return value;
    say(problem, QStringLiteral("« %1 » est négatif : ce champ n'accepte pas de nombre négatif.").arg(text.trimmed()));
    return std::nullopt;
}

std::optional<Decimal> figure(const QString& text, const Figure& rule, QString* problem)
{
    // A Whole rule takes no decimals whatever its decimals field says.
    const int decimals = rule.kind == Figure::Kind::Whole ? 0 : rule.decimals;
    // A percent is read as non-negative even when the rule sets negative.
    const std::optional<Decimal> value =
        rule.negative && rule.kind != Figure::Kind::Percent ? number(text, problem, decimals)
                                                            : nonNegativeNumber(text, problem, decimals);
    if (!value) return value;
    if (rule.kind == Figure::Kind::Percent && Decimal::fromInt(100) < *value) {
        say(problem, QStringLiteral("« %1 » dépasse 100 : un pourcentage va de 0 à 100.").arg(text.trimmed()));
        return std::nullopt;
    }
    // The width is counted on the value's own text, sign removed, before the point: "1234567890"
    // has 10 digits and is refused by the default width of 9.
    QString plain = value->toString();
    if (plain.startsWith('-')) plain.remove(0, 1);
    const QString whole = plain.section('.', 0, 0);
    const int widest = rule.digits > 0 ? rule.digits : WidestFigure;
    if (whole.size() > widest) {
        say(problem, QStringLiteral("« %1 » a trop de chiffres : ce champ en garde au plus %2 avant les décimales.")
                         .arg(text.trimmed())
                         .arg(widest));
        return std::nullopt;
    }
    // Leading zeros are not significant: a text "0.00012" becomes "000012", then "12", two digits.
    QString significant = plain;
    significant.remove('.');
    while (significant.startsWith('0')) significant.remove(0, 1);
    if (significant.size() > ExactDigits) {
        say(problem, QStringLiteral("« %1 » a trop de chiffres : ce champ en garde au plus %2 en tout.")
                         .arg(text.trimmed())
                         .arg(ExactDigits));
        return std::nullopt;
    }
    return value;
}

namespace {
// Function-local statics, built once and shared by hasDateForm() and date(), so both accept
// exactly the same shapes.
const QRegularExpression& yearFirst()
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    return form;
}
const QRegularExpression& dayFirst()
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    return form;
}
} // namespace

// Only the shape is checked: "31/02/0026" has a date's form though date() refuses it.
bool hasDateForm(const QString& text)
{
    const QString typed = text.trimmed();
    return yearFirst().match(typed).hasMatch() || dayFirst().match(typed).hasMatch();
}

std::optional<QDate> date(const QString& text, QString* problem)
{
    const QString typed = text.trimmed();
    int y = 0, mo = 0, d = 0;
    if (const auto m = yearFirst().match(typed); m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else if (const auto m2 = dayFirst().match(typed); m2.hasMatch()) {
        d = m2.captured(1).toInt();
        mo = m2.captured(2).toInt();
        y = m2.captured(3).toInt();
    } else {
        say(problem, QStringLiteral("« %1 » n'est pas une date : tapez-la en entier, aaaa-mm-jj ou jj/mm/aaaa "
                                    "(2026-12-13 ou 13/12/2026).").arg(typed));
        return std::nullopt;
    }
    // The year is checked before the calendar, so "31/02/0026" reports the year; the year is shown
    // padded to four digits.
    if (!isPlausibleYear(y)) {
        say(problem, QStringLiteral("« %1 » : l'année %2 n'est pas plausible, tapez une année de %3 à %4.")
                         .arg(typed, QString::number(y).rightJustified(4, '0'))
                         .arg(FirstYear)
                         .arg(LastYear));
        return std::nullopt;
    }
    // A month or day the calendar lacks gives an invalid QDate: "31/02/2026" or "13/13/2026".
    const QDate date(y, mo, d);
    if (!date.isValid()) {
        say(problem, QStringLiteral("« %1 » n'est pas une date du calendrier.").arg(typed));
        return std::nullopt;
    }
    return date;
}

QString text(const QString& typed)
{
    // Only a text that is wholly one comma number changes; "1,5 kg", "1,2,3" and "1 250,5" are
    // returned untouched and untrimmed.
    static const QRegularExpression commaNumber(QStringLiteral("^\\s*[-+]?\\d+,\\d+\\s*$"));
    if (!commaNumber.match(typed).hasMatch()) return typed;
    QString t = typed.trimmed();
    return t.replace(',', '.');
}

// An empty key or one of several characters answers false, like a letter.
bool keyMayBeFigure(const QString& key)
{
    return key.size() == 1 && !key.at(0).isLetter();
}

} // namespace TypedInput
