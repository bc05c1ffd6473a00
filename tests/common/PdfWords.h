#pragma once
// The words a PDF file prints, with their boxes on the page (pdftotext -bbox), for the tests of
// printed documents: texts run together or printed over one another, figures cut.
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>

namespace TestSupport {

struct PdfWord {
    QRectF box; // points, from the page's top left corner
    QString text;
};

// The pages of the file, each a list of its words in reading order.
inline QVector<QVector<PdfWord>> pdfWords(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QVector<QVector<PdfWord>> pages;
    static const QRegularExpression item(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QRegularExpressionMatchIterator it = item.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.append(QVector<PdfWord>());
            continue;
        }
        if (pages.isEmpty()) pages.append(QVector<PdfWord>());
        const double x1 = m.captured(1).toDouble(), y1 = m.captured(2).toDouble();
        QString text = m.captured(5);
        text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"));
        pages.last().append({QRectF(QPointF(x1, y1), QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())), text});
    }
    return pages;
}

// The pairs of words of a page printed over one another (by more than a sliver: the boxes of two
// neighbouring words may touch), as "«a» over «b»".
inline QStringList overlappingWords(const QVector<PdfWord>& page, double sliver = 0.5)
{
    QStringList pairs;
    for (int i = 0; i < page.size(); ++i)
        for (int j = i + 1; j < page.size(); ++j) {
            const QRectF common = page[i].box.intersected(page[j].box);
            if (common.width() > sliver && common.height() > sliver)
                pairs << QStringLiteral("«%1» over «%2»").arg(page[i].text, page[j].text);
        }
    return pairs;
}

// The line of a page that holds the word: its words from left to right, joined by single blanks.
inline QString lineOf(const QVector<PdfWord>& page, const PdfWord& word)
{
    QVector<PdfWord> line;
    const double middle = word.box.center().y();
    for (const PdfWord& w : page)
        if (w.box.top() <= middle && middle <= w.box.bottom()) line << w;
    std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
    QStringList texts;
    for (const PdfWord& w : line) texts << w.text;
    return texts.join(QLatin1Char(' '));
}

// Whether the page prints the text whole on one line: its words one after the other, a blank's
// width apart at most, none of them cut off or printed elsewhere.
inline bool printsWhole(const QVector<PdfWord>& page, const QString& text)
{
    const QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i + tokens.size() <= page.size(); ++i) {
        bool whole = true;
        for (int k = 0; k < tokens.size() && whole; ++k) {
            const PdfWord& w = page[i + k];
            whole = w.text == tokens[k];
            if (whole && k > 0) {
                const PdfWord& before = page[i + k - 1];
                const double gap = w.box.left() - before.box.right();
                whole = gap >= -0.5 && gap < before.box.height() && qAbs(w.box.bottom() - before.box.bottom()) < 1;
            }
        }
        if (whole) return true;
    }
    return false;
}

} // namespace TestSupport
