// The INI file: Windows reading rules, byte-for-byte writes, atomic replace.
#include "config/IniFile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "TestPlatform.h"

namespace fs = std::filesystem;
using quilo::IniFile;
using quilo::test::ReadFile;
using quilo::test::TestPlatform;

namespace {

std::string Join(std::initializer_list<std::string> lines, const std::string& le) {
    std::string s;
    for (const auto& l : lines) s += l + le;
    return s;
}

// Garbage that must survive any write untouched: control bytes, a NUL,
// bytes above 127, a lone CR and an "=" that makes it look like a key.
constexpr char kGarbageBytes[] = "\x01\x02\0\xff\xfe junk\r \x80=\x7f";
const std::string kGarbage(kGarbageBytes, sizeof kGarbageBytes - 1);

class IniFileTest : public ::testing::Test {
protected:
    TestPlatform platform;
    std::string path = platform.Root() + "conf/test.ini";
    std::string Put(const std::string& bytes) { return platform.WriteFile("conf/test.ini", bytes); }
    std::vector<std::string> FolderEntries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(platform.Root() + "conf"))
            names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(IniFileTest, ReadsFollowWindowsRules) {
    Put(Join({"orphan=outside",
              "[Main]",
              "Name = Alpha  ",
              "name=second",
              " Quoted = \"  spaced  \"",
              "single='x'",
              "mixed=\"abc'",
              "lonequote=\"",
              "  ; hidden=1",
              "# hidden2=1",
              "empty=",
              "\ttabbed\t=\ttv\t",
              "novalue",
              "a=b=c",
              "[main]",
              "later=ignored",
              "[Other]",
              "KEY=other",
              "[ Spaced ] trailing",
              "k=v",
              "[a]b]",
              "k=bracket"},
             "\r\n"));
    IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"main", "NAME", "Alpha"},       // case-insensitive, trimmed
        {"MAIN", "name", "Alpha"},       // first of duplicate keys
        {"main", "quoted", "  spaced  "},
        {"main", "single", "x"},
        {"main", "mixed", "\"abc'"},     // quotes that do not match stay
        {"main", "lonequote", "\""},
        {"main", "hidden", "dflt"},      // ";" comment
        {"main", "; hidden", "dflt"},
        {"main", "# hidden2", "dflt"},   // "#" comment
        {"main", "empty", ""},           // present but empty: not the default
        {"main", "tabbed", "tv"},
        {"main", "novalue", "dflt"},     // a line without "=" is no key
        {"main", "a", "b=c"},
        {"main", "later", "dflt"},       // a second [main] is not read
        {"", "orphan", "dflt"},          // lines before any section
        {"other", "key", "other"},
        {"spaced", "k", "v"},
        {"a]b", "k", "bracket"},         // name runs to the last "]"
        {"absent", "name", "dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected);
    }
}

TEST_F(IniFileTest, ReadIntegerAndBool) {
    Put(Join({"[n]", "dec=42", "neg=-17", "hex=0x1F", "HEXU=0XfF", "neghex=-0x10",
              "max=2147483647", "min=-2147483648", "over=2147483648", "under=-2147483649",
              "hexfull=0xFFFFFFFF", "hexover=0x100000000", "junk=12abc", "word=abc", "empty=",
              "bare0x=0x", "padded=   7   ", "quoted=\"5\"", "plus=+3", "float=1.5",
              "minus=-", "two=2", "zero=0"},
             "\n"));
    IniFile ini(path);
    struct Case {
        const char* key;
        std::int32_t expected;
    } cases[] = {
        {"dec", 42},       {"neg", -17},          {"hex", 31},       {"hexu", 255},
        {"neghex", -16},   {"max", 2147483647},   {"min", INT32_MIN}, {"over", -99},
        {"under", -99},    {"hexfull", -1},       {"hexover", -99},  {"junk", -99},
        {"word", -99},     {"empty", -99},        {"bare0x", -99},   {"padded", 7},
        {"quoted", 5},     {"plus", -99},         {"float", -99},    {"minus", -99},
        {"missing", -99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadInteger("n", c.key, -99), c.expected);
    }
    EXPECT_TRUE(ini.ReadBool("n", "two", false));
    EXPECT_FALSE(ini.ReadBool("n", "zero", true));
    EXPECT_TRUE(ini.ReadBool("n", "word", true));
    EXPECT_FALSE(ini.ReadBool("n", "word", false));
    EXPECT_TRUE(ini.ReadBool("n", "missing", true));
}

TEST_F(IniFileTest, WritesKeepEveryOtherByte) {
    for (std::string le : {"\r\n", "\n"}) {
        SCOPED_TRACE(le.size() == 2 ? "CRLF" : "LF");
        std::string head = Join({"; comment \x01 with bytes", "[A]", "  Key1 = old  ", kGarbage}, le);
        std::string tail = Join({"", "[B]", "k=v", "[a]", "Key1=second section"}, le);
        struct Case {
            const char* what;
            std::string section, key, value;
            std::string expected;
        } cases[] = {
            {"change keeps the key's spelling", "a", "KEY1", "new",
             Join({"; comment \x01 with bytes", "[A]", "Key1=new", kGarbage}, le) + tail},
            {"insert after the section's last non-blank line", "A", "added", "1",
             head + "added=1" + le + tail},
            {"append a missing section", "C", "x", "y",
             head + tail + "[C]" + le + "x=y" + le},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            Put(head + tail);
            IniFile ini(path);
            ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
            EXPECT_EQ(ReadFile(path), c.expected);
            EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.value);
        }
    }
}

TEST_F(IniFileTest, ChangedLineKeepsItsOwnLineEnd) {
    // First line end CRLF, the key's line ends in LF: the key keeps LF, a
    // new key gets the file's CRLF.
    Put("[s]\r\nk=1\nlast=2\r\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteInteger("s", "k", 7));
    ASSERT_TRUE(ini.WriteBool("s", "flag", true));
    EXPECT_EQ(ReadFile(path), "[s]\r\nk=7\nlast=2\r\nflag=1\r\n");
}

TEST_F(IniFileTest, MegabyteLineOfBinarySurvives) {
    std::string big(1 << 20, 'x');
    for (std::size_t i = 0; i < big.size(); i += 97) big[i] = char(i % 7 == 0 ? 0 : 0x80 + i % 100);
    Put("[s]\r\n" + big + "\r\nk=1\r\n[t]\r\n" + big);
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("s", "k", "2"));
    ASSERT_TRUE(ini.WriteString("t", "n", "3"));
    EXPECT_EQ(ReadFile(path), "[s]\r\n" + big + "\r\nk=2\r\n[t]\r\n" + big + "\r\nn=3\r\n");
}

TEST_F(IniFileTest, FileWithoutFinalLineEnd) {
    struct Case {
        const char* what;
        std::string before, section, key, value, after;
    } cases[] = {
        {"change the last line", "[s]\nk=1", "s", "k", "9", "[s]\nk=9"},
        {"insert after the last line", "[s]\r\nk=1", "s", "n", "2", "[s]\r\nk=1\r\nn=2\r\n"},
        {"insert after a bare header", "[s]", "s", "n", "2", "[s]\r\nn=2\r\n"},
        {"append a section", "[s]\nk=1", "t", "x", "1", "[s]\nk=1\n[t]\nx=1\n"},
        // A last line that ends in a CR without LF reads as if the CR were
        // its line end; the write adds the LF, so the line reads as before
        // and the new line stands on its own.
        {"insert after a last line ending in a lone CR", "[s]\r\nk=1\r", "s", "n", "2",
         "[s]\r\nk=1\r\nn=2\r\n"},
        {"insert after a bare header ending in a lone CR", "[s]\r", "s", "n", "2", "[s]\r\nn=2\r\n"},
        {"insert after a header with CRs inside and at its end", "[s]\r\x08 k\r\r", "s", "n", "2",
         "[s]\r\x08 k\r\r\nn=2\r\n"},
        {"append a section after a lone CR", "[s]\r\nk=1\r", "t", "x", "1",
         "[s]\r\nk=1\r\n[t]\r\nx=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.before);
        const std::string kept = IniFile(path).ReadString("s", "k", "(none)");
        ASSERT_TRUE(IniFile(path).WriteString(c.section, c.key, c.value));
        EXPECT_EQ(ReadFile(path), c.after);
        EXPECT_EQ(IniFile(path).ReadString(c.section, c.key, ""), c.value);
        if (c.section != "s" || c.key != "k") {
            EXPECT_EQ(IniFile(path).ReadString("s", "k", "(none)"), kept);
        }
    }
}

TEST_F(IniFileTest, MissingFileIsCreatedWithCrlf) {
    fs::create_directories(platform.Root() + "conf");
    IniFile ini(path);
    EXPECT_FALSE(ini.SectionExists("s"));
    EXPECT_EQ(ini.ReadString("s", "k", "d"), "d");
    ASSERT_TRUE(ini.WriteString("s", "k", "v"));
    ASSERT_TRUE(ini.WriteInteger("s", "n", -5));
    EXPECT_EQ(ReadFile(path), "[s]\r\nk=v\r\nn=-5\r\n");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"test.ini"});
}

TEST_F(IniFileTest, DuplicatesWriteAndDeleteTheFirst) {
    Put("[s]\nk=1\nK=2\n[S]\nk=3\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("S", "k", "x"));
    EXPECT_EQ(ReadFile(path), "[s]\nk=x\nK=2\n[S]\nk=3\n");
    ASSERT_TRUE(ini.DeleteKey("s", "K"));
    EXPECT_EQ(ReadFile(path), "[s]\nK=2\n[S]\nk=3\n");
    EXPECT_TRUE(ini.ValueExists("s", "k"));  // the duplicate is now the first
    ASSERT_TRUE(ini.DeleteKey("s", "k"));
    EXPECT_FALSE(ini.ValueExists("s", "k"));
    EXPECT_TRUE(ini.SectionExists("S"));
    EXPECT_TRUE(ini.DeleteKey("s", "absent"));
    EXPECT_EQ(ReadFile(path), "[s]\n[S]\nk=3\n");
}

TEST_F(IniFileTest, SectionListings) {
    Put("x=0\n[One]\nb = 2\n; c=3\nA=\"1\"\n\n[two]\nz=9\n[one]\nq=1\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadSection("ONE"), (std::vector<std::string>{"b", "A"}));
    EXPECT_EQ(ini.ReadSectionValues("one"), (std::vector<std::string>{"b=2", "A=1"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"One", "two", "one"}));
    EXPECT_TRUE(ini.ReadSection("none").empty());
}

TEST_F(IniFileTest, UnstorableNamesAndValuesAreRefused) {
    const std::string before = "[s]\nk=1\n";
    Put(before);
    IniFile ini(path);
    EXPECT_FALSE(ini.WriteString("s", "k", "two\nlines"));
    EXPECT_FALSE(ini.WriteString("s", "a=b", "1"));
    EXPECT_FALSE(ini.WriteString("s", "  ", "1"));
    EXPECT_FALSE(ini.WriteString("s\r", "k", "1"));
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(IniFileTest, PermissionsAreKeptAndLinksAreReplacedNotWrittenThrough) {
    Put("[s]\nk=1\n");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(IniFile(path).WriteString("s", "k", "2"));
    EXPECT_EQ(ReadFile(path), "[s]\nk=2\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A link in the file's place: the write replaces the link with a file of
    // its own and leaves the file it pointed to as it was.
    std::string link = platform.Root() + "conf/link.ini";
    fs::create_symlink(path, link);
    ASSERT_TRUE(IniFile(link).WriteString("s", "k", "3"));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(link), "[s]\nk=3\n");
    EXPECT_EQ(ReadFile(path), "[s]\nk=2\n");
    EXPECT_EQ(fs::status(link).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(IniFileTest, FailedWriteLeavesTheOriginal) {
    // A file size limit makes the temporary file's write fail the way a full
    // disk does, for any user.
    const std::string before = "[s]\r\nk=1\r\n";
    Put(before);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = IniFile(path).WriteString("s", "k", std::string(8192, 'v'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"test.ini"});  // no temporary left
}

// The id of a process that has ended (reaped, so no process has it until
// the system hands it out again).
pid_t EndedProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(IniFileTest, AWriteRemovesTheTemporaryFilesOfEndedWriters) {
    Put("[s]\r\nk=1\r\n");
    const std::string ended = std::to_string(EndedProcessId());
    const std::string running = std::to_string(::getppid());  // alive while the test runs
    const std::string self = std::to_string(::getpid());
    struct Case { std::string name; bool kept; } cases[] = {
        {".test.ini.tmp" + ended + "-0", false},     // as earlier versions named them
        {".test.ini.tmp" + ended + "-17", false},
        {".test.ini.tmp" + ended + "-aZ09bY18cX27", false},  // as they are named now
        {".test.ini.tmp" + running + "-aZ09bY18cX27", true},
        {".test.ini.tmp" + ended + "-aZ09bY18cX2", true},     // one letter short
        {".test.ini.tmp" + ended + "-aZ09bY18cX27d", true},   // one too many
        {".test.ini.tmp" + ended + "-aZ09bY18cX2.", true},
        {".test.ini.tmp" + running + "-3", true},    // a write in progress elsewhere
        {".test.ini.tmp" + self + "-999999", true},  // this process's own
        {".other.ini.tmp" + ended + "-0", true},     // another file's
        {".test.ini.tmp" + ended + "-", true},       // not the naming
        {".test.ini.tmp" + ended + "-1x", true},
        {".test.ini.tmp" + ended, true},
        {"test.ini.tmp" + ended + "-0", true},
        {".test.ini.tmpx-0", true},
    };
    for (const Case& c : cases) platform.WriteFile("conf/" + c.name, "left over");

    ASSERT_TRUE(IniFile(path).WriteString("s", "k", "2"));
    EXPECT_EQ(ReadFile(path), "[s]\r\nk=2\r\n");
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(platform.Root() + "conf/" + c.name), c.kept) << c.name;
    // The write's own temporary file is gone too: the folder holds the file
    // and the kept names only.
    std::size_t kept = 0;
    for (const Case& c : cases) kept += c.kept;
    EXPECT_EQ(FolderEntries().size(), kept + 1);
}

// Whoever may write the folder plants links (and files) at the names of
// the temporary file ahead of a write: at the names earlier versions used
// (the process id and a counter, all 200 a write would try) and at names
// shaped like the random ones used now. None is written through, and the
// write still goes through.
TEST_F(IniFileTest, PlantedTemporaryNamesAreNeverWrittenThroughNorStopAWrite) {
    Put("[s]\r\nk=1\r\n");
    platform.WriteFile("elsewhere/victim.txt", "the victim's");
    const std::string victim = platform.Root() + "elsewhere/victim.txt";
    const std::string self = std::to_string(::getpid());
    std::vector<std::string> planted;
    for (int n = 0; n < 200; ++n) planted.push_back(".test.ini.tmp" + self + "-" + std::to_string(n));
    for (const char* tail : {"AAAAAAAAAAAA", "zzzzzzzzzzzz", "000000000000"})
        planted.push_back(".test.ini.tmp" + self + "-" + tail);
    for (std::size_t i = 0; i < planted.size(); ++i) {
        if (i % 2)
            platform.WriteFile("conf/" + planted[i], "planted");
        else
            fs::create_symlink(victim, platform.Root() + "conf/" + planted[i]);
    }

    for (const char* value : {"2", "3"}) {
        ASSERT_TRUE(IniFile(path).WriteString("s", "k", value));
        EXPECT_EQ(ReadFile(path), std::string("[s]\r\nk=") + value + "\r\n");
    }
    EXPECT_EQ(ReadFile(victim), "the victim's");
    // Names of this running process are a write in progress to any later
    // write: they stay as they were.
    for (std::size_t i = 0; i < planted.size(); ++i) {
        const std::string p = platform.Root() + "conf/" + planted[i];
        if (i % 2)
            EXPECT_EQ(ReadFile(p), "planted") << planted[i];
        else
            EXPECT_TRUE(fs::is_symlink(p)) << planted[i];
    }
    EXPECT_EQ(FolderEntries().size(), planted.size() + 1) << "no temporary file of the writes is left";
}

TEST_F(IniFileTest, MissingFolderFailsWithoutCreatingIt) {
    std::string nowhere = platform.Root() + "absent/test.ini";
    EXPECT_FALSE(IniFile(nowhere).WriteString("s", "k", "v"));
    EXPECT_FALSE(fs::exists(platform.Root() + "absent"));
}

// Runs one write of k=2 in a child process. When this process is root, the
// child first gives up root for an unprivileged user, whom folder
// permissions bind as they bind a user's launcher (root passes them by).
// 1 when the write succeeded, 0 when it was refused, -1 when the child
// could not become that user.
int WriteInChild(const std::string& path, bool dropRoot, uid_t uid, gid_t gid) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(3);
        ::_exit(IniFile(path).WriteString("s", "k", "2") ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code == 1 ? 1 : code == 0 ? 0 : -1;
}

TEST_F(IniFileTest, ReadOnlyFolderFailsAndKeepsTheOriginal) {
    const std::string before = "[s]\nk=1\n";
    Put(before);
    const std::string folder = platform.Root() + "conf";
    const bool dropRoot = ::geteuid() == 0;
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (dropRoot) {
        if (const passwd* nobody = ::getpwnam("nobody")) {
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
        }
        // The user owns the folder, so only its mode can refuse the write,
        // and may pass through the temporary root to reach it.
        ASSERT_EQ(::chown(folder.c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod(platform.Root().c_str(), 0711), 0);
    }
    // With the folder writable the same child writes: what refuses it
    // below is the folder's mode and nothing else.
    ASSERT_EQ(WriteInChild(path, dropRoot, uid, gid), 1);
    ASSERT_EQ(ReadFile(path), "[s]\nk=2\n");
    Put(before);

    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const int written = WriteInChild(path, dropRoot, uid, gid);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"test.ini"});
}

}  // namespace

namespace {

TEST_F(IniFileTest, AFolderInPlaceOfTheFileReadsDefaultsAndIsNotReplaced) {
    fs::create_directories(path);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "k", "dflt"), "dflt");
    EXPECT_FALSE(ini.ValueExists("s", "k"));
    EXPECT_FALSE(ini.WriteString("s", "k", "v"));
    EXPECT_TRUE(fs::is_directory(path));
}

}  // namespace

// A batch: the file is read once, writes change the copy, reads see them,
// and the outermost end writes the file once with what the same writes made
// one by one would have left.
TEST_F(IniFileTest, ABatchWritesTheFileOnceAtItsEnd) {
    const std::string original = Join({"; kept", "[Main]", "a=1", "", "[Other]", "x=y"}, "\r\n");
    Put(original);
    auto writes = [](IniFile& f) {
        EXPECT_TRUE(f.WriteString("main", "a", "2"));
        EXPECT_TRUE(f.WriteInteger("Main", "b", 3));
        EXPECT_TRUE(f.WriteString("New", "k", "v"));
        EXPECT_TRUE(f.DeleteKey("Other", "x"));
        EXPECT_TRUE(f.WriteString("Main", "a", "4"));
    };
    const std::string one = platform.Root() + "conf/one.ini";
    platform.WriteFile("conf/one.ini", original);
    IniFile single(one);
    writes(single);

    IniFile f(path);
    platform.replaced.clear();
    f.BeginBatch();
    writes(f);
    f.BeginBatch();  // nested: only the outermost end writes
    EXPECT_EQ(f.ReadString("Main", "a", ""), "4");
    EXPECT_EQ(f.ReadInteger("main", "b", 0), 3);
    EXPECT_FALSE(f.ValueExists("Other", "x"));
    EXPECT_EQ(f.ReadSections(), (std::vector<std::string>{"Main", "Other", "New"}));
    EXPECT_TRUE(f.EndBatch());
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_TRUE(platform.replaced.empty());
    EXPECT_TRUE(f.EndBatch());
    EXPECT_EQ(platform.replaced, std::vector<std::string>{path});
    EXPECT_EQ(ReadFile(path), ReadFile(one));
    // Outside a batch every write goes to disk again.
    EXPECT_TRUE(f.WriteString("Main", "a", "5"));
    EXPECT_EQ(platform.replaced.size(), 2u);
    EXPECT_TRUE(f.EndBatch());  // an end without a batch does nothing
    EXPECT_EQ(platform.replaced.size(), 2u);
}

TEST_F(IniFileTest, BatchEndsWriteOnlyWhatChangedAndReportFailures) {
    struct Case {
        const char* name;
        bool exists;
        std::string folderFile;  // the file's path below the test root
        bool write;              // a write that changes the text
        bool written;            // the end replaces the file
        bool ok;                 // what the end returns
    };
    const Case cases[] = {
        {"unchanged", true, "conf/test.ini", false, false, true},
        {"same value", true, "conf/test.ini", false, false, true},
        {"changed", true, "conf/test.ini", true, true, true},
        {"missing, no write", false, "conf/new.ini", false, false, true},
        {"missing, written", false, "conf/new.ini", true, true, true},
        {"missing folder", false, "nofolder/x.ini", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("[s]\r\nk=v\r\n");
        const std::string file = platform.Root() + c.folderFile;
        if (!c.exists) fs::remove(file);
        IniFile f(file);
        platform.replaced.clear();
        f.BeginBatch();
        if (std::string(c.name) == "same value") {
            EXPECT_TRUE(f.WriteString("s", "k", "v"));
        }
        if (c.write) {
            EXPECT_TRUE(f.WriteString("s", "k", "w"));
        }
        EXPECT_EQ(f.EndBatch(), c.ok);
        EXPECT_EQ(platform.replaced.size(), c.written ? 1u : 0u);
        EXPECT_EQ(fs::exists(file), c.exists || (c.written && c.ok));
        if (c.written && c.ok) {
            EXPECT_EQ(f.ReadString("s", "k", ""), "w");
        }
    }
}

TEST_F(IniFileTest, ABatchOnAnUnreadableFileRefusesWritesAndAnOpenOneIsWrittenAtTheEnd) {
    fs::create_directories(path);  // a folder in place of the file
    {
        IniFile f(path);
        f.BeginBatch();
        EXPECT_FALSE(f.WriteString("s", "k", "v"));
        EXPECT_TRUE(f.EndBatch());
        EXPECT_TRUE(fs::is_directory(path));
    }
    fs::remove(path);
    Put("[s]\r\nk=v\r\n");
    {
        IniFile f(path);
        f.BeginBatch();
        f.BeginBatch();
        EXPECT_TRUE(f.WriteString("s", "k", "w"));
    }
    EXPECT_EQ(ReadFile(path), "[s]\r\nk=w\r\n");
}

