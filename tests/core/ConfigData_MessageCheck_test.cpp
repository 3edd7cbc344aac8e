// The message check against a real local HTTPS maker site: the offer and
// every answer to it, where the message is saved and shown, what is written
// to the message log, and the quiet start-up form.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MakerSite.h"
#include "PublishFormats.h"
#include "TestHelpers.h"
#include "TestPlatform.h"
#include "config/ConfigData.h"
#include "config/IniFile.h"
#include "app/StartupOffers.h"
#include "net/WebAccess.h"
#include "support/uLogging.h"
#include "versions/mbVers.h"

namespace fs = std::filesystem;

namespace quilo {
namespace {

using test::ReadFile;

// RTF body of the published message; the tests compare the saved and viewed text against it, with
// a parameters trailer added after it.
const char kRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs22 New history files are ready.\\par}";

// Fixture for a run whose maker site publishes one alert, Hist2612, with its packed message in
// place; each test starts the configuration with Start and drives AlertMessageCheck through
// scripted dialogs.
class MessageCheckTest : public ::testing::Test {
protected:
    // Web timeouts are process-wide, so the old ones are kept for the destructor; the clock is
    // fixed at 13 December 2026 so the logged day number is known in advance.
    MessageCheckTest() {
        saved_ = DefaultWebTimeouts();
        SetDefaultWebTimeouts({5, 3});
        platform.SetLocal({2026, 12, 13, 10, 0, 0, 0});
        fs::create_directories(platform.Root() + "docs");
        Publish("History update");
        platform.WriteFile("site/msgs/Hist2612.dat", publish::PackMessage(kRtf, "hist2612"));
    }
    // Frees any configuration a test left open and puts logging and web timeouts back, so the next
    // test starts from the same global state.
    ~MessageCheckTest() override {
        if (ConfigData) FreeConfig();
        ResetLogging();
        SetDefaultWebTimeouts(saved_);
    }

    // Rewrites the site's versions list with one alert record carrying the given title, and
    // deletes the copy under docs/marrowby so the next check fetches the list again instead of
    // reusing what an earlier run stored.
    void Publish(const std::string& title) {
        platform.WriteFile("site/exes/mbvers.dat",
                           publish::PackVersions("[upgrades=exes]\r\nquilo=3.50.0.0,3.56.0.4,x,q.run\r\n[r]\r\n"
                                                 "[alerts=msgs]\r\nHist2612=1/1/2026,729," + title +
                                                     ",,,\r\n[end]\r\n",
                                                 true));
        fs::remove(platform.Root() + "docs/marrowby/mbvers.dat");
    }
    // A run of the program that is not its first (no change notes).
    tConfigData& Start() {
        ResetLogging();
        // A lastversion equal to the running version makes the run count as not just updated; the
        // ini is rewritten on each call, so every Start begins from the same settings.
        platform.WriteFile("qv/quilo.ini", "[quilo]\r\nlastversion=" + platform.version + "\r\n");
        CreateConfig(platform.exePath);
        return *ConfigData;
    }
    // The message log entry for Hist2612, or empty when the message was never handled; a handled
    // one holds the day number, 1 and the title, as the first test expects.
    std::string Logged() const {
        IniFile log(platform.Root() + "docs/marrowby/MBCommon.ini");
        return log.ReadString("messagelog", "Hist2612", "");
    }
    // The message is saved under a lower-case name in the messages folder beside the executable.
    std::string Saved() const { return platform.Root() + "qv/messages/hist2612.rtf"; }

    // platform is declared first because site's initializer calls platform.Root(); members are
    // built in declaration order, so moving it below site would use an unbuilt object.
    test::TestPlatform platform;
    test::ScriptedDialogs dialogs;
    test::MakerSite site{platform.Root() + "site"};

private:
    WebTimeouts saved_;
};

// OK with the box clear is the one answer that both shows and logs the message, as the table in
// EveryAnswerToTheOffer confirms.
TEST_F(MessageCheckTest, AnAcceptedMessageIsSavedShownAndLogged) {
    tConfigData& config = Start();
    dialogs.answers = {{IdOk, false}};
    config.AlertMessageCheck(true);

    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    const TaskDialogSpec& ask = dialogs.dialogs[0];
    EXPECT_EQ(ask.title, "History update");
    EXPECT_EQ(ask.instruction,
              "A new message to users of this program is available from Marrowby. Do you want to "
              "view this message now?");
    EXPECT_EQ(ask.icon, IconInformation);
    EXPECT_EQ(ask.buttons, BtnOk | BtnCancel);
    EXPECT_EQ(ask.defaultButton, IdOk);
    EXPECT_EQ(ask.checkBoxText, "Don't offer this message again.\n");
    // Saved where the browser of past messages looks, then shown from there.
    ASSERT_EQ(dialogs.viewedMessages.size(), 1u);
    EXPECT_EQ(dialogs.viewedMessages[0], Saved());
    // With the trailer that gives the viewer's title the record's title.
    EXPECT_EQ(dialogs.viewedMessageTexts[0], std::string(kRtf) + "|Parameters|1/1/2026,729,History update");
    EXPECT_EQ(config.MessageFolder(), platform.Root() + "qv/messages/");
    // The entry starts with the day number of the fixed local date, when the message was handled,
    // not the record's 1/1/2026.
    EXPECT_EQ(Logged(), std::to_string(DayNumber(2026, 12, 13)) + ",1,History update");

    // Handled: the next check has nothing new, and says so.
    dialogs.dialogs.clear();
    // The logged entry is what makes this second interactive check report nothing new instead of
    // offering Hist2612 again.
    config.AlertMessageCheck(true);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Check for Message from Marrowby");
    EXPECT_EQ(dialogs.dialogs[0].instruction,
              "The Marrowby web site was checked and there are no new messages from Marrowby.");
}

// A symbolic link sits where the message will be saved; the save must replace the link itself, so
// the file it points to keeps its text.
TEST_F(MessageCheckTest, AMessageIsNeverWrittenThroughALinkPlantedInItsPlace) {
    platform.WriteFile("elsewhere/victim.txt", "not the launcher's");
    fs::create_directories(platform.Root() + "qv/messages");
    fs::create_symlink(platform.Root() + "elsewhere/victim.txt", Saved());
    tConfigData& config = Start();
    dialogs.answers = {{IdOk, false}};
    config.AlertMessageCheck(true);

    EXPECT_EQ(ReadFile(platform.Root() + "elsewhere/victim.txt"), "not the launcher's");
    EXPECT_FALSE(fs::is_symlink(Saved())) << "the link is replaced by the message";
    const std::string saved = std::string(kRtf) + "|Parameters|1/1/2026,729,History update";
    EXPECT_EQ(ReadFile(Saved()), saved);
    ASSERT_EQ(dialogs.viewedMessages.size(), 1u);
    EXPECT_EQ(dialogs.viewedMessageTexts[0], saved);
}

// A ticked box marks the message handled whatever the button, so it is not offered again; only OK
// with the box clear shows it, and plain Cancel leaves it unlogged so it comes back.
TEST_F(MessageCheckTest, EveryAnswerToTheOffer) {
    struct Case {
        const char* name;
        TaskDialogAnswer answer;
        bool shown, handled;
    } cases[] = {
        {"OK", {IdOk, false}, true, true},
        {"OK with the box ticked", {IdOk, true}, false, true},
        {"Cancel with the box ticked", {IdCancel, true}, false, true},
        {"Cancel", {IdCancel, false}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's log and saved message are removed first; a leftover log entry would
        // stop the offer and the case would check nothing.
        fs::remove(platform.Root() + "docs/marrowby/MBCommon.ini");
        fs::remove_all(platform.Root() + "qv/messages");
        dialogs.viewedMessages.clear();
        tConfigData& config = Start();
        dialogs.answers = {c.answer};
        // The non-interactive form still makes the offer, because a message not yet logged exists.
        config.AlertMessageCheck(false);
        EXPECT_EQ(dialogs.viewedMessages.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(fs::exists(Saved()), c.shown);
        EXPECT_EQ(!Logged().empty(), c.handled);
        // Start creates a fresh configuration on each pass, so this one is freed before the next.
        FreeConfig();
    }
}

// Three ways the download fails after the user says OK: the file is absent, its bytes don't
// unpack, or it is too short to be a packed message.
TEST_F(MessageCheckTest, AMessageThatCannotBeHadStaysOffered) {
    struct Case {
        const char* name;
        std::string file;  // "-": none on the site
    } cases[] = {
        {"missing on the site", "-"},
        {"not a zlib stream", std::string(60, 'z')},
        {"too short to be a message", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(platform.Root() + "site/msgs/Hist2612.dat");
        if (c.file != "-") platform.WriteFile("site/msgs/Hist2612.dat", c.file);
        dialogs.dialogs.clear();
        tConfigData& config = Start();
        dialogs.answers = {{IdOk, false}};
        config.AlertMessageCheck(false);
        // The first dialog is the offer and the second the failure notice under the record's
        // title; with nothing logged or saved, the message is offered again on the next check.
        ASSERT_EQ(dialogs.dialogs.size(), 2u);
        EXPECT_EQ(dialogs.dialogs[1].title, "History update");
        EXPECT_EQ(dialogs.dialogs[1].instruction,
                  "The message could not be downloaded from the Marrowby web site.\n\nIt will be "
                  "offered again the next time the program checks for messages.");
        EXPECT_TRUE(dialogs.viewedMessages.empty());
        EXPECT_EQ(Logged(), "");
        EXPECT_FALSE(fs::exists(Saved()));
        FreeConfig();
    }
}

// An empty title falls back to the generic title; the second half then points the host at a closed
// local port.
TEST_F(MessageCheckTest, AnUntitledMessageAndTheSiteOutOfReach) {
    Publish("");
    tConfigData& config = Start();
    dialogs.answers = {{IdCancel, false}};
    config.AlertMessageCheck(false);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Message from Marrowby");
    FreeConfig();

    const test::ClosedLocalHost down;
    // QUILO_MAKER_HOST overrides the configured host, so this run's fetch of the versions list
    // goes to a port that refuses connections.
    setenv("QUILO_MAKER_HOST", down.Host().c_str(), 1);
    // The stored copy of the list is deleted too, so the check cannot work from it without
    // reaching the site.
    fs::remove(platform.Root() + "docs/marrowby/mbvers.dat");
    dialogs.dialogs.clear();
    tConfigData& offline = Start();
    // A failed non-interactive check shows nothing; only the interactive check, as from the menu,
    // reports the failure.
    offline.AlertMessageCheck(false);
    EXPECT_TRUE(dialogs.dialogs.empty()) << "quiet at start";
    offline.AlertMessageCheck(true);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Check for Message from Marrowby");
    EXPECT_EQ(dialogs.dialogs[0].instruction,
              "Unable to access the Internet or the Marrowby web site. If you are sure you are "
              "connected to the Internet please try again later. If this problem persists please "
              "advise Marrowby of this problem via email.");
    // Points the host back at the local site for whatever runs later in this process.
    setenv("QUILO_MAKER_HOST", site.Host().c_str(), 1);
}

// Every failure box of the message check finds its reason in the log
// already while it is up (the offer before it is no failure).
TEST_F(MessageCheckTest, EveryFailureBoxFindsItsReasonInTheLogWhileItIsUp) {
    // One closed host serves the first case; it is declared outside the table so it outlives the
    // loop, because that case's lambda captures it by reference.
    const test::ClosedLocalHost down;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool interactive;
        std::string logged;  // what the log holds while the failure box is up
    } cases[] = {
        {"site out of reach (the menu's check)",
         [&] {
             setenv("QUILO_MAKER_HOST", down.Host().c_str(), 1);
             fs::remove(platform.Root() + "docs/marrowby/mbvers.dat");
         },
         true, "AlertMessage Check.error Unable to access the Internet or the Marrowby web site."},
        {"message missing on the site", [&] { fs::remove(platform.Root() + "site/msgs/Hist2612.dat"); }, false,
         "AlertMessage Hist2612: not downloaded"},
        {"message file damaged", [&] { platform.WriteFile("site/msgs/Hist2612.dat", std::string(60, 'z')); }, false,
         "AlertMessage Hist2612: not downloaded"},
        {"message cannot be saved", [&] { platform.WriteFile("qv/messages", "a file in the folder's place"); }, false,
         "AlertMessage Hist2612: not saved as " + platform.Root() + "qv/messages/hist2612.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        tConfigData& config = Start();
        dialogs.dialogs.clear();
        dialogs.answers = {{IdOk, false}};
        std::vector<std::string> logWhileUp;
        // The hook runs as each dialog appears, so each snapshot of quilo.log holds what was
        // written before that box was up; the last snapshot belongs to the failure box, since any
        // offer comes earlier.
        dialogs.onDialog = [&](const TaskDialogSpec&) { logWhileUp.push_back(ReadFile(platform.Root() + "qv/quilo.log")); };
        // The first case passes true because, for an unreachable site, only the interactive check
        // shows a box.
        config.AlertMessageCheck(c.interactive);
        dialogs.onDialog = nullptr;
        ASSERT_FALSE(logWhileUp.empty());
        EXPECT_NE(logWhileUp.back().find(c.logged), std::string::npos) << logWhileUp.back();
        FreeConfig();
        // Back to the site and folders as the fixture made them.
        setenv("QUILO_MAKER_HOST", site.Host().c_str(), 1);
        // Each case ends by restoring the site's message and clearing saved messages and the log,
        // so the next case again sees a new message it can fetch.
        platform.WriteFile("site/msgs/Hist2612.dat", publish::PackMessage(kRtf, "hist2612"));
        fs::remove_all(platform.Root() + "qv/messages");
        fs::remove(platform.Root() + "docs/marrowby/MBCommon.ini");
    }
}

// With automatic checks off, StartupOffers shows nothing and sends no request; with them on, it
// makes the offer, and after a Cancel it still returns false.
TEST_F(MessageCheckTest, TheStartUpOfferFollowsTheAutomaticChecksSwitch) {
    tConfigData& config = Start();
    config.SetCheckInternet(false);
    EXPECT_FALSE(StartupOffers(config));
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_TRUE(site.Requests().empty()) << "nothing reaches the site with the checks off";
    FreeConfig();

    tConfigData& on = Start();
    on.SetCheckInternet(true);
    dialogs.answers = {{IdCancel, false}};
    EXPECT_FALSE(StartupOffers(on));
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "History update");
}

}  // namespace
}  // namespace quilo
