// Reading FTP listing lines of Windows and Unix servers, and the parent of a remote folder.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "exchange/FtpListing.h"

namespace {

// One expected reading of a listing line: the server kind, the four predicates, and the name
// checked only when the line is a directory, file or link.
struct Line {
    const char* text;
    bool windows;
    bool directory, file, link, readable;
    const char* name;
};

TEST(FtpListing, LinesOfBothServerKinds)
{
    // Windows folders are marked by <DIR> in either case. Unix lines go by the first mode letter,
    // a capital D included, and tolerate a leading space and a trailing carriage return. readable
    // follows the last read bit: drwxr-x--- and -rw------- are not readable. A link's name keeps
    // its " -> target".
    const Line lines[] = {
        {"12-01-23  10:15AM       <DIR>          Cartes 2023", true, true, false, false, true, "Cartes 2023"},
        {"12-01-23  10:15AM       <dir>          bas", true, true, false, false, true, "bas"},
        {"12-01-23  10:15AM              1234 plan.pdf", true, false, true, false, true, "plan.pdf"},
        {"  drwxr-xr-x   2 ftp ftp 4096 Jan 10 12:00 photos\r", false, true, false, false, true, "photos"},
        {"drwxr-x---   2 ftp ftp 4096 Jan 10 12:00 prive", false, true, false, false, false, "prive"},
        {"-rw-r--r--   1 ftp ftp  512 Jan 10  2022 lot 12.txt", false, false, true, false, true, "lot 12.txt"},
        {"-rw-------   1 ftp ftp  512 Jan 10  2022 secret", false, false, true, false, false, "secret"},
        {"lrwxrwxrwx   1 ftp ftp    6 Jan 10 12:00 actuel -> photos", false, false, false, true, true, "actuel -> photos"},
        {"Drwxr-xr-x 2 a b 1 Jan 1 1 D", false, true, false, false, true, "D"},
        {"total 12", false, false, false, false, false, "total 12"},
    };
    for (const Line& l : lines) {
        const QString text = QString::fromUtf8(l.text);
        EXPECT_EQ(IsDirectoryLine(text, l.windows), l.directory) << l.text;
        EXPECT_EQ(IsFileLine(text, l.windows), l.file) << l.text;
        EXPECT_EQ(IsLinkLine(text, l.windows), l.link) << l.text;
        EXPECT_EQ(IsReadableLine(text, l.windows), l.readable) << l.text;
        // "total 12" is none of the kinds, so its name is not checked.
        if (l.directory || l.file || l.link) EXPECT_EQ(ListingFileName(text, l.windows), l.name) << l.text;
    }
    EXPECT_EQ(LinkTargetName("actuel -> photos"), "actuel");
    EXPECT_EQ(LinkTargetName("seul"), "seul");
}

TEST(FtpListing, ServerSystemAndParentFolder)
{
    // Any reply that holds "Windows" in any case counts as a Windows server.
    EXPECT_TRUE(DetectFtpServerSystem("Windows_NT"));
    EXPECT_TRUE(DetectFtpServerSystem("WINDOWS version 10"));
    EXPECT_FALSE(DetectFtpServerSystem("UNIX Type: L8"));
    // A trailing slash is kept on the parent, and "/" is its own parent. "/a/b" without a slash
    // gives "/a/", and a path with no slash comes back unchanged.
    const std::pair<const char*, const char*> parents[] = {
        {"/a/b/", "/a/"}, {"/a/", "/"}, {"/", "/"}, {"/a/b", "/a/"}, {"a/b/", "a/"}, {"sans", "sans"},
    };
    for (const auto& [path, parent] : parents) EXPECT_EQ(ParentFtpDirectory(path), parent) << path;
}

} // namespace
