/*
 * Exercises the small shared helpers, each through a table of inputs and expected outputs:
 * half-to-even rounding, text checks and numbered ordering, French-style formatting and parsing of
 * numbers, money and dates, blue-green-red colour numbers, stored paths and case-insensitive file
 * lookup, and Qt's French texts. Most tests only read their helpers, but the lookup tests build
 * files in a temporary folder. The translation test deletes its translator at the end so the tests
 * after it read Qt's texts untranslated.
 */
#include <QCoreApplication>
#include <algorithm>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QTranslator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Colors.h"
#include "platform/Formats.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"
#include "platform/TextTests.h"
#include "platform/Translations.h"

TEST(Rounding, HalfToEvenOnTheDecimalValue)
{
    struct Case { double in; double out; };
    // Rounding goes by the decimal digits as written: 0.125 keeps its even 2 and gives 0.12, 0.135
    // moves its odd 3 up to 0.14, and 99.995 carries over to 100.00.
    const Case cases[] = {
        {2.675, 2.68},   // binary 2.67499999… but decimal half: up to the even 8
        {2.665, 2.66},   // half, 6 is even: stays
        {0.125, 0.12},
        {0.135, 0.14},
        {1.005, 1.0},
        {-2.675, -2.68},
        {1.2349, 1.23},
        {1.2351, 1.24},
        {12345.0, 12345.0},
        {0.0, 0.0},
        {99.995, 100.0},
        {1e-7, 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Rounding::toHundredths(c.in), c.out) << c.in;
    // With a chosen count of decimals: 2.5 and 3.5 both go to the even unit, and 0.25 to one
    // decimal stays at 0.2.
    EXPECT_DOUBLE_EQ(Rounding::halfEven(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(Rounding::halfEven(3.5, 0), 4.0);
    EXPECT_DOUBLE_EQ(Rounding::halfEven(0.25, 1), 0.2);
}

TEST(TextTests, PieceOfAndNumericText)
{
    struct Piece { const char* piece; const char* whole; bool expected; };
    // These expectations hold for a case-sensitive search of the piece as consecutive letters in
    // the whole, and the empty piece is always refused: "ON" fails because "O" and "N" are not
    // side by side in "OoNn".
    const Piece pieces[] = {
        {"RC", "RC/RN/RS/NS/NT/", true}, {"R", "RC/RN/RS/NS/NT/", true}, {"C/", "RC/RN/RS/NS/NT/", true},
        {"T/", "RC/RN/RS/NS/NT/", true}, {"", "RC/RN/RS/NS/NT/", false}, {"XX", "RC/RN/RS/NS/NT/", false},
        {"Oo", "OoNn", true}, {"n", "OoNn", true}, {"", "OoNn", false}, {"ON", "OoNn", false},
    };
    for (const Piece& p : pieces)
        EXPECT_EQ(TextTests::isPieceOf(p.piece, p.whole), p.expected) << p.piece << " in " << p.whole;

    struct Numeric { const char* text; bool expected; };
    // Only digits and dots pass, in any number, and the empty text passes too; a comma, a blank or
    // a minus sign fails.
    const Numeric numerics[] = {{"12.5", true}, {"1.2.3", true}, {"", true}, {"12,5", false},
                                {"1 2", false}, {"-3", false}, {"0042", true}, {"a", false}};
    for (const Numeric& n : numerics) EXPECT_EQ(TextTests::isNumericText(n.text), n.expected) << n.text;
}

TEST(TextTests, NumberedTextsInCountingOrder)
{
    QStringList stands{"10", "1", " 2", "3b", "3A", "02", "100", "9", "XX", "", "1a"};
    // The sort is stable, so " 2" and "02", which compare equal, keep their input order. The empty
    // text comes first and "XX", which has no leading number, comes last.
    std::stable_sort(stands.begin(), stands.end(),
                     [](const QString& a, const QString& b) { return TextTests::compareNumbered(a, b) < 0; });
    EXPECT_EQ(stands, (QStringList{"", "1", "1a", " 2", "02", "3A", "3b", "9", "10", "100", "XX"}));
    // Leading zeros and a trailing blank do not count: "007" and "7 " are equal.
    EXPECT_EQ(TextTests::compareNumbered("007", "7 "), 0);
}

TEST(Formats, NumbersDatesAndParsing)
{
    EXPECT_EQ(Formats::fixed(1234.5, 2), "1234.50");
    // A space groups the thousands and a dot marks the decimals.
    EXPECT_EQ(Formats::grouped(1234567.891, 2), "1 234 567.89");
    EXPECT_EQ(Formats::grouped(-1234.5, 2), "-1 234.50");
    EXPECT_EQ(Formats::grouped(999, 0), "999");
    EXPECT_EQ(Formats::currency(1500), "1 500.00 $");
    // Money to the cent, an exact half to the even cent as the amount reads in decimals.
    const struct { double amount; const char* text; } money[] = {
        {5467.5, "5 467.50 $"}, {10665, "10 665.00 $"}, {2.025, "2.02 $"}, {10.725, "10.72 $"},
        {2.675, "2.68 $"},     {-1234.565, "-1 234.56 $"}, {0, "0.00 $"}, {-0.001, "0.00 $"},
        {19541741.65, "19 541 741.65 $"}};
    for (const auto& m : money) EXPECT_EQ(Formats::currency(m.amount), m.text) << m.amount;
    EXPECT_EQ(Formats::grouped(*Decimal::parse("1234.5"), 3), "1 234.500");
    // A works quantity keeps the decimals it holds, two to three.
    const struct { const char* stored; const char* text; } quantities[] = {
        {"3.5", "3.50"}, {"18.255", "18.255"}, {"2", "2.00"}, {"1234.567", "1 234.567"}, {"0.1235", "0.124"}};
    for (const auto& q : quantities) EXPECT_EQ(Formats::quantity(*Decimal::parse(q.stored)), q.text) << q.stored;
    EXPECT_EQ(Formats::groupThousands("-1234567"), "-1 234 567");
    EXPECT_EQ(Formats::longDate(QDate(2024, 12, 13)), "13 décembre 2024");
    // The first day of a month is written "1er".
    EXPECT_EQ(Formats::longDate(QDate(2025, 3, 1)), "1er mars 2025");
    EXPECT_EQ(Formats::longDate(QDate()), "");
    // Areas: significant digits first, then the decimals.
    EXPECT_EQ(Formats::significant(12.3456, 5, 2), "12.35");
    EXPECT_EQ(Formats::significant(123456.7, 5, 2), "123 460.00");
    EXPECT_EQ(Formats::significant(0.5, 5, 2), "0.50");
    EXPECT_EQ(Formats::significant(1234.56789, 8, 2), "1 234.57");
    EXPECT_EQ(Formats::number(12.5), "12.5");
    EXPECT_EQ(Formats::number(3), "3");
    EXPECT_EQ(Formats::fixed(-0.001, 2), "0.00");
    EXPECT_EQ(Formats::date(QDate(2024, 3, 7)), "2024-03-07");
    EXPECT_EQ(Formats::time(QTime(9, 5, 7)), "09:05");
    EXPECT_EQ(Formats::time(QTime(9, 5, 7), true), "09:05:07");

    bool ok = false;
    // Blanks between digit groups and a comma as decimal mark are both accepted; text that is not
    // a number, or empty text, sets ok to false.
    EXPECT_DOUBLE_EQ(Formats::toNumber(" 1 234.5 ", &ok), 1234.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(Formats::toNumber("12,5", &ok), 12.5);
    EXPECT_TRUE(ok);
    Formats::toNumber("abc", &ok);
    EXPECT_FALSE(ok);
    Formats::toNumber("", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Formats::toDate(QStringLiteral("2024-03-07")), QDate(2024, 3, 7));
    // A date-time text in a QVariant gives its date, but a day-first text is not a valid date.
    EXPECT_EQ(Formats::toDate(QVariant(QStringLiteral("2024-03-07T10:00:00"))), QDate(2024, 3, 7));
    EXPECT_FALSE(Formats::toDate(QStringLiteral("07/03/2024")).isValid());
}

TEST(Colors, BlueGreenRedNumbers)
{
    // The lowest byte is red, the next green and the highest blue: 255 is red, 16711680 is blue,
    // and yellow (255, 255, 0) gives 65535.
    EXPECT_EQ(Colors::fromBgr(255), QColor(255, 0, 0));
    EXPECT_EQ(Colors::fromBgr(65280), QColor(0, 255, 0));
    EXPECT_EQ(Colors::fromBgr(16711680), QColor(0, 0, 255));
    EXPECT_EQ(Colors::toBgr(QColor(255, 255, 0)), 65535);
    EXPECT_EQ(Colors::toBgr(Colors::fromBgr(16777215)), 16777215);
}

TEST(Paths, StoredPathsAndCaseInsensitiveLookup)
{
    // Backslashes in stored paths become slashes, and join leaves a single separator between
    // parts.
    EXPECT_EQ(Paths::native("MDB\\DataKaldo.mdb"), "MDB/DataKaldo.mdb");
    EXPECT_EQ(Paths::join("/data/", "\\RTM\\Pres_1a.rtm"), "/data/RTM/Pres_1a.rtm");
    EXPECT_EQ(Paths::join({"/data", "JPG_PRES", "x.jpg"}), "/data/JPG_PRES/x.jpg");

    QTemporaryDir dir;
    const QString file = TestSupport::writeFile(dir.filePath("Valid/dbf/PRESC.DBF"), "x");
    // Each part of the path is matched without regard to case, and the path comes back as it is on
    // disk; a missing file gives an empty result, while resolve returns a missing file's path
    // unchanged.
    EXPECT_EQ(Paths::findExisting(dir.filePath("valid\\DBF\\presc.dbf")), file);
    EXPECT_EQ(Paths::findExisting(dir.filePath("Valid/dbf/PRESC.DBF")), file);
    EXPECT_TRUE(Paths::findExisting(dir.filePath("valid/dbf/missing.dbf")).isEmpty());
    EXPECT_EQ(Paths::resolve(dir.filePath("new/file.txt")), dir.filePath("new/file.txt"));

    // Whatever the input, the result keeps no "..", slash or backslash.
    for (const char* name : {"../../etc/passwd", "a\\..\\b", "..", "x/y"}) {
        const QString safe = Paths::safeFileName(name);
        EXPECT_FALSE(safe.contains("..") || safe.contains('/') || safe.contains('\\')) << safe;
    }
    EXPECT_EQ(Paths::safeFileName("0042-acte.pdf"), "0042-acte.pdf");
}

// The listings kept for one print call answer as the plain lookup does, one folder listed once.
TEST(Paths, FolderListingsAnswerAsTheLookupDoes)
{
    QTemporaryDir dir;
    TestSupport::writeFile(dir.filePath("JPG_PAF/0042-1.jpg"), "x");
    TestSupport::writeFile(dir.filePath("JPG_PAF/0042-1_RARU/Carte1.JPG"), "x");
    TestSupport::writeFile(dir.filePath("JPG_PAF/0042-1_RARU/carte1.jpg"), "x");
    TestSupport::writeFile(dir.filePath("JPG_PAF/0042-1_RARU/Legende1.jpg"), "x");
    Paths::FolderListings listings;
    // These paths include "." and ".." parts, a backslash separator and two files whose names
    // differ only in case; the cached listings must answer exactly as the plain lookup does.
    for (const char* path : {"JPG_PAF/0042-1.jpg", "jpg_paf/0042-1.JPG", "JPG_PAF/0042-1_raru/CARTE1.jpg",
                             "JPG_PAF/0042-1_RARU/carte1.jpg", "JPG_PAF/0042-1_RARU/legende1.JPG",
                             "JPG_PAF/0042-2.jpg", "JPG_PRES/250001.jpg", "JPG_PAF/./0042-1.jpg",
                             "JPG_PAF/0042-1_RARU/../0042-1.jpg", "JPG_PAF\\0042-1.jpg"}) {
        const QString asked = dir.filePath(path);
        EXPECT_EQ(listings.findExisting(asked), Paths::findExisting(asked)) << path;
    }
    EXPECT_TRUE(listings.findExisting(dir.filePath("jpg_paf/0042-1.jpg")).endsWith("/JPG_PAF/0042-1.jpg"));
    // A file added once its folder was listed is seen by the next call's listings only.
    TestSupport::writeFile(dir.filePath("JPG_PAF/0042-2.jpg"), "x");
    // A folder is listed once per object, so a file added afterwards stays unseen until a new
    // object is made.
    EXPECT_TRUE(listings.findExisting(dir.filePath("jpg_paf/0042-2.jpg")).isEmpty());
    EXPECT_EQ(Paths::FolderListings().findExisting(dir.filePath("jpg_paf/0042-2.jpg")),
              dir.filePath("JPG_PAF/0042-2.jpg"));
}

TEST(Translations, QtStandardTextsInFrench)
{
    QTranslator* translator = Translations::installQtFrench();
    // A null translator means Qt's French catalog was not found; the failure message names the
    // file and its package.
    ASSERT_NE(translator, nullptr) << "qtbase_fr.qm of qttranslations5-l10n";
    // The buttons of questions and input boxes, and the file dialog's labels.
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), "&Oui");
    EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text(), "&Non");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Annuler");
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    delete translator; // the other tests read Qt's texts untranslated
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), "Cancel");
}
