/*
 * Finds, for one record of a page, the existing file behind each picture and text holder, and
 * reads those files. filesFor builds file names from the RowKeys of the main row, choosing folders
 * and names by ranges of the page code. It asks a Finder, which joins the images root, a folder
 * and a made-safe name and looks the result up in a FolderListings shared across the rows of a
 * call. Holders whose file is not found are left out of the answer, and readImage and readText
 * turn a found file into the bytes or text a holder shows.
 */
#include "reports/ReportPictures.h"

#include <QFile>
#include <QTextCodec>

#include "platform/Paths.h"
#include "reports/ReportDataSource.h"

namespace ReportPictures {
namespace {

// The owner information folder's files and their holders. The recommendations file has been
// written as "recommandation.txt" and read as "recommendation.txt": both spellings are accepted.
struct RaruFile {
    // The holder name the found file is stored under.
    const char* holder;
    // Alternative file names tried in this order; the first one that exists is used.
    QStringList names;
};

const QVector<RaruFile>& raruFiles()
{
    static const QVector<RaruFile> files = {
        {"Memo_env", {"environnement.txt"}},
        {"Memo_recom", {"recommandation.txt", "recommendation.txt"}},
        {"Memo_regl", {"reglementation.txt"}},
        {"Memo_lot", {"votre_lot.txt"}},
        {"Memo_echelle", {"Echelle.txt"}},
        {"Memo_projection", {"Projection.txt"}},
        {"Memo_credit", {"Credits.txt"}},
        {"Raru_carte1", {"carte1.jpg"}},
        {"Raru_carte2", {"carte2.jpg"}},
        {"Raru_legende1", {"legende1.jpg"}},
        {"Raru_legende2", {"legende2.jpg"}},
    };
    return files;
}

// Binds the images root and the folder listings so each lookup needs only a folder and a name; an
// empty result means no such file.
class Finder {
public:
    Finder(const QString& root, Paths::FolderListings& listings) : root_(root), listings_(listings) {}
    // The existing file folder/name (name built from record values, kept inside its folder).
    QString operator()(const QString& folder, const QString& name) const
    {
        return listings_.findExisting(Paths::join({root_, folder, Paths::safeFileName(name)}));
    }
    QString firstOf(const QStringList& folderAndNames) const
    {
        // Reads the list as folder, name pairs and stops at the first pair whose file exists; a
        // trailing unpaired entry is ignored.
        for (int i = 0; i + 1 < folderAndNames.size(); i += 2) {
            const QString found = (*this)(folderAndNames[i], folderAndNames[i + 1]);
            if (!found.isEmpty()) return found;
        }
        return {};
    }
private:
    QString root_;
    Paths::FolderListings& listings_;
};

void put(QHash<QString, QString>& files, const char* holder, const QString& file)
{
    // An empty file means not found, so the holder is left out rather than stored empty. A found
    // file replaces whatever an earlier put stored for the same holder.
    if (!file.isEmpty()) files.insert(QString::fromLatin1(holder), file);
}

} // namespace

RowKeys RowKeys::fromRow(const ReportTable& table, int row)
{
    RowKeys keys;
    keys.act = table.value(row, "No_act").toString();
    keys.prop = table.value(row, "No_prop").toString().trimmed();
    keys.stand = table.value(row, "No_peup").toString().trimmed();
    // Takes at most six characters starting at index 7; a shorter number gives a shorter or empty
    // serial, e.g. a 10-character number gives its last 3.
    keys.serial = table.value(row, "No_presc").toString().mid(7, 6);
    keys.report = table.value(row, "No_rap").toString();
    return keys;
}

const QStringList& imageHolders()
{
    static const QStringList names = {"Vue_presc", "Vue_peup2", "Vue_image2", "Vue_image3", "Vue_image4",
                                      "Raru_carte1", "Raru_carte2", "Raru_legende1", "Raru_legende2"};
    return names;
}

const QStringList& textHolders()
{
    static const QStringList names = {"Memo_env", "Memo_recom", "Memo_regl", "Memo_lot",
                                      "Memo_echelle", "Memo_projection", "Memo_credit"};
    return names;
}

bool isTextHolder(const QString& holder) { return textHolders().contains(holder, Qt::CaseInsensitive); }

QHash<QString, QString> filesFor(const QString& imagesRoot, int pageCode, const RowKeys& keys)
{
    Paths::FolderListings listings;
    return filesFor(imagesRoot, pageCode, keys, listings);
}

QHash<QString, QString> filesFor(const QString& imagesRoot, int pageCode, const RowKeys& k,
                                 Paths::FolderListings& listings)
{
    QHash<QString, QString> files;
    // Page code 100 gets no files at all, not even those of the owner information folder.
    if (pageCode == 100) return files;
    const Finder find(imagesRoot, listings);
    const QString paf = QStringLiteral("JPG_PAF");
    const QString peup = QStringLiteral("JPG_PAF/PEUP");
    const QString lot = k.act + k.prop;
    // The third and fourth digits of codes above 100, e.g. 1103 gives "03"; they choose the extra
    // names tried below.
    const QString digits = pageCode > 100 ? QString::number(pageCode).mid(2, 2) : QString();

    if (pageCode > 100) {
        put(files, "Vue_presc", find(paf, lot + ".jpg"));
        const QString second = find(paf, lot + "-2.jpg");
        if (!second.isEmpty()) { // a plan's images 3 and 4 only come with its image 2
            put(files, "Vue_image2", second);
            put(files, "Vue_image3", find(paf, lot + "-3.jpg"));
            put(files, "Vue_image4", find(paf, lot + "-4.jpg"));
        }
        // Each put below replaces Vue_presc or Vue_peup2 only when its file exists, so the earlier
        // choice stays as the fallback.
        if (digits == "01") put(files, "Vue_presc", find(paf, lot + "_p.jpg"));
        if (digits == "03") put(files, "Vue_peup2", find(paf, lot + "_2.jpg"));
        if (digits == "05") { // the stand's own pictures replace the default ones
            // Order matters: the fixed default names are tried first and the stand's own names
            // after, so the stand's files win when present and the defaults show otherwise.
            put(files, "Vue_presc", find(peup, "000000000.jpg"));
            put(files, "Vue_peup2", find(peup, "000000000_2.jpg"));
            put(files, "Vue_presc", find(peup, lot + k.stand + ".jpg"));
            put(files, "Vue_peup2", find(peup, lot + k.stand + "_2.jpg"));
        }
    } else if (pageCode >= 30 && pageCode <= 32) {
        // The prescription folder by serial first, then the lot photo.
        put(files, "Vue_presc", find.firstOf({"JPG_PRES", k.serial + ".jpg", paf, lot + ".jpg"}));
    } else if (pageCode >= 33 && pageCode <= 35) {
        // The execution-report map by serial and report number first, then the same fallbacks as
        // for codes 30 to 32.
        put(files, "Vue_presc", find.firstOf({"JPG_RAP", k.serial + "-" + k.report + ".jpg",
                                              "JPG_PRES", k.serial + ".jpg", paf, lot + ".jpg"}));
    } else if (pageCode >= 36 && pageCode <= 38) {
        // The prescription's map is shown from its own file: the report's map file is left as it is.
        put(files, "Vue_presc", find("JPG_PRES", k.serial + ".jpg"));
    }

    // Looked up for every code but 100, whatever the page range chose above; the lot part of the
    // folder name is made safe here.
    const QString raru = paf + '/' + Paths::safeFileName(lot + "_RARU");
    for (const RaruFile& f : raruFiles()) {
        for (const QString& name : f.names) {
            const QString found = find(raru, name);
            if (found.isEmpty()) continue;
            put(files, f.holder, found);
            // Stops at the first spelling found, so the earlier name in the list wins when both
            // exist.
            break;
        }
    }
    return files;
}

QByteArray readImage(const QString& file)
{
    QFile f(file);
    // A missing or unreadable file gives empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString readText(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray data = f.readAll();
    // Drops a leading UTF-8 byte order mark so it does not reach the text.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    // Any invalid sequence makes the whole file be read as Windows-1252 instead; the two decodings
    // are never mixed within one file.
    if (state.invalidChars == 0) return utf8;
    return QTextCodec::codecForName("Windows-1252")->toUnicode(data);
}

} // namespace ReportPictures
