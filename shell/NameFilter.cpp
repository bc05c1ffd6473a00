#include "shell/NameFilter.h"


namespace NameFilter {

namespace {

// The forms a letter stands for: its accented variants, both cases.
QString variants(QChar c)
{
    static const char16_t* const families[] = {
        u"aàâäáãå", u"cç", u"eéèêë", u"iîïíì", u"oôöóòõ", u"uùûüú", u"yÿý", u"nñ", u"æ", u"œ",
    };
    const QChar lower = c.toLower();
    for (const char16_t* family : families) {
        const QString f = QString::fromUtf16(family);
        if (f.contains(lower)) return f + f.toUpper();
    }
    if (c.isLetter() && c.toUpper() != c.toLower()) return QString(lower) + c.toUpper();
    return {};
}

} // namespace

QString globPattern(const QString& text)
{
    QString pattern = QStringLiteral("*");
    for (QChar c : text) {
        const QString forms = variants(c);
        if (!forms.isEmpty())
            pattern += '[' + forms + ']';
        else if (c == '*' || c == '?' || c == '[')
            pattern += '[' + QString(c) + ']';  // GLOB's own characters, taken literally
        else
            pattern += c;
    }
    return pattern + '*';
}

QString regexPattern(const QString& text)
{
    QString pattern;
    for (QChar c : text) {
        const QString forms = variants(c);
        if (!forms.isEmpty())
            pattern += '[' + forms + ']';
        else if (c.isLetterOrNumber() || c == ' ')
            pattern += c;
        else
            pattern += '\\' + QString(c);  // any other character stands for itself once escaped
    }
    // An empty text keeps every name (an empty string would be bound as null).
    return pattern.isEmpty() ? QStringLiteral(".*") : pattern;
}

Condition contains(const QSqlDatabase& db, const QString& column, const QString& text, const QString& param)
{
    const bool postgres = db.driverName() == QLatin1String("QPSQL");
    Condition c;
    c.param = param;
    if (postgres) {
        c.sql = QStringLiteral("%1 ~ :%2").arg(column, param);
        c.value = regexPattern(text);
    } else {
        c.sql = QStringLiteral("%1 GLOB :%2").arg(column, param);
        c.value = globPattern(text);
    }
    return c;
}

} // namespace NameFilter
