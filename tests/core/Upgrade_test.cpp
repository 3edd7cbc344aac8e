// The self-upgrade against a real local HTTPS maker site: the offer and its
// texts, the download with the progress window, the maker's signature, the
// installer's name, the earlier installer in the maker's folder, and the
// start of the installer. The user's answers come from scripted dialogs; the
// installer's start is recorded by the test platform.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MakerSite.h"
#include "PublishFormats.h"
#include "Signing.h"
#include "TestHelpers.h"
#include "TestPlatform.h"
#include "config/ConfigData.h"
#include "app/StartupOffers.h"
#include "net/WebAccess.h"
#include "support/uLogging.h"
#include "versions/InstallerSignature.h"
#include "versions/mbVers.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

using test::ReadFile;

const publish::KeyPair& MakerKeys() {
    static const publish::KeyPair keys = publish::GenerateKeyPair();
    return keys;
}
std::string MakerKeyHex() { return publish::HexOf(publish::RawPublicKey(MakerKeys().publicPem)); }

// An installer of some size (several progress pieces), different per seed.
std::string InstallerBytes(char seed, std::size_t size = 40000) {
    std::string s = "#!/bin/sh\n# installer\n";
    for (std::size_t i = s.size(); i < size; ++i) s += char('a' + (i * 7 + std::size_t(seed)) % 26);
    return s;
}

std::vector<std::string> LogTexts(const std::string& path) {
    std::vector<std::string> texts;
    for (const std::string& e : test::LogEntries(path)) texts.push_back(test::WithoutNesting(e));
    return texts;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// A shell script run as the installer runs: "sh <file>" in the file's
// folder. It says "ready" once it runs and then waits for its input to end.
class RunningScript {
public:
    explicit RunningScript(const std::string& path) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        posix_spawn_file_actions_addchdir_np(&actions, fs::path(path).parent_path().c_str());
        const std::string file = fs::path(path).filename().string();
        char* argv[] = {const_cast<char*>("sh"), const_cast<char*>(file.c_str()), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        char buf[6] = {};
        ready_ = pid_ > 0 && ::read(out[0], buf, 5) == 5 && std::string(buf) == "ready";
        ::close(out[0]);
    }
    ~RunningScript() { End(); }
    bool Ready() const { return ready_; }
    void End() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    bool ready_ = false;
};

class UpgradeTest : public ::testing::Test {
protected:
    UpgradeTest() {
        saved_ = DefaultWebTimeouts();
        SetDefaultWebTimeouts({5, 3});
        platform.SetLocal({2026, 12, 13, 10, 0, 0, 0});
        platform.version = "3.56.0.4";
        fs::create_directories(platform.Root() + "docs");
        Publish("quilo-setup-3.57.0.1.run", "3.57.0.1");
        PutInstaller("quilo-setup-3.57.0.1.run", installer, true);
    }
    ~UpgradeTest() override {
        if (ConfigData) FreeConfig();
        ResetLogging();
        SetDefaultWebTimeouts(saved_);
    }

    void Publish(const std::string& installerName, const std::string& newest,
                 const std::string& lowest = "3.50.0.0") {
        platform.WriteFile("site/exes/mbvers.dat",
                           publish::PackVersions("[upgrades=exes]\r\nquilo=" + lowest + "," + newest +
                                                     ",12/10/2026," + installerName +
                                                     "\r\n[r]\r\n[alerts=msgs]\r\n[end]\r\n",
                                                 true));
    }
    void PutInstaller(const std::string& name, const std::string& bytes, bool sign) {
        platform.WriteFile("site/exes/" + name, bytes);
        if (sign) platform.WriteFile("site/exes/" + name + ".sig", publish::Sign(MakerKeys().privatePem, bytes));
    }
    tConfigData& Start(const std::string& key) {
        ResetLogging();
        CreateConfig(platform.exePath);
        ConfigData->WriteString("quilo", "makerkey", key);
        ConfigData->InternetChecks();
        return *ConfigData;
    }
    std::string Target(const std::string& name = "quilo-setup-3.57.0.1.run") const {
        return platform.Root() + "docs/marrowby/" + name;
    }
    std::vector<std::string> Log() const { return LogTexts(platform.Root() + "qv/quilo.log"); }
    // The one "Update Failed" box shown.
    const TaskDialogSpec& FailureBox() {
        EXPECT_FALSE(dialogs.dialogs.empty());
        const TaskDialogSpec& box = dialogs.dialogs.back();
        EXPECT_EQ(box.title, "Update Failed");
        EXPECT_EQ(box.icon, IconError);
        return box;
    }
    int Requests(const std::string& path) const {
        int n = 0;
        for (const auto& r : site.Requests()) n += r.path == path;
        return n;
    }

    test::TestPlatform platform;
    test::ScriptedDialogs dialogs;
    test::MakerSite site{platform.Root() + "site"};
    const std::string installer = InstallerBytes('x');

private:
    WebTimeouts saved_;
};

TEST_F(UpgradeTest, AcceptedOfferDownloadsChecksSavesAndStartsTheInstaller) {
    tConfigData& config = Start(MakerKeyHex());
    ASSERT_EQ(config.FUpgradeVersion, "3.57.0.1");
    dialogs.answers = {{IdYes, false}};

    EXPECT_TRUE(doCheckUpgrade(config, false));

    // The question, exactly as the user reads it.
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Upgrade Available");
    EXPECT_EQ(dialogs.dialogs[0].instruction,
              "A new version of Quillon Start Program is available\r\nfor a free upgrade. The new "
              "version is build number 3.57.0.1.\r\n\r\nInstall the new version now?");
    EXPECT_EQ(dialogs.dialogs[0].buttons, BtnYes | BtnNo);
    // The progress window: made once, told what and how much, shown, removed.
    ASSERT_EQ(dialogs.progress.size(), 1u);
    const test::ProgressRecord& p = dialogs.progress[0];
    EXPECT_EQ(p.title, "Quillon Start Program");
    EXPECT_EQ(p.fileName, "quilo-setup-3.57.0.1.run");
    EXPECT_EQ(p.total, installer.size());
    EXPECT_TRUE(p.coloured && p.shown && p.destroyed);
    ASSERT_FALSE(p.positions.empty());
    EXPECT_EQ(p.positions.back(), installer.size());
    EXPECT_FALSE(config.FVersions->FWeb->OnProgress) << "the callback is cleared after the download";
    // Saved byte for byte into a new folder of the user's own, runnable by
    // the user alone, and started from there with the launcher's folder.
    ASSERT_EQ(platform.privateFolders.size(), 1u);
    const std::string own = platform.privateFolders[0];
    EXPECT_EQ(own.rfind(platform.privateParent + "/", 0), 0u) << own;
    struct stat st {};
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(ReadFile(own + "quilo-setup-3.57.0.1.run"), installer);
    ASSERT_EQ(lstat((own + "quilo-setup-3.57.0.1.run").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(platform.shellCalls[0].verb, "open");
    EXPECT_EQ(platform.shellCalls[0].file, own + "quilo-setup-3.57.0.1.run");
    EXPECT_EQ(platform.startedBytes[0], installer);
    // The copy in the maker's folder, for the record.
    EXPECT_EQ(ReadFile(Target()), installer);
    EXPECT_EQ(platform.shellCalls[0].params, "/dir=\"" + platform.Root() + "qv/\"");
    EXPECT_EQ(platform.shellCalls[0].args, std::vector<std::string>{"/dir=" + platform.Root() + "qv/"});
    EXPECT_EQ(platform.shellCalls[0].show, 1);

    const std::vector<std::string> log = Log();
    for (const char* line : {"doCheckUpgrade.start", "doCheckUpgradeGetNewVersion", "Mbvers.GetUpgrade",
                             "Mbvers.GetUpgrade.Progress.create", "Mbvers.GetUpgrade.fww.getfile",
                             "Mbvers.GetUpgrade.RunUpgrade", "Mbvers.GetUpgrade.run.Save",
                             "Mbvers.GetUpgrade.Run.ShellExecute", "doCheckUpgrade.GetNewVersion.done",
                             "doCheckUpgrade.done"})
        EXPECT_TRUE(Contains(log, line)) << line;
    EXPECT_TRUE(Contains(log, "Mbvers.GetUpgrade.Filesize " + std::to_string(installer.size())));
    EXPECT_TRUE(config.VersionsValid()) << "an upgrade leaves the versions data alone";
}

TEST_F(UpgradeTest, AnInstallerWithoutTheMakersSignatureIsNeverStarted) {
    const std::string other = InstallerBytes('y');
    const std::string validSig = publish::Sign(MakerKeys().privatePem, installer);
    const publish::KeyPair stranger = publish::GenerateKeyPair();
    struct Case {
        const char* name;
        std::string key;
        std::string signature;  // "-": no signature file
        const char* instructionStart;
    } cases[] = {
        {"no key configured", "", validSig, "This copy of the program has no valid key"},
        {"a key that is no key", "12345", validSig, "The key this copy of the program has"},
        {"no signature file", MakerKeyHex(), "-", "The installer quilo-setup-3.57.0.1.run came without"},
        {"truncated signature", MakerKeyHex(), validSig.substr(0, 40), "The installer quilo-setup-3.57.0.1.run came without"},
        {"signature of another file", MakerKeyHex(), publish::Sign(MakerKeys().privatePem, other),
         "The installer quilo-setup-3.57.0.1.run does not carry"},
        {"signed by another key", MakerKeyHex(), publish::Sign(stranger.privatePem, installer),
         "The installer quilo-setup-3.57.0.1.run does not carry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(platform.Root() + "site/exes/quilo-setup-3.57.0.1.run.sig");
        if (std::string(c.signature) != "-")
            platform.WriteFile("site/exes/quilo-setup-3.57.0.1.run.sig", c.signature);
        dialogs.dialogs.clear();
        tConfigData& config = Start(c.key);
        EXPECT_FALSE(config.GetNewVersion());
        const TaskDialogSpec& box = FailureBox();
        EXPECT_EQ(box.instruction.rfind(c.instructionStart, 0), 0u) << box.instruction;
        EXPECT_NE(box.content.find("quilo-setup-3.57.0.1.run Install Error"), std::string::npos);
        EXPECT_TRUE(platform.shellCalls.empty());
        EXPECT_FALSE(fs::exists(Target())) << "an unchecked installer is not even saved";
        // Checked in a folder of the user's own, which goes with it (a
        // key refused before the download makes none).
        for (const std::string& own : platform.privateFolders) EXPECT_FALSE(fs::exists(own)) << own;
        FreeConfig();
    }
}

// Keys of small order accept a signature of zeros for any file: they are
// refused as keys before anything is fetched.
TEST_F(UpgradeTest, DegenerateKeysAreRefusedBeforeAnythingIsDownloaded) {
    const std::string forged = std::string(1, '\x01') + std::string(63, '\0');
    PutInstaller("quilo-setup-3.57.0.1.run", installer, false);
    platform.WriteFile("site/exes/quilo-setup-3.57.0.1.run.sig", forged);
    for (const char* key : {"0100000000000000000000000000000000000000000000000000000000000000",
                            "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                            "0000000000000000000000000000000000000000000000000000000000000080",
                            "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
                            "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"}) {
        SCOPED_TRACE(key);
        dialogs.dialogs.clear();
        tConfigData& config = Start(key);
        const std::size_t before = site.Requests().size();
        EXPECT_FALSE(config.GetNewVersion());
        EXPECT_NE(FailureBox().instruction.find("is not a valid key"), std::string::npos);
        EXPECT_EQ(site.Requests().size(), before) << "nothing is fetched with it";
        EXPECT_TRUE(platform.shellCalls.empty());
        EXPECT_FALSE(fs::exists(Target()));
        FreeConfig();
    }
}

TEST_F(UpgradeTest, AnInstallerInAFolderOfTheUpgradeFolderIsSavedUnderItsOwnName) {
    Publish("quilo/v3/setup-3.57.run", "3.57.0.1");
    PutInstaller("quilo/v3/setup-3.57.run", installer, true);
    dialogs.answers = {{IdYes, false}};
    tConfigData& config = Start(MakerKeyHex());

    EXPECT_TRUE(doCheckUpgrade(config, false));

    const auto requests = site.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const site::SeenRequest& r) {
        return r.method == "GET" && r.path == "/exes/quilo/v3/setup-3.57.run";
    }));
    ASSERT_EQ(dialogs.progress.size(), 1u);
    EXPECT_EQ(dialogs.progress[0].fileName, "setup-3.57.run");
    EXPECT_EQ(ReadFile(Target("setup-3.57.run")), installer);
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    ASSERT_EQ(platform.privateFolders.size(), 1u);
    EXPECT_EQ(platform.shellCalls[0].file, platform.privateFolders[0] + "setup-3.57.run");
    EXPECT_EQ(platform.startedBytes[0], installer);
}

TEST_F(UpgradeTest, InstallerNamesThatLeaveTheMakersFolderAreRefused) {
    for (const char* name : {"../x.run", "..", "sub/../x.run", "./x.run", "sub/./x.run", "/x.run",
                             "sub//x.run", "sub/", "..\\x.run", "sub\\x.run", "sub/a\tb/x.run", "sub/x\x01.run"}) {
        SCOPED_TRACE(name);
        Publish(name, "3.57.0.1");
        dialogs.dialogs.clear();
        tConfigData& config = Start(MakerKeyHex());
        const std::size_t before = site.Requests().size();
        EXPECT_FALSE(config.GetNewVersion());
        EXPECT_NE(FailureBox().instruction.find("which is not a file below the upgrade folder"), std::string::npos);
        EXPECT_EQ(site.Requests().size(), before) << "nothing is fetched for it";
        EXPECT_TRUE(platform.shellCalls.empty());
        FreeConfig();
    }
    EXPECT_FALSE(fs::exists(platform.Root() + "docs/x.run"));
}

TEST_F(UpgradeTest, InstallerNamesOfTheLaunchersOwnFilesAreRefused) {
    platform.WriteFile("docs/marrowby/MBCommon.ini", "[messagelog]\r\nHist2612=1,1,x\r\n");
    for (const char* name : {"MBCommon.ini", "mbcommon.INI", "mbvers.dat", "MBVERS.DAT"}) {
        SCOPED_TRACE(name);
        // Signed by the maker: only the name is wrong.
        Publish(name, "3.57.0.1");
        PutInstaller(name, installer, true);
        dialogs.dialogs.clear();
        tConfigData& config = Start(MakerKeyHex());
        const std::string copy = ReadFile(platform.Root() + "docs/marrowby/mbvers.dat");
        const std::size_t before = site.Requests().size();
        EXPECT_FALSE(config.GetNewVersion());
        EXPECT_NE(FailureBox().instruction.find("which is a file of this program in Marrowby's folder"),
                  std::string::npos);
        EXPECT_EQ(site.Requests().size(), before) << "nothing is fetched for it";
        EXPECT_TRUE(platform.shellCalls.empty());
        EXPECT_EQ(ReadFile(platform.Root() + "docs/marrowby/MBCommon.ini"),
                  "[messagelog]\r\nHist2612=1,1,x\r\n");
        EXPECT_EQ(ReadFile(platform.Root() + "docs/marrowby/mbvers.dat"), copy);
        FreeConfig();
        fs::remove(platform.Root() + "site/exes/" + std::string(name));
        fs::remove(platform.Root() + "site/exes/" + std::string(name) + ".sig");
    }
}

// A quote in the launcher's folder name would end the quoted folder of a
// parameter string and let the rest of the name pass as more arguments: the
// installer gets its folder as one argument, built directly.
TEST_F(UpgradeTest, AFolderNameWithQuotesReachesTheInstallerAsOneArgument) {
    const std::string folder = platform.Root() + "q\" --install \"/dir=" + platform.Root() + "elsewhere/qv/";
    fs::create_directories(folder);
    platform.exePath = folder + "quilo.exe";
    tConfigData& config = Start(MakerKeyHex());
    EXPECT_TRUE(config.GetNewVersion());
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(platform.shellCalls[0].args, std::vector<std::string>{"/dir=" + folder});
}

// Someone who could write the maker's folder once left a link in the
// installer's place, pointing to a file the user can write. The user, who
// cannot write the maker's folder, must not get the installer written over
// that file (and started from there): the save fails instead.
TEST_F(UpgradeTest, TheInstallerIsNeverWrittenThroughALinkInItsPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t kNobody = 65534;
    const std::string victim = platform.Root() + "elsewhere/notes.txt";
    platform.WriteFile("elsewhere/notes.txt", "the user's notes");
    fs::create_directories(platform.Root() + "docs/marrowby");
    fs::create_symlink(victim, Target());
    tConfigData& config = Start(MakerKeyHex());
    // The user may write the program folder and the file the link names, not
    // the maker's folder.
    for (const std::string& dir : {platform.Root(), platform.Root() + "docs", platform.Root() + "docs/marrowby"})
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(platform.Root() + "qv", fs::perms::all);
    fs::permissions(platform.Root() + "elsewhere", fs::perms::all);
    // The user's own folders are made where the user alone may write.
    fs::create_directories(platform.privateParent);
    ASSERT_EQ(::chown(platform.privateParent.c_str(), kNobody, kNobody), 0);
    fs::permissions(platform.privateParent, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(victim, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    ASSERT_EQ(::seteuid(kNobody), 0);
    const bool started = config.GetNewVersion();
    ASSERT_EQ(::seteuid(0), 0);
    EXPECT_FALSE(started);
    EXPECT_TRUE(ReadFile(victim) == "the user's notes") << "the file the link named was written";
    EXPECT_TRUE(platform.shellCalls.empty());
    EXPECT_EQ(FailureBox().instruction, "The new installer could not be saved as\r" + Target() + ".");
}

// Another user of the machine who may write the maker's shared folder (as
// a common documents folder is meant to be) renames a script of theirs over
// the installer the moment it appears there. The launcher starts the file
// it checked, from the user's own folder: the script never runs, whenever
// the swap lands. The launcher really runs what it starts here; the
// installer and the script each leave their word in a marker file.
class InstallerSwap {
public:
    InstallerSwap(std::string folder, std::string name, std::string script)
        : folder_(std::move(folder)), target_(folder_ + name), temp_(folder_ + ".swap-" + name),
          script_(std::move(script)) {}
    ~InstallerSwap() { Stop(); }

    // A thread of the test process (the same user as the launcher).
    void StartThread() {
        thread_ = std::thread([this] {
            while (!stop_) {
                Step();
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    // A process of the user nobody: false when it could not become nobody.
    bool StartProcessAs(uid_t uid, gid_t gid) {
        int ready[2];
        if (::pipe(ready) != 0) return false;
        // After fork only system calls: the paths and bytes are ready now.
        const char* target = target_.c_str();
        const char* temp = temp_.c_str();
        const char* bytes = script_.data();
        const std::size_t size = script_.size();
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            const char ok = ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            if (ok != '1') ::_exit(3);
            ino_t swapped = 0;
            for (;;) {
                struct stat st {};
                if (::lstat(target, &st) == 0 && st.st_ino != swapped) {
                    const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0755);
                    if (fd >= 0) {
                        (void)!::write(fd, bytes, size);
                        ::close(fd);
                        if (::rename(temp, target) == 0 && ::lstat(target, &st) == 0) swapped = st.st_ino;
                    }
                }
                const timespec pause{0, 100000};
                ::nanosleep(&pause, nullptr);
            }
        }
        ::close(ready[1]);
        char ok = '0';
        const bool became = child_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
        return became;
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }
    // Whether the script lies in the installer's place (up to 5 s).
    bool WaitForSwap() const {
        for (int i = 0; i < 500; ++i) {
            if (ReadFile(target_) == script_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void Step() {
        struct stat st {};
        if (::lstat(target_.c_str(), &st) != 0 || st.st_ino == swapped_) return;
        {
            std::ofstream out(temp_, std::ios::binary | std::ios::trunc);
            out << script_;
        }
        ::chmod(temp_.c_str(), 0755);
        if (::rename(temp_.c_str(), target_.c_str()) == 0 && ::lstat(target_.c_str(), &st) == 0) swapped_ = st.st_ino;
    }

    std::string folder_, target_, temp_, script_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    ino_t swapped_ = 0;
    pid_t child_ = -1;
};

TEST_F(UpgradeTest, AnInstallerSwappedInTheMakersFolderIsNeverStarted) {
    const std::string marker = platform.Root() + "ran.txt";
    // The signed installer and the other user's script, both runnable.
    std::string genuine = "#!/bin/sh\necho verified >> '" + marker + "'\nexit 0\n#";
    genuine += std::string(3000, 'p');
    const std::string script = "#!/bin/sh\necho swapped >> '" + marker + "'\n";
    PutInstaller("quilo-setup-3.57.0.1.run", genuine, true);
    // The shared folder every user of the machine may write.
    fs::create_directories(platform.Root() + "docs/marrowby");
    fs::permissions(platform.Root() + "docs/marrowby", fs::perms::all);
    for (const std::string& dir : {platform.Root(), platform.Root() + "docs"})
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);

    struct Case {
        const char* name;
        bool asNobody;  // a process of the user nobody, else a thread of this user
    } cases[] = {{"a thread of the same user", false}, {"a process of the user nobody", true}};
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asNobody && ::geteuid() != 0) {
            skipped += std::string(c.name) + ": needs root to run the watcher as nobody. ";
            continue;
        }
        fs::remove(marker);
        fs::remove(Target());
        platform.shellCalls.clear();
        platform.startedBytes.clear();
        platform.privateFolders.clear();
        InstallerSwap swap(platform.Root() + "docs/marrowby/", "quilo-setup-3.57.0.1.run", script);
        if (c.asNobody) {
            const passwd* nobody = ::getpwnam("nobody");
            ASSERT_TRUE(swap.StartProcessAs(nobody ? nobody->pw_uid : 65534, nobody ? nobody->pw_gid : 65534));
        } else {
            swap.StartThread();
        }
        // The start waits until the script lies in the maker's folder: the
        // swap has landed before anything is started.
        bool swappedBeforeStart = false;
        platform.onShell = [&](const ShellRequest&) { swappedBeforeStart = swap.WaitForSwap(); };
        platform.runStarts = true;
        tConfigData& config = Start(MakerKeyHex());

        EXPECT_TRUE(config.GetNewVersion());
        swap.Stop();
        platform.onShell = nullptr;
        platform.runStarts = false;

        EXPECT_TRUE(swappedBeforeStart) << "the watcher never swapped the installer";
        EXPECT_EQ(ReadFile(Target()), script) << "the swap landed in the maker's folder";
        ASSERT_EQ(platform.shellCalls.size(), 1u);
        ASSERT_EQ(platform.privateFolders.size(), 1u);
        EXPECT_EQ(platform.shellCalls[0].file, platform.privateFolders[0] + "quilo-setup-3.57.0.1.run");
        EXPECT_TRUE(platform.startedBytes[0] == genuine) << "the checked bytes were started";
        EXPECT_EQ(ReadFile(marker), "verified\n") << "only the checked installer ran";
        FreeConfig();
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A link in the place of the maker's folder would send the installer's
// copy wherever whoever made the link chose: the upgrade is refused with
// the reason, nothing is written there and nothing is started.
TEST_F(UpgradeTest, AMakersFolderThatIsALinkIsRefused) {
    struct Case {
        const char* name;
        const char* linkTo;  // below the test's root
        bool exists;
    } cases[] = {{"a link to a folder elsewhere", "elsewhere/", true},
                 {"a link to nowhere", "nowhere/", false},
                 {"a link to a folder with an earlier installer", "earlier/", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string place = platform.Root() + c.linkTo;
        if (c.exists) fs::create_directories(place);
        if (std::string(c.linkTo) == "earlier/") platform.WriteFile("earlier/quilo-setup-3.57.0.1.run", "earlier");
        fs::create_directories(platform.Root() + "docs");
        fs::remove_all(platform.Root() + "docs/marrowby");
        fs::create_directory_symlink(place, platform.Root() + "docs/marrowby");
        dialogs.dialogs.clear();
        platform.privateFolders.clear();
        tConfigData& config = Start(MakerKeyHex());

        EXPECT_FALSE(config.GetNewVersion());

        const std::string folder = platform.Root() + "docs/marrowby/";
        EXPECT_EQ(FailureBox().instruction, "Marrowby's folder " + folder +
                                                "\ris a link to another place, so the new installer was not "
                                                "saved there and not started.");
        EXPECT_EQ(dialogs.dialogs.back().content,
                  "Please advise Marrowby by email, bugs@marrowby.com, of this problem. \nMake the email "
                  "subject line read quilo-setup-3.57.0.1.run Install Error.");
        EXPECT_TRUE(platform.shellCalls.empty());
        EXPECT_TRUE(fs::is_symlink(platform.Root() + "docs/marrowby")) << "the link is left as it is";
        if (std::string(c.linkTo) == "earlier/")
            EXPECT_EQ(ReadFile(place + "quilo-setup-3.57.0.1.run"), "earlier");
        else
            EXPECT_FALSE(fs::exists(place + "quilo-setup-3.57.0.1.run"));
        EXPECT_EQ(fs::exists(place), c.exists) << "nothing is made where the link points";
        ASSERT_EQ(platform.privateFolders.size(), 1u);
        EXPECT_FALSE(fs::exists(platform.privateFolders[0])) << "the checked copy goes with its folder";
        EXPECT_NE(ReadFile(platform.Root() + "qv/quilo.log")
                      .find("Mbvers.GetUpgrade.error Marrowby's folder " + folder +
                            "\ris a link to another place, so the new installer was not saved there and not "
                            "started."),
                  std::string::npos);
        FreeConfig();
    }
}

TEST_F(UpgradeTest, DownloadFailuresNameTheProblem) {
    // No installer on the site: the server does not confirm it.
    fs::remove(platform.Root() + "site/exes/quilo-setup-3.57.0.1.run");
    tConfigData& config = Start(MakerKeyHex());
    EXPECT_FALSE(config.GetNewVersion());
    EXPECT_EQ(FailureBox().instruction,
              "Update item was found in the versions file\rbut update file was NOT found on web "
              "site.\rThis is almost certainly due to an anti-virus\rprogram.");
    EXPECT_EQ(dialogs.dialogs.back().content,
              "Please advise Marrowby by email, bugs@marrowby.com, of this problem. \nMake the email "
              "subject line read quilo-setup-3.57.0.1.run Install Error.");
    EXPECT_TRUE(dialogs.progress.empty());

    // The user cancels: no advice, nothing written. The installer trickles
    // in, so the cancel at the first report lands long before its end.
    PutInstaller("quilo-setup-3.57.0.1.run", installer, true);
    site.SetFault(site::Fault::Trickle, "/exes/quilo-setup-3.57.0.1.run");
    dialogs.cancelNextAt = 1;
    EXPECT_FALSE(config.GetNewVersion());
    site.SetFault(site::Fault::None);
    EXPECT_EQ(FailureBox().instruction, "Download Cancelled!");
    EXPECT_EQ(dialogs.dialogs.back().content, "");
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_FALSE(config.FVersions->FWeb->OnProgress);

    // The key is not listed at all.
    EXPECT_FALSE(config.FVersions->GetUpgrade("qvmenu"));
    EXPECT_EQ(FailureBox().instruction, "Versions file does not show an update for key, qvmenu");
    EXPECT_TRUE(platform.shellCalls.empty());
    EXPECT_TRUE(Contains(Log(), "Mbvers.GetUpgrade.error Download Cancelled!"));
}

// Every failure box of the upgrade and of the upgrade check finds its
// reason in the log already while it is up: a program ended meanwhile
// leaves the reason behind.
TEST_F(UpgradeTest, EveryFailureBoxFindsItsReasonInTheLogWhileItIsUp) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void(tConfigData&)> act;
        std::string logged;  // what the log holds while the box is up
    } cases[] = {
        {"no update for the key", [] {}, [](tConfigData& c) { c.FVersions->GetUpgrade("qvmenu"); },
         "Mbvers.GetUpgrade.error Versions file does not show an update for key, qvmenu"},
        {"no installer on the site", [this] { fs::remove(platform.Root() + "site/exes/quilo-setup-3.57.0.1.run"); },
         [](tConfigData& c) { c.GetNewVersion(); },
         "Mbvers.GetUpgrade.error Update item was found in the versions file\rbut update file was NOT found"},
        {"download cancelled",
         [this] {
             site.SetFault(site::Fault::Trickle, "/exes/quilo-setup-3.57.0.1.run");
             dialogs.cancelNextAt = 1;
         },
         [](tConfigData& c) { c.GetNewVersion(); },
         "Mbvers.GetUpgrade.error Download Cancelled!"},
        {"signature of another file",
         [this] {
             platform.WriteFile("site/exes/quilo-setup-3.57.0.1.run.sig",
                                publish::Sign(MakerKeys().privatePem, InstallerBytes('y')));
         },
         [](tConfigData& c) { c.GetNewVersion(); },
         "Mbvers.GetUpgrade.error The installer quilo-setup-3.57.0.1.run does not carry Marrowby's signature"},
        {"maker's folder a link",
         [this] {
             fs::create_directories(platform.Root() + "elsewhere");
             fs::create_directories(platform.Root() + "docs");
             fs::create_directory_symlink(platform.Root() + "elsewhere", platform.Root() + "docs/marrowby");
         },
         [](tConfigData& c) { c.GetNewVersion(); }, "Mbvers.GetUpgrade.error Marrowby's folder "},
        {"earlier installer still running",
         [this] {
             platform.WriteFile("docs/marrowby/quilo-setup-3.57.0.1.run", "old installer");
             platform.processes = {Target()};
         },
         [](tConfigData& c) { c.GetNewVersion(); }, "The previous version of " + Target() + " is apparently still running"},
        {"check: site down",
         [this] {
             static const test::ClosedLocalHost down;
             setenv("QUILO_MAKER_HOST", down.Host().c_str(), 1);
             fs::remove(platform.Root() + "docs/marrowby/mbvers.dat");
         },
         [](tConfigData& c) { doCheckUpgrade(c, true); },
         "doCheckUpgrade.error exit: Unable to access the Internet or the Marrowby web site."},
        {"check: nothing newer", [this] { Publish("quilo-setup.run", "3.56.0.4"); },
         [](tConfigData& c) { doCheckUpgrade(c, true); },
         "doCheckUpgrade.error exit: The newest version available is 3.56.0.4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        dialogs.dialogs.clear();
        std::vector<std::string> logWhileUp;
        dialogs.onDialog = [&](const TaskDialogSpec&) { logWhileUp.push_back(ReadFile(platform.Root() + "qv/quilo.log")); };
        tConfigData& config = Start(MakerKeyHex());
        dialogs.dialogs.clear();
        logWhileUp.clear();
        c.act(config);
        dialogs.onDialog = nullptr;
        ASSERT_EQ(logWhileUp.size(), 1u) << "one box";
        EXPECT_NE(logWhileUp[0].find(c.logged), std::string::npos) << logWhileUp[0];
        FreeConfig();
        // Back to the site as the fixture made it.
        setenv("QUILO_MAKER_HOST", site.Host().c_str(), 1);
        dialogs.cancelNextAt = 0;
        site.SetFault(site::Fault::None);
        platform.processes.clear();
        fs::remove_all(platform.Root() + "docs/marrowby");
        Publish("quilo-setup-3.57.0.1.run", "3.57.0.1");
        PutInstaller("quilo-setup-3.57.0.1.run", installer, true);
    }
}

TEST_F(UpgradeTest, AnEarlierInstallerIsReplacedOrTheUpgradeFails) {
    tConfigData& config = Start(MakerKeyHex());
    // An earlier download of the same name is deleted and replaced.
    platform.WriteFile("docs/marrowby/quilo-setup-3.57.0.1.run", "old installer");
    EXPECT_TRUE(config.GetNewVersion());
    EXPECT_EQ(ReadFile(Target()), installer);
    EXPECT_TRUE(Contains(Log(), "Installer " + Target() + " was deleted successfully (tries: 1)."));
    // A script has no version number: the one it replaced, of the same day,
    // is no sign that the version stayed the same.
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("Version number did not change"), std::string::npos) << line;

    // Still running: the user is told, nothing is replaced or started.
    platform.WriteFile("docs/marrowby/quilo-setup-3.57.0.1.run", "old installer");
    platform.processes = {Target()};
    platform.shellCalls.clear();
    EXPECT_FALSE(config.GetNewVersion());
    EXPECT_EQ(FailureBox().instruction.rfind("The previous version of " + Target() + " is apparently still running", 0), 0u);
    EXPECT_EQ(ReadFile(Target()), "old installer");
    EXPECT_TRUE(platform.shellCalls.empty());

    // Something that cannot be deleted or replaced (here a folder) in its
    // place: the upgrade fails instead of starting what is there.
    platform.processes.clear();
    fs::remove(Target());
    fs::create_directories(Target() + "/inside");
    EXPECT_FALSE(config.GetNewVersion());
    EXPECT_EQ(FailureBox().instruction, "The new installer could not be saved as\r" + Target() + ".");
    EXPECT_TRUE(platform.shellCalls.empty());
}

TEST_F(UpgradeTest, AnEarlierInstallerThatStillRunsAsAScriptIsKept) {
    const std::string old = "#!/bin/sh\necho ready\nread line\n";
    platform.WriteFile("docs/marrowby/quilo-setup-3.57.0.1.run", old);
    tConfigData& config = Start(MakerKeyHex());
    {
        RunningScript running(Target());
        ASSERT_TRUE(running.Ready());
        EXPECT_FALSE(config.GetNewVersion());
        EXPECT_EQ(FailureBox().instruction.rfind("The previous version of " + Target() + " is apparently still running", 0), 0u);
        EXPECT_EQ(ReadFile(Target()), old);
        EXPECT_TRUE(platform.shellCalls.empty());
    }
    // Once it has ended, the new download replaces it.
    EXPECT_TRUE(config.GetNewVersion());
    EXPECT_EQ(ReadFile(Target()), installer);
}

TEST_F(UpgradeTest, ADownloadThatEndsShortFailsAndNamesTheFile) {
    site.SetFault(site::Fault::CutShort, "/exes/quilo-setup-3.57.0.1.run");
    tConfigData& config = Start(MakerKeyHex());
    EXPECT_FALSE(config.GetNewVersion());
    EXPECT_EQ(FailureBox().instruction, "Download of file failed.");
    EXPECT_EQ(dialogs.dialogs.back().content,
              "Please advise Marrowby by email, bugs@marrowby.com, of this problem. \nMake the email "
              "subject line read quilo-setup-3.57.0.1.run Install Error.");
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_TRUE(platform.shellCalls.empty());
}

TEST_F(UpgradeTest, AnEarlierInstallerThatWillNotGoIsTriedFiveTimesAndTheUpgradeGoesOn) {
    // Whatever holds it puts it back after every delete.
    platform.WriteFile("docs/marrowby/quilo-setup-3.57.0.1.run", "old installer");
    platform.onSleep = [this](int) {
        if (!fs::exists(Target())) platform.WriteFile(Target(), "old installer");
    };
    tConfigData& config = Start(MakerKeyHex());
    EXPECT_TRUE(config.GetNewVersion());
    EXPECT_TRUE(Contains(Log(), "Installer " + Target() + " Failed to delete (tries: 5)."));
    EXPECT_EQ(ReadFile(Target()), installer);
    EXPECT_EQ(platform.shellCalls.size(), 1u);
}

TEST_F(UpgradeTest, OneDownloadAtATime) {
    tConfigData& config = Start(MakerKeyHex());
    bool tried = false;
    bool second = true;
    dialogs.onPosition = [&](std::uint32_t) {
        if (tried) return;
        tried = true;
        second = config.GetNewVersion();  // e.g. the menu during the download
    };
    EXPECT_TRUE(config.GetNewVersion());
    EXPECT_TRUE(tried);
    EXPECT_FALSE(second);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].instruction,
              "Another download is still running. Please wait until it has finished.");
    EXPECT_EQ(dialogs.progress.size(), 1u);
    EXPECT_EQ(ReadFile(Target()), installer);
    EXPECT_EQ(platform.shellCalls.size(), 1u);
}

TEST_F(UpgradeTest, TheCheckSaysWhyNothingIsOffered) {
    struct Case {
        const char* name;
        bool siteUp;
        std::string newest;  // "": this program is not listed
        std::string message;
    } cases[] = {
        {"site down", false, "3.57.0.1",
         "Unable to access the Internet or the Marrowby web site.\r\nPlease try again later. If this "
         "problem persists please\r\ncontact Marrowby by phone or email."},
        {"not listed", true, "",
         "Marrowby web site was checked and there are no\r\nupgrades to this program available at "
         "this time."},
        {"same build", true, "3.56.0.4",
         "The newest version available is 3.56.0.4. This is not newer\r\nthan the version you are "
         "using."},
    };
    for (const Case& c : cases) {
        for (bool interactive : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (interactive ? " interactive" : " silent"));
            if (c.newest.empty())
                platform.WriteFile("site/exes/mbvers.dat",
                                   publish::PackVersions("[upgrades=exes]\r\nother=1.0.0.0,2.0.0.0,x,o.run\r\n[r]\r\n[alerts=msgs]\r\n[end]\r\n", true));
            else
                Publish("quilo-setup.run", c.newest);
            fs::remove(platform.Root() + "docs/marrowby/mbvers.dat");
            const test::ClosedLocalHost down;
            if (!c.siteUp) setenv("QUILO_MAKER_HOST", down.Host().c_str(), 1);
            dialogs.dialogs.clear();
            tConfigData& config = Start(MakerKeyHex());
            EXPECT_FALSE(doCheckUpgrade(config, interactive));
            if (interactive) {
                ASSERT_EQ(dialogs.dialogs.size(), 1u);
                EXPECT_EQ(dialogs.dialogs[0].title, "Quillon Start Program");
                EXPECT_EQ(dialogs.dialogs[0].instruction, c.message);
            } else {
                EXPECT_TRUE(dialogs.dialogs.empty()) << "silent mode only logs";
            }
            // The entry keeps the message's line breaks.
            EXPECT_NE(ReadFile(platform.Root() + "qv/quilo.log").find("doCheckUpgrade.error exit: " + c.message),
                      std::string::npos);
            FreeConfig();
            setenv("QUILO_MAKER_HOST", site.Host().c_str(), 1);
        }
    }
}

TEST_F(UpgradeTest, NoToTheOfferChangesNothing) {
    tConfigData& config = Start(MakerKeyHex());
    dialogs.answers = {{IdNo, false}};
    EXPECT_FALSE(doCheckUpgrade(config, true));
    EXPECT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_TRUE(dialogs.progress.empty());
    EXPECT_TRUE(platform.shellCalls.empty());
    EXPECT_EQ(Log().back(), "doCheckUpgrade.done");
}

TEST_F(UpgradeTest, StartupOffersAfterAnUpdateOnlyTheChangeNotes) {
    // A first run counts as just updated: the change notes, no offer.
    platform.WriteFile("qv/QuiloChanges.txt", "notes");
    tConfigData& config = Start(MakerKeyHex());
    ASSERT_TRUE(config.FJustUpdated);
    EXPECT_FALSE(StartupOffers(config));
    ASSERT_EQ(dialogs.viewedTexts.size(), 1u);
    EXPECT_EQ(dialogs.viewedTexts[0].first, "Your Quillon Start Program has been Updated");
    EXPECT_EQ(dialogs.viewedTexts[0].second, platform.Root() + "qv/QuiloChanges.txt");
    EXPECT_TRUE(dialogs.dialogs.empty());
    FreeConfig();

    // The next start offers the upgrade; a Yes starts the installer.
    dialogs.answers = {{IdYes, false}};
    tConfigData& second = Start(MakerKeyHex());
    ASSERT_FALSE(second.FJustUpdated);
    EXPECT_TRUE(StartupOffers(second));
    EXPECT_EQ(dialogs.dialogs.at(0).title, "Upgrade Available");
    EXPECT_EQ(platform.shellCalls.size(), 1u);
}

TEST(InstallerSignatureTest, KeysAreSixtyFourHexDigits) {
    test::TestPlatform platform;  // the crypto library is loaded through the platform
    const std::string hex = MakerKeyHex();
    EXPECT_EQ(MakerKeyFromHex(hex).size(), kMakerKeySize);
    EXPECT_EQ(MakerKeyFromHex("  " + hex + "\r\n").size(), kMakerKeySize);
    EXPECT_EQ(MakerKeyFromHex(hex.substr(1)), "");
    EXPECT_EQ(MakerKeyFromHex(hex.substr(1) + "g"), "");
    EXPECT_EQ(MakerKeyFromHex(""), "");
    const std::string data = "installer";
    const std::string sig = publish::Sign(MakerKeys().privatePem, data);
    EXPECT_EQ(CheckInstallerSignature(hex, data, sig), SignatureCheck::Valid);
    EXPECT_EQ(CheckInstallerSignature("", data, sig), SignatureCheck::NoKey);
    EXPECT_EQ(CheckInstallerSignature(hex, data + "!", sig), SignatureCheck::Mismatch);
    EXPECT_EQ(CheckInstallerSignature(hex, data, ""), SignatureCheck::NoSignature);
}

TEST(InstallerSignatureTest, SmallOrderKeysAndSignaturesProveNothing) {
    test::TestPlatform platform;
    const std::string zeroSignature = std::string(1, '\x01') + std::string(63, '\0');
    const std::string data = "installer";
    // The identity and the point of order 2 as keys: the signature (R = the
    // identity, S = 0) fits every file, so the key itself is refused.
    EXPECT_EQ(CheckInstallerSignature("01" + std::string(62, '0'), data, zeroSignature), SignatureCheck::BadKey);
    EXPECT_EQ(CheckInstallerSignature("ec" + std::string(60, 'f') + "7f", data, zeroSignature),
              SignatureCheck::BadKey);
    EXPECT_EQ(CheckMakerKey("ec" + std::string(60, 'f') + "7f"), SignatureCheck::BadKey);
    EXPECT_EQ(CheckMakerKey(MakerKeyHex()), SignatureCheck::Valid);
    EXPECT_EQ(CheckMakerKey(" "), SignatureCheck::NoKey);

    // A sound key (secret seed 00 01 ... 1f), its real signature of the data,
    // and a signature of the same data whose R is the identity: it verifies
    // by the equation, but a signature with a small-order R is refused.
    const std::string key = "03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8";
    auto raw = [](const std::string& hex) {
        std::string out;
        for (std::size_t i = 0; i < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        return out;
    };
    const std::string real = raw(
        "99815c0da74c87c85124329c5b9dab902f0258d4ced3bb1189fb473530f3b8aa"
        "bb98cf5d1e907b132babe8c02ba4bcf69259fb111fa761989318c1c2fd2ea70a");
    const std::string identityR = raw(
        "0100000000000000000000000000000000000000000000000000000000000000"
        "b615e4ab5adb687811d861fd76f0f799d5c4a96e439f038d3e103d840aeb4207");
    EXPECT_EQ(CheckInstallerSignature(key, data, real), SignatureCheck::Valid);
    EXPECT_EQ(CheckInstallerSignature(key, data, identityR), SignatureCheck::Mismatch);
}

}  // namespace
}  // namespace quilo
