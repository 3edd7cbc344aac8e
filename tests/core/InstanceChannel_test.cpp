// One launcher per installation: the lock and local socket in the user's
// runtime folder. Other starts are other processes here (fork), as they are
// on the desktop: a start of the same folder becomes the twin and is
// answered, another folder runs on its own, a killed launcher leaves
// nothing that blocks, a launcher that does not answer is given up, and a
// program the launcher started does not hold its lock.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "TestPlatform.h"
#include "platform/posix/InstanceChannel.h"

extern char** environ;

using quilo::posix::InstanceBase;
using quilo::posix::InstanceChannel;
using Role = InstanceChannel::Role;

namespace {

class InstanceChannelTest : public ::testing::Test {
protected:
    std::string Base(const std::string& folder) const { return InstanceBase(runtime, folder); }

    // Answers one request on primary while twin asks from another thread;
    // gives whether the twin heard the answer and what the primary got.
    static bool Exchange(InstanceChannel& primary, const InstanceChannel& twin, const std::string& request,
                         std::string& received) {
        bool answered = false;
        std::thread asker([&] { answered = twin.AskPrimary(request, 5000); });
        pollfd p{primary.ListenFd(), POLLIN, 0};
        const bool waiting = ::poll(&p, 1, 5000) == 1;
        const bool accepted = waiting && primary.AcceptRequest(received, 1000);
        asker.join();
        return accepted && answered;
    }

    quilo::test::TestPlatform platform;
    std::string runtime = platform.Root() + "run";
};

// A child process that holds the primary channel of base until it is
// killed; before it reports ready it may start a long-running program, as
// the launcher starts the installer.
struct HeldElsewhere {
    pid_t child = -1;
    pid_t program = -1;

    HeldElsewhere(const std::string& base, bool startProgram) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            InstanceChannel held(base);
            pid_t started = 0;
            if (startProgram) {
                char sleepName[] = "sleep";
                char forever[] = "300";
                char* argv[] = {sleepName, forever, nullptr};
                if (::posix_spawnp(&started, "sleep", nullptr, nullptr, argv, environ) != 0) started = 0;
            }
            const int role = int(held.role());
            (void)!::write(ready[1], &role, sizeof role);
            (void)!::write(ready[1], &started, sizeof started);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        int role = -1;
        if (::read(ready[0], &role, sizeof role) == sizeof role && role == int(Role::Primary))
            (void)!::read(ready[0], &program, sizeof program);
        else
            program = -1;
        ::close(ready[0]);
        primary = role == int(Role::Primary);
    }
    // Ends the child as a crash ends it: no destructor runs.
    void Kill() {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            child = -1;
        }
    }
    ~HeldElsewhere() {
        Kill();
        if (program > 0) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
    }
    bool primary = false;
};

TEST_F(InstanceChannelTest, NamesDependOnTheFolderAlone) {
    const std::string a = Base("/home/ann/qv");
    EXPECT_EQ(a, InstanceBase(runtime + "/", "/home/ann/qv"));
    EXPECT_EQ(a.rfind(runtime + "/quilo-", 0), 0u) << a;
    EXPECT_EQ(a.size(), runtime.size() + 1 + 6 + 16);
    for (const char* other : {"/home/ann/qv2", "/home/ann/QV", "/home/ann", "/"}) {
        SCOPED_TRACE(other);
        EXPECT_NE(Base(other), a);
    }
    // No runtime folder: no name, and the start runs on its own.
    EXPECT_EQ(InstanceBase("", "/home/ann/qv"), "");
    EXPECT_EQ(InstanceChannel("").role(), Role::Alone);
}

TEST_F(InstanceChannelTest, ASecondStartOfTheFolderIsTheTwinAndIsAnswered) {
    platform.WriteFile("run/.keep", "");
    InstanceChannel first(Base("/home/ann/qv"));
    ASSERT_EQ(first.role(), Role::Primary);
    ASSERT_GE(first.ListenFd(), 0);
    InstanceChannel second(Base("/home/ann/qv"));
    ASSERT_EQ(second.role(), Role::Twin);
    EXPECT_EQ(second.ListenFd(), -1);
    // Nothing waits yet: the primary finds no request.
    std::string received = "unchanged";
    EXPECT_FALSE(first.AcceptRequest(received, 100));
    for (const char* request : {"activate", "activate token-123_abc"}) {
        SCOPED_TRACE(request);
        ASSERT_TRUE(Exchange(first, second, request, received));
        EXPECT_EQ(received, request);
    }
    // A primary never asks, and another folder is no twin of it.
    EXPECT_FALSE(first.AskPrimary("activate", 100));
    InstanceChannel elsewhere(Base("/home/ann/qv2"));
    EXPECT_EQ(elsewhere.role(), Role::Primary);
}

TEST_F(InstanceChannelTest, AStartInAnotherProcessFindsTheRunningOne) {
    platform.WriteFile("run/.keep", "");
    HeldElsewhere running(Base("/home/ann/qv"), false);
    ASSERT_TRUE(running.primary);
    EXPECT_EQ(InstanceChannel(Base("/home/ann/qv")).role(), Role::Twin);
    EXPECT_EQ(InstanceChannel(Base("/home/bob/qv")).role(), Role::Primary);
}

TEST_F(InstanceChannelTest, AKilledLauncherLeavesNothingThatBlocks) {
    platform.WriteFile("run/.keep", "");
    const std::string base = Base("/home/ann/qv");
    {
        HeldElsewhere crashed(base, false);
        ASSERT_TRUE(crashed.primary);
        crashed.Kill();
    }
    // Its lock file and socket file are still there.
    ASSERT_EQ(::access((base + ".lock").c_str(), F_OK), 0);
    ASSERT_EQ(::access((base + ".sock").c_str(), F_OK), 0);
    InstanceChannel next(base);
    ASSERT_EQ(next.role(), Role::Primary);
    InstanceChannel twin(base);
    ASSERT_EQ(twin.role(), Role::Twin);
    std::string received;
    EXPECT_TRUE(Exchange(next, twin, "activate", received));
}

TEST_F(InstanceChannelTest, ATwinGivesUpOnALauncherThatDoesNotAnswer) {
    platform.WriteFile("run/.keep", "");
    const std::string base = Base("/home/ann/qv");
    InstanceChannel silent(base);  // listens but never accepts
    ASSERT_EQ(silent.role(), Role::Primary);
    InstanceChannel twin(base);
    ASSERT_EQ(twin.role(), Role::Twin);
    EXPECT_FALSE(twin.AskPrimary("activate", 200));
    // A held lock without a socket to ask: no answer either.
    ASSERT_EQ(::unlink((base + ".sock").c_str()), 0);
    EXPECT_FALSE(twin.AskPrimary("activate", 200));
}

TEST_F(InstanceChannelTest, ProgramsTheLauncherStartedDoNotHoldItsLock) {
    platform.WriteFile("run/.keep", "");
    const std::string base = Base("/home/ann/qv");
    HeldElsewhere launcher(base, true);
    ASSERT_TRUE(launcher.primary);
    ASSERT_GT(launcher.program, 0);
    // The launcher ends while the program it started (the installer) runs:
    // the new build that program starts is the folder's launcher.
    launcher.Kill();
    ASSERT_EQ(::kill(launcher.program, 0), 0);
    EXPECT_EQ(InstanceChannel(base).role(), Role::Primary);
}

TEST_F(InstanceChannelTest, ARuntimeFolderThatCannotBeUsedLeavesTheStartAlone) {
    // The folder does not exist: nothing is created outside it.
    InstanceChannel alone(Base("/home/ann/qv"));
    EXPECT_EQ(alone.role(), Role::Alone);
    EXPECT_EQ(alone.ListenFd(), -1);
    EXPECT_FALSE(alone.AskPrimary("activate", 100));
}

}  // namespace
