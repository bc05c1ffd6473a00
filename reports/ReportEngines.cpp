#include "reports/ReportEngines.h"

#include <KReportPreRenderer>
#include <QCoreApplication>
#include <QEvent>
#include <QCryptographicHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>
#include <algorithm>
#include <kreport_version.h>
#include <list>
#include <memory>

// What makes an engine reusable was read from this version of the report library: each layout
// makes a new page set without deleting the former one, and the helper that lays out deferred
// items asks to be deleted after the first layout. Another version keeps no engine.
#define KALDO_KEEP_REPORT_ENGINES (KREPORT_VERSION_MAJOR == 3 && KREPORT_VERSION_MINOR == 2)

namespace ReportEngines {
namespace {

constexpr int Kept = 16;  // the eleven pages of a management plan, a prescription, a report

// After its first layout, an engine's helper for deferred items (charts, maps, none of them in a
// kept template) asks to be deleted at the next turn of the event loop, although the engine still
// calls it at the end of every layout. It is deleted with its engine instead.
class DeferredItemsHelperKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::DeferredDelete
               && qstrcmp(watched->metaObject()->className(), "KReportPrivate::AsyncItemManager") == 0;
    }
};

struct Entry {
    QByteArray fingerprint;  // a template changed in any way is another template
    QDomElement laidOut;     // the template element last laid out by this engine
    std::unique_ptr<KReportPreRenderer> engine;
};

std::list<Entry>& entries()
{
    static std::list<Entry> kept;  // most recently used first
    return kept;
}

// The last pages an engine laid out belong to a report, but the engine deletes the page set it
// holds with itself: it lays out one more, of its own, before it goes.
void retire(std::unique_ptr<KReportPreRenderer> engine)
{
    engine->setDataSource(nullptr);
    engine->generateDocument();
}

// What tells one template from another: every element's name, attributes (in name order) and
// text, in document order. Cheaper than the template's text, which the report library writes out
// character by character.
QByteArray fingerprint(const QDomElement& content)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    auto add = [&hash](const QString& text) {
        hash.addData(reinterpret_cast<const char*>(text.constData()), text.size() * int(sizeof(QChar)));
        hash.addData("\0\0", 2);
    };
    QVector<QPair<QString, QString>> attributes;
    QDomNode node = content;
    while (!node.isNull()) {
        if (node.isElement()) {
            add(node.nodeName());
            const QDomNamedNodeMap map = node.attributes();
            attributes.clear();
            for (int i = 0; i < map.length(); ++i) {
                const QDomNode attribute = map.item(i);
                attributes.append({attribute.nodeName(), attribute.nodeValue()});
            }
            std::sort(attributes.begin(), attributes.end());
            for (const auto& attribute : attributes) {
                add(attribute.first);
                add(attribute.second);
            }
        } else if (node.isCharacterData()) {
            add(node.nodeValue());
        }
        // the next node in document order, within content
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        hash.addData("\1", 1);  // the end of an element: nesting counts
        while (!node.isNull() && node != content && node.nextSibling().isNull()) {
            node = node.parentNode();
            hash.addData("\1", 1);
        }
        node = node.isNull() || node == content ? QDomNode() : node.nextSibling();
    }
    return hash.result();
}

bool keptItems(const QDomElement& element)
{
    static const QSet<QString> plain = {
        QStringLiteral("report:label"), QStringLiteral("report:field"), QStringLiteral("report:text"),
        QStringLiteral("report:line"),  QStringLiteral("report:check"), QStringLiteral("report:image"),
        QStringLiteral("report:barcode")};
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("report:script")) {
            if (!child.text().trimmed().isEmpty()) return false;
        } else if (tag == QLatin1String("report:section") || tag == QLatin1String("report:detail")
                   || tag == QLatin1String("report:group")) {
            if (!keptItems(child)) return false;
        } else if (tag.startsWith(QLatin1String("report:")) && child.hasAttribute(QStringLiteral("report:name"))
                   && !plain.contains(tag)) {
            return false;  // an item of another kind
        }
    }
    return true;
}

void install()
{
    static bool done = false;
    if (done) return;
    done = true;
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new DeferredItemsHelperKeeper(app));
    qAddPostRoutine(clear);  // while the fonts and the rest of the application are still there
}

} // namespace

bool keepable(const QDomElement& content)
{
#if KALDO_KEEP_REPORT_ENGINES
    if (content.isNull() || content.tagName() != QLatin1String("report:content")) return false;
    const QDomElement page = content.firstChildElement(QStringLiteral("report:page-style"));
    if (page.attribute(QStringLiteral("report:page-size")) == QLatin1String("Labels")) return false;
    for (QDomElement child = content.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (child.tagName() == QLatin1String("report:script") && !child.text().trimmed().isEmpty()) return false;
    return keptItems(content.firstChildElement(QStringLiteral("report:body")));
#else
    Q_UNUSED(content);
    return false;
#endif
}

KReportPreRenderer* engineFor(const QDomElement& content)
{
    if (!QCoreApplication::instance()) return nullptr;
    std::list<Entry>& kept = entries();
    // The same element again is the same template: templates are changed on copies (the report
    // window's paper), and a template file read again with other bytes is another document. This
    // spares a document printed alone the walk over its whole template.
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->laidOut == content) {
            kept.splice(kept.begin(), kept, it);
            return kept.front().engine.get();
        }
    if (!keepable(content)) return nullptr;
    const QByteArray print = fingerprint(content);
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->fingerprint == print) {
            it->laidOut = content;
            kept.splice(kept.begin(), kept, it);
            return kept.front().engine.get();
        }
    auto engine = std::make_unique<KReportPreRenderer>(content);
    if (!engine->isValid()) return nullptr;
    install();
    kept.push_front({print, content, std::move(engine)});
    if (int(kept.size()) > Kept) {
        retire(std::move(kept.back().engine));
        kept.pop_back();
    }
    return kept.front().engine.get();
}

void clear()
{
    std::list<Entry>& kept = entries();
    while (!kept.empty()) {
        retire(std::move(kept.front().engine));
        kept.pop_front();
    }
}

int count() { return int(entries().size()); }

} // namespace ReportEngines
