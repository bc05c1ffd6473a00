// The template-preserving dBASE writer and the one-unit file set, read back through the program's
// reader and through python3-dbfread.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "DbfFixture.h"
#include "DbfReadBack.h"
#include "TestSupport.h"
#include "platform/DbfFileSet.h"
#include "platform/DbfReader.h"
#include "platform/DbfTable.h"
#include "platform/Messages.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns from the helper only; the test goes on with its failure
// recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A template as the province lays it: odd reserved bytes, language driver 0x57 and a header longer
// than its descriptors need (room after the terminator), one old record.
QString provincialTemplate(const QString& path)
{
    DbfFixture::write(path,
                      {{"TEXTE", 'C', 6}, {"MONTANT", 'N', 8, 2}, {"ENTIER", 'N', 4}, {"JOUR", 'D', 8},
                       {"JOUR_T", 'C', 10}, {"OUI", 'L', 1}, {"NOTE", 'M', 10}},
                      {{{"ancien", "1.00", "1", "20000101", "2000-01-01", "T", ""}}});
    QByteArray bytes = readFile(path);
    // Bytes 12 to 27 are the header's reserved bytes. Each gets 0xA0 plus its position, so the
    // test can check that a rewrite keeps them exactly.
    for (int i = 12; i < 28; ++i) bytes[i] = char(0xA0 + i);
    // Bytes 8 and 9 hold the header length, low byte first.
    const int headerLength = quint8(bytes[8]) | (quint8(bytes[9]) << 8);
    // The 263 zero bytes go where the records began. They become part of the header once bytes 8
    // and 9 are raised.
    bytes.insert(headerLength, QByteArray(263, '\0'));
    const int longer = headerLength + 263;
    bytes[8] = char(longer & 0xFF);
    bytes[9] = char(longer >> 8);
    writeFile(path, bytes);
    return path;
}

} // namespace

TEST(DbfTable, KeepsTheHeaderByteForByteButCountAndDate)
{
    QTemporaryDir dir;
    const QString path = provincialTemplate(dir.filePath("Modele.DBF"));
    const QByteArray before = readFile(path);
    DbfTable t;
    ASSERT_TRUE(t.open(dir.filePath("modele.dbf"))) << t.error().toStdString(); // any letter case
    for (int i = 0; i < 3; ++i) {
        // Only the three appended records are written; the template's own record is not carried
        // over, as the size check shows.
        t.append();
        ASSERT_TRUE(t.set("texte", QString::number(i)));
    }
    const QByteArray after = t.fileBytes(QDate(2026, 3, 4));
    const int headerLength = quint8(before[8]) | (quint8(before[9]) << 8);
    ASSERT_GT(headerLength, 300);
    EXPECT_EQ(after.left(1), before.left(1));
    // Bytes 1 to 3 are the update date as year since 1900, month and day: 0x7e is 126, so the year
    // is 2026.
    EXPECT_EQ(QByteArray(after.constData() + 1, 3), QByteArray("\x7e\x03\x04", 3)); // 2026-03-04
    // Bytes 4 to 7 are the record count, low byte first, here 3.
    EXPECT_EQ(QByteArray(after.constData() + 4, 4), QByteArray("\x03\x00\x00\x00", 4));
    // Everything from byte 8 to the end of the header stays as it was: lengths, reserved bytes,
    // language driver, descriptors and padding.
    EXPECT_EQ(after.mid(8, headerLength - 8), before.mid(8, headerLength - 8));
    EXPECT_EQ(quint8(after[29]), 0x57);
    // Each record is 48 bytes: the deletion flag plus the widths 6+8+4+8+10+1+10. One end mark
    // 0x1a follows the last record.
    EXPECT_EQ(after.size(), headerLength + 3 * 48 + 1);
    EXPECT_EQ(after.right(1), QByteArray("\x1a"));
}

TEST(DbfTable, ConvertsEachValueWhenSetAndReadsBackOutside)
{
    struct Case {
        const char* field;
        QVariant value;
        const char* dbfread;   // python3-dbfread's text of the value
        const char* raw;       // bytes in the record
    };
    // The expected texts show ties going to the even last digit: 12.5 gives 12, 13.5 gives 14,
    // 0.125 gives 0.12, and the double 2.675 still gives 2.68. A text longer than its field is
    // cut, so L'Heureux keeps six bytes. A null value fills the field with blanks.
    const Case cases[] = {
        {"TEXTE", QVariant(), "", "      "},
        {"TEXTE", QString("é"), "é", "\xe9     "},
        {"TEXTE", QString("œ’"), "œ’", "\x9c\x92    "},
        {"TEXTE", QString("L'Heureux"), "L'Heur", "L'Heur"},
        {"MONTANT", 2.675, "2.68", "    2.68"},
        {"MONTANT", QString("0.125"), "0.12", "    0.12"},
        {"MONTANT", QVariant(), "None", "        "},
        {"ENTIER", 12.5, "12", "  12"},
        {"ENTIER", 13.5, "14", "  14"},
        {"JOUR", QDate(2023, 6, 13), "2023-06-13", "20230613"},
        {"JOUR", QString("2023-06-13"), "2023-06-13", "20230613"},
        {"JOUR_T", QDate(2023, 6, 13), "2023-06-13", "2023-06-13"},
        {"OUI", true, "True", "T"},
    };
    QTemporaryDir dir;
    const QString path = provincialTemplate(dir.filePath("Modele.dbf"));
    DbfTable t;
    ASSERT_TRUE(t.open(path));
    // Each case goes into its own record, so case i is record i.
    for (const Case& c : cases) {
        t.append();
        ASSERT_TRUE(t.set(c.field, c.value)) << c.field << " " << t.error().toStdString();
    }
    const QByteArray bytes = t.fileBytes(QDate::currentDate());
    writeFile(path, bytes);
    const int headerLength = quint8(bytes[8]) | (quint8(bytes[9]) << 8);
    // These are the starting offsets of the fields within a record, after the deletion flag: 1,
    // 1+6=7, 7+8=15, 15+4=19, 19+8=27, 27+10=37 and 37+1=38.
    const int offsets[] = {1, 7, 15, 19, 27, 37, 38};
    auto offsetOf = [&](const char* field) { return offsets[t.fieldIndex(field)]; };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const QByteArray raw(c.raw);
        // Record i starts at headerLength + i*48.
        EXPECT_EQ(bytes.mid(headerLength + i * 48 + offsetOf(c.field), raw.size()), raw) << i;
    }

    DbfReader ours;
    ASSERT_TRUE(ours.open(path)) << ours.error().toStdString();
    EXPECT_EQ(ours.recordCount(), int(std::size(cases)));
    const auto rows = ours.readAll();
    // Row 1 is the é case, row 4 is MONTANT set to 2.675, and row 9 is the JOUR date.
    EXPECT_EQ(rows[1][0].toString(), "é");
    EXPECT_DOUBLE_EQ(rows[4][1].toDouble(), 2.68);
    EXPECT_EQ(rows[9][3].toDate(), QDate(2023, 6, 13));

    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    QString error;
    const auto outside = DbfReadBack::rows(path, &error);
    // The first row holds the field names, hence one more row than there are cases.
    ASSERT_EQ(outside.size(), int(std::size(cases)) + 1) << error.toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const int column = outside[0].indexOf(cases[i].field);
        EXPECT_EQ(outside[i + 1][column], QString::fromUtf8(cases[i].dbfread)) << i;
    }
}

// A text cut to its field is reported only when the record keeps it: a field set again with a
// value that fits drops the cut of its earlier value, and another record's cut stays.
TEST(DbfTable, ReportsOnlyTheCutsTheRecordsKeep)
{
    QTemporaryDir dir;
    DbfTable t;
    ASSERT_TRUE(t.open(provincialTemplate(dir.filePath("Modele.dbf"))));
    t.append();
    // set writes into the last appended record.
    ASSERT_TRUE(t.set("TEXTE", QString("L'Heureux")));
    t.append();
    ASSERT_TRUE(t.set("TEXTE", QString("Gagnon-Roy")));
    // Both values are longer than TEXTE's six bytes, so each record has a cut.
    ASSERT_EQ(t.alterations().size(), 2);
    // O fits, so the cut of Gagnon-Roy is dropped while the first record's cut stays.
    ASSERT_TRUE(t.set("TEXTE", QString("O")));
    ASSERT_EQ(t.alterations().size(), 1);
    EXPECT_EQ(t.alterations()[0].given, "L'Heureux");
    EXPECT_EQ(t.alterations()[0].written, "L'Heur");
}

TEST(DbfTable, RefusesWhatCannotBeWrittenInFrench)
{
    struct Case {
        const char* field;
        QVariant value;
        const char* words; // part of the message
    };
    // 123456.789 rounds to 123456.79, which is nine characters for a width of 8. 12345 has five
    // digits for a width of 4.
    const Case cases[] = {
        {"MONTANT", 123456.789, "dépasse la largeur du champ (8)"},
        {"ENTIER", 12345, "dépasse la largeur"},
        {"MONTANT", QString("douze"), "ce n'est pas un nombre"},
        {"JOUR", QString("13/06/2023"), "ce n'est pas une date"},
        {"OUI", QString("peut-être"), "ni vrai ni faux"},
        {"NOTE", QString("texte"), "type M"},
        {"ABSENT", QString("x"), "Le champ ABSENT est introuvable dans le fichier"},
    };
    QTemporaryDir dir;
    DbfTable t;
    ASSERT_TRUE(t.open(provincialTemplate(dir.filePath("Modele.dbf"))));
    t.append();
    for (const Case& c : cases) {
        EXPECT_FALSE(t.set(c.field, c.value)) << c.field;
        EXPECT_TRUE(t.error().contains(QString::fromUtf8(c.words))) << t.error().toStdString();
        // Only the messages for existing fields are checked for the field and file names.
        if (QByteArray(c.field) != "ABSENT") {
            EXPECT_TRUE(t.error().contains(c.field)) << t.error().toStdString();
            EXPECT_TRUE(t.error().contains("Modele.dbf")) << t.error().toStdString();
        }
    }
    // Opening a missing template fails with the same wording as the reader.
    EXPECT_FALSE(t.open(dir.filePath("Absent.dbf")));
    EXPECT_TRUE(t.error().contains("introuvable"));
}

namespace {

// The names use mixed case, and filled() adds them in lowercase, so every lookup must ignore case.
const char* const SevenFiles[] = {"Presc.DBF", "Sur.DBF", "PLANTPR.DBF", "TRAITPR.DBF",
                                  "Rapport.DBF", "Plantex.DBF", "Traitex.DBF"};

// Each instance makes its own temporary folder with the seven tables, each holding one NOPRESC
// record ANCIEN. It also adds two index files whose names differ in case from their tables.
struct SetFolder {
    QTemporaryDir dir;
    QString folder = dir.filePath("Agence01");
    SetFolder()
    {
        for (const char* name : SevenFiles)
            DbfFixture::write(folder + "/" + name, {{"NOPRESC", 'C', 13}}, {{{"ANCIEN"}}});
        writeFile(folder + "/PRESC.NTX", "index");
        writeFile(folder + "/sur.cdx", "index");
    }
    QString path(const QString& name) const { return folder + "/" + name; }
    // Checksums of every file of the folder, by name.
    QMap<QString, QByteArray> sums() const
    {
        QMap<QString, QByteArray> out;
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            out[name] = QCryptographicHash::hash(readFile(path(name)), QCryptographicHash::Md5);
        return out;
    }
    // The set with one new record per table.
    std::unique_ptr<DbfFileSet> filled() const
    {
        auto set = std::make_unique<DbfFileSet>(folder);
        for (const char* name : SevenFiles) {
            DbfTable* t = set->add(QString(name).toLower());
            EXPECT_NE(t, nullptr) << set->error().toStdString();
            // A failed add has already failed the test; skipping it keeps the null pointer from
            // being used.
            if (!t) continue;
            t->append();
            t->set("NOPRESC", "NOUVEAU");
        }
        return set;
    }
    bool stagingLeft() const { return QDir(path(DbfFileSet::stagingName())).exists(); }
};

} // namespace

TEST(DbfFileSet, SwapsEveryTableInAndRenamesStaleIndexes)
{
    SetFolder f;
    auto set = f.filled();
    QStringList renamed;
    // renamed receives the index files that were set aside.
    ASSERT_TRUE(set->commit(QDate::currentDate(), &renamed)) << set->error().toStdString();
    for (const char* name : SevenFiles) {
        DbfReader r;
        ASSERT_TRUE(r.open(f.path(name)));
        const auto rows = r.readAll();
        ASSERT_EQ(rows.size(), 1) << name;
        EXPECT_EQ(rows[0][0].toString(), "NOUVEAU") << name;
    }
    // Both index files are kept under a .old name rather than deleted.
    EXPECT_FALSE(QFile::exists(f.path("PRESC.NTX")));
    EXPECT_TRUE(QFile::exists(f.path("PRESC.NTX.old")));
    EXPECT_TRUE(QFile::exists(f.path("sur.cdx.old")));
    EXPECT_EQ(renamed.size(), 2);
    // Neither the staging folder nor the lock file remains after a success.
    EXPECT_FALSE(f.stagingLeft());
    EXPECT_FALSE(QFile::exists(f.path(DbfFileSet::lockName())));
}

TEST(DbfFileSet, ATableWhoseProductionIndexIsSetAsideNoLongerAnnouncesIt)
{
    if (!DbfReadBack::available()) GTEST_SKIP() << "python3-dbfread is not installed";
    SetFolder f;
    // Sur declares its structural index (sur.cdx beside it) and a memo file; Presc its .mdx.
    for (const auto& [name, flags] : {std::pair<const char*, char>{"Sur.DBF", 0x03}, {"Presc.DBF", 0x01}}) {
        QByteArray bytes = readFile(f.path(name));
        // Byte 28 holds the table flags. The checks below show the commit clears 0x01 and keeps
        // 0x02.
        bytes[28] = flags;
        writeFile(f.path(name), bytes);
    }
    writeFile(f.path("Presc.mdx"), "index");
    auto set = f.filled();
    ASSERT_TRUE(set->commit(QDate::currentDate())) << set->error().toStdString();
    EXPECT_EQ(readFile(f.path("Sur.DBF")).at(28), char(0x02)) << "the memo flag stays";
    EXPECT_EQ(readFile(f.path("Presc.DBF")).at(28), char(0x00));
    // The .mdx of Presc is set aside like the other indexes.
    EXPECT_TRUE(QFile::exists(f.path("Presc.mdx.old")));
    for (const char* name : {"Sur.DBF", "Presc.DBF"}) {
        SCOPED_TRACE(name);
        // Both the program's reader and python3-dbfread must open the tables once the index flag
        // is cleared.
        DbfReader gdal;
        ASSERT_TRUE(gdal.open(f.path(name))) << gdal.error().toStdString();
        EXPECT_EQ(gdal.readAll().value(0).value(0).toString(), "NOUVEAU");
        QString error;
        EXPECT_EQ(DbfReadBack::rows(f.path(name), &error), (QVector<QStringList>{{"NOPRESC"}, {"NOUVEAU"}})) << error.toStdString();
    }
}

TEST(DbfFileSet, RewrittenTablesKeepTheirPermissions)
{
    SetFolder f;
    // Shared with the other workstations through the group; one table readable by everyone.
    for (const char* name : SevenFiles) ASSERT_TRUE(TestSupport::setFileMode(f.path(name), 0660));
    ASSERT_TRUE(TestSupport::setFileMode(f.path("Presc.DBF"), 0644));
    auto set = f.filled();
    {
        // Under a umask of 077 a new file would get owner-only access. The modes checked below
        // therefore come from each table's earlier mode, not from the umask.
        const TestSupport::ScopedUmask privateFiles(077);
        ASSERT_TRUE(set->commit(QDate::currentDate())) << set->error().toStdString();
    }
    for (const char* name : SevenFiles)
        EXPECT_EQ(TestSupport::fileMode(f.path(name)), QString(name) == "Presc.DBF" ? 0644 : 0660) << name;
}

TEST(DbfFileSet, AFailureAtAnyStepLeavesEveryFileAsItWas)
{
    struct Case {
        const char* what;
        int failingWrite;   // 1-based count of the write that fails, 0 none
        int failingRename;  // same for renames
        const char* words;
    };
    // The seven table writes come first, so the eighth write is the completion mark. Rename 1 is
    // the PRESC.NTX index and rename 16 is the last rename.
    const Case cases[] = {
        {"fifth file cannot be written", 5, 0, "ne peut pas être écrit"},
        {"unwritable folder", 1, 0, "ne peut pas être écrit"},
        {"fifth table's rename fails", 0, 11, "ne peut pas être remplacé"},
        {"index rename fails", 0, 1, "PRESC.NTX ne peut pas être remplacé"},
        {"last rename fails", 0, 16, "ne peut pas être remplacé"},
        {"completion mark cannot be written", 8, 0, "ne peut pas être remplacé"},
    };
    for (const Case& c : cases) {
        SetFolder f;
        const auto before = f.sums();
        auto set = f.filled();
        DbfFileSet::FileOps ops = DbfFileSet::realFileOps();
        int writes = 0, renames = 0;
        const auto realWrite = ops.write;
        const auto realRename = ops.rename;
        // The counter rises before the comparison. With failingWrite 5, the fifth call returns
        // false without writing; a value of 0 never matches.
        ops.write = [&](const QString& p, const QByteArray& b) { return ++writes != c.failingWrite && realWrite(p, b); };
        ops.rename = [&](const QString& a, const QString& b) { return ++renames != c.failingRename && realRename(a, b); };
        set->setFileOps(ops);
        EXPECT_FALSE(set->commit(QDate::currentDate())) << c.what;
        EXPECT_TRUE(set->error().contains(QString::fromUtf8(c.words))) << c.what << ": " << set->error().toStdString();
        // Every file, index files included, is back to its earlier bytes, and no file is added.
        EXPECT_EQ(f.sums(), before) << c.what;
        EXPECT_FALSE(f.stagingLeft()) << c.what;
    }
}

TEST(DbfFileSet, AMissingFileStopsBeforeAnythingIsWritten)
{
    SetFolder f;
    QFile::remove(f.path("Plantex.DBF"));
    DbfFileSet set(f.folder);
    // add checks the file at once, so a missing table is reported before any commit.
    EXPECT_NE(set.add("presc.dbf"), nullptr);
    EXPECT_EQ(set.add("Plantex.dbf"), nullptr);
    EXPECT_TRUE(set.error().contains("Plantex.dbf est introuvable")) << set.error().toStdString();
}

TEST(DbfFileSet, AHeldLockWritesNothing)
{
    SetFolder f;
    const auto before = f.sums();
    // With a stale time of 0, QLockFile never treats this lock as stale, so the commit cannot take
    // it over.
    QLockFile other(f.path(DbfFileSet::lockName()));
    other.setStaleLockTime(0);
    ASSERT_TRUE(other.tryLock(0));
    // withLock includes the lock file the other holder created.
    const auto withLock = f.sums();
    auto set = f.filled();
    EXPECT_FALSE(set->commit(QDate::currentDate()));
    EXPECT_TRUE(set->error().contains("Un autre poste transfère déjà")) << set->error().toStdString();
    EXPECT_EQ(f.sums(), withLock);
    other.unlock();
    // Unlocking removes the lock file, leaving the folder exactly as before.
    EXPECT_EQ(f.sums(), before);
}

// A lock left by another computer names its workstation and the time it was taken. A recent one
// only refuses; one older than an hour is offered for removal, and the transfer then goes ahead.
TEST(DbfFileSet, ALockOfAnotherWorkstationIsNamedAndAnOldOneMayBeRemoved)
{
    struct Case {
        const char* name;
        int ageMinutes;
        Messages::Answer answer;
        bool asked, written;
    } cases[] = {{"recent", 5, Messages::Answer::Yes, false, false},
                 {"three days, kept", 3 * 24 * 60, Messages::Answer::No, true, false},
                 {"three days, removed", 3 * 24 * 60, Messages::Answer::Yes, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFolder f;
        const QString lock = f.path(DbfFileSet::lockName());
        // QLockFile lays out its lines as a process id, an application name and a host name. The
        // message must name that third line.
        writeFile(lock, "4242\nDUZEZEVA2018\nposte-compta\n");
        const QDateTime since = QDateTime::currentDateTime().addSecs(-60 * c.ageMinutes);
        {
            QFile file(lock);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // The lock's age is taken from the file's modification time.
            ASSERT_TRUE(file.setFileTime(since, QFileDevice::FileModificationTime));
        }
        Messages::Recorder said;
        // The recorder answers the first question with c.answer and keeps each text asked.
        said.answers = {c.answer};
        auto set = f.filled();
        EXPECT_EQ(set->commit(QDate::currentDate()), c.written);
        EXPECT_EQ(said.asked.size(), c.asked ? 1 : 0);
        // When the lock is removed, the text went out as the question; otherwise it is the
        // commit's error.
        const QString told = c.written ? said.asked.value(0) : set->error();
        EXPECT_TRUE(told.startsWith("Un autre poste transfère déjà")) << told.toStdString();
        EXPECT_TRUE(told.contains("le poste « poste-compta », depuis le ")) << told.toStdString();
        EXPECT_TRUE(told.contains(since.toString("dd/MM/yyyy à hh:mm"))) << told.toStdString();
        EXPECT_EQ(QFile::exists(lock), !c.written);
        EXPECT_EQ(readFile(f.path("Presc.DBF")).contains("NOUVEAU"), c.written);
    }
}

TEST(DbfFileSet, AStagingFolderLeftByACrashIsSettledAtTheNextTransfer)
{
    for (const bool swapFinished : {false, true}) {
        SetFolder f;
        const QByteArray oldPresc = readFile(f.path("Presc.DBF"));
        // The crash came after Presc and its index were swapped.
        const QString staging = f.path(DbfFileSet::stagingName());
        // anciens holds the files moved out, and nouveaux holds the new ones waiting to move in.
        QDir().mkpath(staging + "/anciens");
        QDir().mkpath(staging + "/nouveaux");
        ASSERT_TRUE(QFile::rename(f.path("Presc.DBF"), staging + "/anciens/Presc.DBF"));
        ASSERT_TRUE(QFile::rename(f.path("PRESC.NTX"), staging + "/anciens/PRESC.NTX"));
        DbfFixture::write(f.path("Presc.DBF"), {{"NOPRESC", 'C', 13}}, {{{"A MOITIE"}}});
        // This is the mark of a completed swap. With it, the swap is carried forward; without it,
        // the set is rolled back.
        if (swapFinished) writeFile(staging + "/echange_termine", "1");

        DbfFileSet set(f.folder);
        QStringList renamed;
        // settleInterrupted runs with no table added.
        ASSERT_TRUE(set.settleInterrupted(&renamed)) << set.error().toStdString();
        EXPECT_FALSE(f.stagingLeft());
        if (swapFinished) {
            // Carried forward: the new Presc stays and its index is set aside as .old.
            EXPECT_NE(readFile(f.path("Presc.DBF")), oldPresc);
            EXPECT_TRUE(QFile::exists(f.path("PRESC.NTX.old")));
        } else {
            // Rolled back: the old Presc and its index are back in place.
            EXPECT_EQ(readFile(f.path("Presc.DBF")), oldPresc);
            EXPECT_TRUE(QFile::exists(f.path("PRESC.NTX")));
        }
    }
}
