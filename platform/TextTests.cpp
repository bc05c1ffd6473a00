/*
 * Small text tests for matching and ordering: piece search, accent-blind search keys, numeric text
 * and the natural ordering of numbered texts.
 */
#include "platform/TextTests.h"

namespace TextTests {

bool isPieceOf(const QString& piece, const QString& whole, Qt::CaseSensitivity cs)
{
    return !piece.isEmpty() && whole.contains(piece, cs);
}

QString searchKey(const QString& text)
{
    QString key;
    key.reserve(text.size());
    // Decomposition splits an accented letter into its base and a non-spacing mark, which is
    // dropped: "é" becomes "e" before case folding.
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) key += c;
    return key.toCaseFolded();
}

bool isNumericText(const QString& text)
{
    for (const QChar c : text)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

int compareNumbered(const QString& left, const QString& right)
{
    const QString a = left.trimmed(), b = right.trimmed();
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Digit runs compare by length once leading zeros are skipped, then digit by digit: "007"
        // against "10" is 1 digit against 2, so less; "02" and "2" tie and the scan goes on.
        if (a[i].isDigit() && b[j].isDigit()) {
            // Two runs of digits: by value, whatever their leading zeros.
            int si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            int ei = si, ej = sj;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            if (ei - si != ej - sj) return (ei - si) - (ej - sj);
            const int c = QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
            if (c != 0) return c;
            i = ei;
            j = ej;
            continue;
        }
        const int c = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (c != 0) return c;
        ++i;
        ++j;
    }
    // When one text runs out, the one with less left sorts first; both ending together gives 0.
    return (a.size() - i) - (b.size() - j);
}

} // namespace TextTests
