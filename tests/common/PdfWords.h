#pragma once
// The words a PDF file prints, with their boxes on the page (pdftotext -bbox), for the tests of
// printed documents: texts run together or printed over one another, figures cut.
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cmath>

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

// The words of a page run into a caption with no blank between ("VMARSup.", "PlantsPépinière",
// "prod.Photo"): a word that starts or ends with a word of a caption, the two parts meeting where a
// reader sees two words (a capital after the join, or a letter after a full stop or a colon).
// Headings in capitals are left out: they stand alone at the top of the page.
inline QStringList gluedToCaptions(const QVector<PdfWord>& page, const QStringList& captions)
{
    QStringList tokens;
    for (const QString& caption : captions)
        for (const QString& t : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (t.size() >= 2 && t != t.toUpper() && !tokens.contains(t)) tokens << t;
    auto join = [](QChar before, QChar after) {
        return after.isUpper() || (QStringLiteral(".:)").contains(before) && after.isLetterOrNumber());
    };
    QStringList glued;
    for (const PdfWord& w : page)
        for (const QString& t : tokens) {
            if (w.text == t || w.text.size() <= t.size()) continue;
            const int rest = w.text.size() - t.size();
            if ((w.text.startsWith(t) && join(t.back(), w.text.at(t.size())))
                || (w.text.endsWith(t) && join(w.text.at(rest - 1), t.front()))) {
                glued << QStringLiteral("«%1» runs into «%2»").arg(w.text, t);
                break;
            }
        }
    return glued;
}

// The captions of a template's labels (report:caption), as the reader sees them on its pages.
inline QStringList templateCaptions(const QString& templateFile)
{
    QFile file(templateFile);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) return {};
    QStringList captions;
    const QDomNodeList labels = document.elementsByTagName(QStringLiteral("report:label"));
    for (int i = 0; i < labels.size(); ++i) {
        const QString caption = labels.at(i).toElement().attribute(QStringLiteral("report:caption")).trimmed();
        if (!caption.isEmpty() && !captions.contains(caption)) captions << caption;
    }
    return captions;
}

// Every fault of the document's pages a reader meets, with its page number: words printed over one
// another, words run into a caption of its template.
inline QStringList printFaults(const QVector<QVector<PdfWord>>& pages, const QStringList& captions)
{
    QStringList all;
    for (int p = 0; p < pages.size(); ++p)
        for (const QString& fault : overlappingWords(pages[p]) + gluedToCaptions(pages[p], captions))
            all << QStringLiteral("page %1: %2").arg(p + 1).arg(fault);
    return all;
}

// The words of the line of a page that holds the word, from left to right.
inline QVector<PdfWord> lineWords(const QVector<PdfWord>& page, const PdfWord& word)
{
    QVector<PdfWord> line;
    const double middle = word.box.center().y();
    for (const PdfWord& w : page)
        if (w.box.top() <= middle && middle <= w.box.bottom()) line << w;
    std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
    return line;
}

// The line of a page that holds the word: its words from left to right, joined by single blanks.
inline QString lineOf(const QVector<PdfWord>& page, const PdfWord& word)
{
    QStringList texts;
    for (const PdfWord& w : lineWords(page, word)) texts << w.text;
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

// The amounts a page prints, in cents: each "$" with the figure just before it ("14 145.53 $"
// read from its words "14", "145.53", "$").
inline QVector<qint64> printedCents(const QVector<PdfWord>& page)
{
    static const QRegularExpression part(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    QVector<qint64> out;
    for (int i = 0; i < page.size(); ++i) {
        if (page[i].text != QLatin1String("$")) continue;
        QString figure;
        for (int j = i - 1; j >= 0; --j) {
            const PdfWord& w = page[j];
            const bool near = std::abs(w.box.top() - page[j + 1].box.top()) < 1
                              && page[j + 1].box.left() - w.box.right() < 0.45 * w.box.height();
            if (!near || !part.match(w.text).hasMatch()) break;
            figure.prepend(w.text);
        }
        if (!figure.isEmpty()) out << qRound64(figure.toDouble() * 100);
    }
    return out;
}

} // namespace TestSupport
