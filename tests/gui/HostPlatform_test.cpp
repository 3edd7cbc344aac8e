// The real platform of this machine: folders and their overrides, starting a
// program with a Windows-style parameter string, the user's private folders
// and a program started from one, the process list and the exclusive file
// lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocale>
#include <QStandardPaths>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "TestPlatform.h"
#include "platform/host/HostPlatform.h"

using namespace quilo;
namespace fs = std::filesystem;

namespace {

class HostPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "quilo-host-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A script that writes each argument it was given on a line of its own.
    std::string MakeRecorder(const std::string& name) {
        std::string path = dir + name;
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                            << dir << "args.tmp\"\nmv \"" << dir << "args.tmp\" \"" << dir
                            << "args.txt\"\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    std::string WaitForArgs() {
        std::string path = dir + "args.txt";
        // The launcher never waits for what it starts; the test waits for the
        // script to finish (not a timing assertion).
        for (int i = 0; i < 500 && !fs::exists(path); ++i) QTest::qWait(10);
        return test::ReadFile(path);
    }

    HostPlatform host;
    std::string dir;
};

TEST_F(HostPlatformTest, StartsAProgramWithItsParametersSplitLikeWindows) {
    ShellRequest r;
    r.file = MakeRecorder("mbdosmon.exe");
    r.params = "1 \"two words\" a\\\"b \"c:\\qv\\\\\"";
    ASSERT_TRUE(host.ShellExecute(r));
    EXPECT_EQ(WaitForArgs(), "1\ntwo words\na\"b\nc:\\qv\\\n");
}

TEST_F(HostPlatformTest, ArgumentsGivenOneByOneAreNeverSplit) {
    ShellRequest r;
    r.file = MakeRecorder("quilo-setup.run");
    r.params = "/dir=\"/a/q\" --install \"/dir=/b/qv/\"";  // only the readable form
    r.args = {"/dir=/a/q\" --install \"/dir=/b/qv/"};
    ASSERT_TRUE(host.ShellExecute(r));
    EXPECT_EQ(WaitForArgs(), "/dir=/a/q\" --install \"/dir=/b/qv/\n");
}

TEST_F(HostPlatformTest, MissingAndWindowsOnlyProgramsAreNotStarted) {
    ShellRequest r;
    r.file = dir + "missing.exe";
    EXPECT_FALSE(host.ShellExecute(r));
    if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) {
        std::string pe = dir + "sumatrapdf.exe";
        std::ofstream(pe) << "MZ\x90";
        fs::permissions(pe, fs::perms::owner_all);
        r.file = pe;
        EXPECT_FALSE(host.ShellExecute(r));
        EXPECT_FALSE(IsRunnableProgram(pe));
    }
    EXPECT_TRUE(IsRunnableProgram(MakeRecorder("tool.exe")));
}

// Documents and addresses go to the desktop's opener, found on PATH; what it
// answers comes back later without the window waiting: an opener that is
// missing or fails is reported with its status, one that succeeds or is
// still running is not. The opener is a script of the test's own.
TEST_F(HostPlatformTest, AnOpenerThatFailsOrIsMissingIsReported) {
    const std::string pdf = dir + "guide.pdf";
    std::ofstream(pdf) << "%PDF-1.4\n";
    const struct {
        const char* what;
        const char* opener;  // the script's body; null: no opener on PATH
        bool reported;
        OpenFailure::Reason reason;
        int status;
        const char* target;
    } cases[] = {
        {"the opener finds no program", "exit 3", true, OpenFailure::OpenerFailed, 3, nullptr},
        {"no opener on PATH", nullptr, true, OpenFailure::NoOpener, 0, nullptr},
        {"the opener succeeds", "exit 0", false, OpenFailure::NoOpener, 0, nullptr},
        {"the opener keeps running", "/bin/sleep 3", false, OpenFailure::NoOpener, 0, nullptr},
        {"an address", "exit 4", true, OpenFailure::OpenerFailed, 4, "https://www.marrowby.com/faq"},
    };
    const char* savedPath = std::getenv("PATH");
    const std::string oldPath = savedPath ? savedPath : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bin = dir + "bin/";
        fs::remove_all(bin);
        fs::create_directories(bin);
        if (c.opener) {
            std::ofstream(bin + "xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
            fs::permissions(bin + "xdg-open", fs::perms::owner_all);
        }
        setenv("PATH", bin.c_str(), 1);
        std::vector<OpenFailure> failures;
        host.SetOpenFailureHandler([&](const OpenFailure& f) { failures.push_back(f); });
        ShellRequest r;
        r.file = c.target ? c.target : pdf;
        host.ShellExecute(r);
        setenv("PATH", oldPath.c_str(), 1);
        // The verdict comes through the event loop; a success says nothing,
        // so those cases wait the whole second.
        for (int i = 0; i < 100 && failures.empty(); ++i) QTest::qWait(10);
        host.SetOpenFailureHandler(nullptr);
        if (!c.reported) {
            EXPECT_TRUE(failures.empty());
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].reason, c.reason);
        EXPECT_EQ(failures[0].exitStatus, c.status);
        EXPECT_EQ(failures[0].target, c.target ? std::string(c.target) : pdf);
    }
}

TEST_F(HostPlatformTest, FoldersFollowTheirEnvironmentOverrides) {
    ::setenv("QUILO_DESKTOP_DIR", (dir + "desk/").c_str(), 1);
    ::setenv("QUILO_PROGRAM_FILES_DIR", (dir + "progs").c_str(), 1);
    ::setenv("QUILO_COMMON_DOCS_DIR", (dir + "docs").c_str(), 1);
    ::setenv("QUILO_SYSTEM_ROOT", (dir + "root").c_str(), 1);
    EXPECT_EQ(host.SpecialFolder(0), dir + "desk");
    EXPECT_EQ(host.SpecialFolder(38), dir + "progs");
    EXPECT_EQ(host.SpecialFolder(46), dir + "docs");
    EXPECT_EQ(host.SpecialFolder(7), "");
    EXPECT_EQ(host.SystemRoot(), dir + "root/");
    for (const char* v : {"QUILO_DESKTOP_DIR", "QUILO_PROGRAM_FILES_DIR", "QUILO_COMMON_DOCS_DIR",
                          "QUILO_SYSTEM_ROOT"})
        ::unsetenv(v);
    EXPECT_EQ(host.SpecialFolder(38), "/opt");
    EXPECT_EQ(host.SystemRoot(), "/");
    EXPECT_FALSE(host.SpecialFolder(46).empty());
}

// The private folder of an upgrade goes into the first parent no other
// user can change: the runtime folder when it is the user's own, else the
// temporary folder. A file saved there is read back through the saved file
// and started from there.
TEST_F(HostPlatformTest, PrivateFoldersAreTheUsersOwnAndStartWhatWasSaved) {
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const char* savedTemp = std::getenv("TMPDIR");
    const std::string oldRuntime = savedRuntime ? savedRuntime : "";
    const std::string oldTemp = savedTemp ? savedTemp : "";
    const bool root = ::geteuid() == 0;
    // The temporary folder: sticky and the user's, as /tmp is root's.
    const std::string temp = dir + "tmp";
    fs::create_directories(temp);
    ASSERT_EQ(::chmod(temp.c_str(), 01777), 0);
    struct Case {
        const char* name;
        std::function<std::string()> runtime;  // makes the runtime folder, gives its path
        bool taken;                             // the runtime folder is used
        bool needsRoot;
    } cases[] = {
        {"the user's own runtime folder",
         [&] { fs::create_directories(dir + "run1"); ::chmod((dir + "run1").c_str(), 0700); return dir + "run1"; },
         true, false},
        {"a runtime folder others may write",
         [&] { fs::create_directories(dir + "run2"); ::chmod((dir + "run2").c_str(), 0777); return dir + "run2"; },
         false, false},
        {"a link to the user's own folder",
         [&] {
             fs::create_directories(dir + "run3");
             ::chmod((dir + "run3").c_str(), 0700);
             fs::create_directory_symlink(dir + "run3", dir + "run3link");
             return dir + "run3link";
         },
         false, false},
        {"a sticky folder of another user",
         [&] {
             fs::create_directories(dir + "run4");
             (void)!::chown((dir + "run4").c_str(), 65534, 65534);
             ::chmod((dir + "run4").c_str(), 01777);
             return dir + "run4";
         },
         false, true},
        {"no runtime folder", [&] { return dir + "missing"; }, false, false},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            skipped += std::string(c.name) + ": needs root to make a folder of another user. ";
            continue;
        }
        const std::string runtime = c.runtime();
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("TMPDIR", temp.c_str(), 1);
        std::unique_ptr<PrivateFolder> own = host.MakePrivateFolder();
        ASSERT_TRUE(own);
        const std::string expectedParent = (c.taken ? runtime : temp) + "/";
        EXPECT_EQ(own->Path().rfind(expectedParent, 0), 0u) << own->Path();
        struct stat st {};
        ASSERT_EQ(::lstat(own->Path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());

        const std::string marker = dir + "args.txt";
        fs::remove(marker);
        const std::string script = "#!/bin/sh\nprintf 'ran %s\\n' \"$1\" > \"" + dir + "args.tmp\"\nmv \"" + dir +
                                   "args.tmp\" \"" + marker + "\"\n";
        ASSERT_TRUE(own->Save("setup.run", script));
        EXPECT_FALSE(own->Save("other.run", "x")) << "one file per folder";
        std::string back;
        ASSERT_TRUE(own->ReadBack(back));
        EXPECT_EQ(back, script);
        EXPECT_TRUE(own->Intact());
        ASSERT_EQ(::lstat((own->Path() + "setup.run").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        own->Keep();
        ShellRequest r;
        r.file = own->Path() + "setup.run";
        r.args = {"/dir=/q/qv/"};
        ASSERT_TRUE(host.ShellExecute(r));
        EXPECT_EQ(WaitForArgs(), "ran /dir=/q/qv/\n");
        const std::string kept = own->Path();
        own.reset();
        EXPECT_TRUE(fs::exists(kept + "setup.run")) << "kept for the program started from it";
        fs::remove_all(kept);
    }
    // Without Keep the folder goes with its file; a swapped file is noticed.
    ::setenv("XDG_RUNTIME_DIR", (dir + "run1").c_str(), 1);
    {
        std::unique_ptr<PrivateFolder> own = host.MakePrivateFolder();
        ASSERT_TRUE(own);
        const std::string path = own->Path();
        ASSERT_TRUE(own->Save("setup.run", "checked"));
        std::string back;
        ASSERT_TRUE(own->ReadBack(back));
        std::ofstream(path + "other") << "swapped";
        fs::rename(path + "other", path + "setup.run");
        EXPECT_FALSE(own->Intact());
        fs::remove(path + "setup.run");
        own.reset();
        EXPECT_FALSE(fs::exists(path));
    }
    if (savedRuntime) ::setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
    if (savedTemp) ::setenv("TMPDIR", oldTemp.c_str(), 1); else ::unsetenv("TMPDIR");
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST_F(HostPlatformTest, ExecutableProcessesAndVersion) {
    std::string exe = host.ExecutablePath();
    EXPECT_EQ(fs::path(exe).filename(), "HostPlatform_test");
    EXPECT_EQ(host.ExecutableVersion(), QUILO_VERSION_TEXT);
    EXPECT_TRUE(host.IsWow64());
    auto images = host.ProcessImages();
    EXPECT_NE(std::find(images.begin(), images.end(), exe), images.end());
}

TEST_F(HostPlatformTest, ExclusiveLockKeepsOthersOut) {
    std::string path = dir + "quilo.log";
    auto first = host.OpenExclusive(path, true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Append("line\r\n"));
    EXPECT_EQ(host.OpenExclusive(path, false), nullptr);
    first.reset();
    auto again = host.OpenExclusive(path, false);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->Append("more\r\n"));
    again.reset();
    EXPECT_EQ(test::ReadFile(path), "line\r\nmore\r\n");
    EXPECT_EQ(host.OpenExclusive(dir + "missing.log", false), nullptr);
}

TEST_F(HostPlatformTest, ClockAndLocale) {
    DateTime local = host.ToLocal(host.Now());
    EXPECT_GE(local.year, 2024);
    EXPECT_FALSE(host.ShortDate(DateTime{2026, 12, 13}).empty());
    EXPECT_NE(host.ThousandsSeparator(), '\0');
    Rect area = host.DesktopWorkArea();
    EXPECT_GT(area.width, 0);
    EXPECT_GT(area.height, 0);
}

// The heap figure is the program's own: it grows by a block the program
// takes and falls again when the block is given back, in the sanitizer
// build as well as in the plain one.
TEST_F(HostPlatformTest, HeapUsageFollowsTheProgramsAllocations) {
    constexpr std::uint64_t kBlock = 32u << 20;
    // Other threads of the process may take or free a little meanwhile.
    constexpr std::uint64_t kSlack = kBlock / 8;
    const std::uint64_t before = host.HeapUsage();
    EXPECT_GT(before, 0u);
    auto block = std::make_unique<char[]>(kBlock);
    // The block escapes, so the compiler cannot leave the allocation out.
    asm volatile("" : : "r"(block.get()) : "memory");
    const std::uint64_t held = host.HeapUsage();
    block.reset();
    const std::uint64_t after = host.HeapUsage();
    EXPECT_GE(held + kSlack, before + kBlock) << before << " then " << held;
    EXPECT_LE(after + kBlock, held + kSlack) << held << " then " << after;
}

// A locale's group separator becomes the code page's byte (a no-break space
// stays one, never an ordinary blank that would change what LenientInt
// reads), or no separator when the code page has none.
TEST(HostLocaleText, GroupSeparatorAsAWindows1252Byte) {
    const struct {
        char16_t separator;
        char byte;
    } cases[] = {
        {u',', ','},      {u'.', '.'},         {u'\'', '\''},       {u' ', ' '},
        {0x00A0, '\xA0'}, {0x202F, '\xA0'},    {0x2007, '\xA0'},    {0x2019, '\x92'},
        {0x066C, '\0'},   {0x2009, '\0'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiGroupSeparator(QString(QChar(c.separator))), c.byte) << int(c.separator);
    EXPECT_EQ(AnsiGroupSeparator(QString()), '\0');
    EXPECT_EQ(AnsiGroupSeparator(QLocale(QLocale::French, QLocale::France).groupSeparator()), '\xA0');
}

// The message viewer's title carries the short date: in every locale it is
// text the code page holds, the locale's own where it can be, Latin digits
// in the locale's order where its digits or marks have no byte there.
TEST(HostLocaleText, ShortDatesAsWindows1252Text) {
    const QDate date(2026, 3, 7);
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale::c(), "7 Mar 2026"},
        {QLocale(QLocale::German, QLocale::Germany), "07.03.26"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/7/26"},
        {QLocale(QLocale::French, QLocale::France), "07/03/2026"},
        // Arabic-Indic digits and right-to-left marks: Latin digits, day first.
        {QLocale(QLocale::Arabic, QLocale::Egypt), "7/3/2026"},
        {QLocale(QLocale::Persian, QLocale::Iran), "2026/3/7"},
        {QLocale(QLocale::Hindi, QLocale::India), "7/3/26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const std::string text = AnsiShortDate(c.locale, date);
        EXPECT_EQ(text, c.expected);
        // Every byte reads back as a character of the code page.
        for (unsigned char b : text) EXPECT_TRUE(b >= 0x20 && (b < 0x80 || b >= 0xA0)) << int(b);
    }
}

TEST(HostLocaleText, TimeDesignatorsAsWindows1252Text) {
    EXPECT_EQ(AnsiTimeDesignator(QStringLiteral("vorm."), false), "vorm.");
    EXPECT_EQ(AnsiTimeDesignator(QStringLiteral("p.m."), true), "p.m.");
    EXPECT_EQ(AnsiTimeDesignator(QString::fromUtf8("\u00e0 midi"), true), "\xE0 midi");
    // Nothing the code page can write: the English designators.
    EXPECT_EQ(AnsiTimeDesignator(QString::fromUtf8("\u5348\u524d"), false), "AM");
    EXPECT_EQ(AnsiTimeDesignator(QString(), true), "PM");
    HostPlatform host;
    EXPECT_FALSE(host.TimeDesignator(false).empty());
    EXPECT_FALSE(host.TimeDesignator(true).empty());
}

}  // namespace
