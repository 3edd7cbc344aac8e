// Where the start switches the session bus search off: only where the bus
// library could find no bus (no address, no user bus in the runtime folder,
// no dbus-launch in its own folder or on the path), and the environment is
// given back as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/host/SessionBusLookup.h"

using namespace quilo;

namespace {

// A folder holding an executable dbus-launch (or a file of that name that
// cannot be run), and the user's bus socket stand-in.
void WriteFile(const QString& path, bool executable) {
    std::ofstream(path.toStdString()) << "#!/bin/sh\n";
    QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner);
}

TEST(SessionBusLookup, TheSearchIsFutileOnlyWhereNoPlaceCouldGiveABus) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    for (const char* sub : {"/empty", "/launch", "/notrun", "/runtime", "/noruntime"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + sub)));
    WriteFile(QString::fromStdString(root + "/launch/dbus-launch"), true);
    WriteFile(QString::fromStdString(root + "/notrun/dbus-launch"), false);
    WriteFile(QString::fromStdString(root + "/runtime/bus"), false);
    const std::string empty = root + "/empty", launch = root + "/launch", notrun = root + "/notrun";
    const std::string runtime = root + "/runtime", noRuntime = root + "/noruntime";

    const struct {
        const char* name;
        std::optional<std::string> address, runtimeDir, path;
        std::string binDir;
        bool futile;
    } cases[] = {
        {"nothing anywhere", std::nullopt, noRuntime, empty + ":" + notrun, empty, true},
        {"an address", std::string("unix:path=/run/user/1000/bus"), noRuntime, empty, empty, false},
        {"the address switched off", std::string("disabled:"), noRuntime, empty, empty, false},
        {"an empty address (used as it is)", std::string(""), noRuntime, empty, empty, false},
        {"the user's bus", std::nullopt, runtime, empty, empty, false},
        {"no runtime folder", std::nullopt, std::nullopt, empty, empty, true},
        {"dbus-launch in the library's folder", std::nullopt, noRuntime, empty, launch, false},
        {"dbus-launch on the path", std::nullopt, noRuntime, empty + ":" + launch, empty, false},
        {"a dbus-launch that cannot run", std::nullopt, noRuntime, notrun, notrun, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionBusPlaces places;
        places.address = c.address ? c.address->c_str() : nullptr;
        places.runtimeDir = c.runtimeDir ? c.runtimeDir->c_str() : nullptr;
        places.path = c.path ? c.path->c_str() : nullptr;
        places.libraryBinDir = c.binDir;
        EXPECT_EQ(SessionBusSearchIsFutile(places), c.futile);
    }
}

// With an address given the environment is never touched; without any way
// to a bus the address reads "disabled:" until Restore(), and then is unset
// again.
TEST(SessionBusLookup, TheAddressIsSwitchedOffOnlyWhereNoBusCanBeFoundAndGivenBack) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    const char* savedPath = std::getenv("PATH");
    const std::string pathBefore = savedPath ? savedPath : "";
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> runtimeBefore =
        savedRuntime ? std::optional<std::string>(savedRuntime) : std::nullopt;

    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere", 1);
    {
        SessionBusLookup lookup;
        EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nowhere");
        lookup.Restore();
        EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nowhere");
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool launcherInstalled = ::access("/usr/bin/dbus-launch", X_OK) == 0;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("PATH", dir.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit().constData(), 1);
    {
        SessionBusLookup lookup;
        // The library's own folder (/usr/bin) is this machine's: with a
        // dbus-launch there the search stays on.
        if (launcherInstalled)
            EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
        else
            EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
        lookup.Restore();
        EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    }

    ::setenv("PATH", pathBefore.c_str(), 1);
    if (runtimeBefore)
        ::setenv("XDG_RUNTIME_DIR", runtimeBefore->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    if (before)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", before->c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
