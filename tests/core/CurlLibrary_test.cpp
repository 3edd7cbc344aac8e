// libcurl loaded on demand: not in the process before the first transfer,
// loaded by it, kept while anything of it is held (a connection, a running
// transfer), gone after it is let go, and loaded again by the next transfer.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "MakerSite.h"
#include "TestPlatform.h"
#include "net/CurlLibrary.h"
#include "net/WebAccess.h"

using namespace quilo;

namespace {

// Asks the system's loader, not our own bookkeeping, whether libcurl is in
// the process.
bool LibcurlInProcess() {
    void* handle = ::dlopen(QUILO_LIBCURL_NAME, RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

}  // namespace

TEST(CurlLibraryTest, LoadedByATransferHeldWhileInUseAndLoadedAgainAfterRelease) {
    test::TestPlatform platform;
    const std::string body(70000, 'q');
    platform.WriteFile("site/exes/setup.exe", body);
    test::MakerSite site(platform.Root() + "site");
    const std::string url = site.Host() + "/exes/setup.exe";

    ASSERT_FALSE(LibcurlInProcess()) << "the test program must not link libcurl";
    EXPECT_FALSE(CurlLoaded());
    EXPECT_FALSE(UnloadCurlIfUnused());

    thttpAccess web(site.Host(), "", "");
    ASSERT_EQ(web.GetFile(url), body);
    EXPECT_TRUE(CurlLoaded());
    EXPECT_TRUE(LibcurlInProcess());

    // The connection is kept for the next transfer, so the library stays.
    EXPECT_FALSE(UnloadCurlIfUnused());
    EXPECT_TRUE(LibcurlInProcess());

    // Inside a running transfer neither the connection nor the library goes.
    bool triedInside = false;
    web.OnProgress = [&](const std::string&, std::uint32_t, std::uint32_t, bool&) {
        if (triedInside) return;
        triedInside = true;
        web.Disconnect();
        EXPECT_FALSE(UnloadCurlIfUnused());
    };
    EXPECT_EQ(web.GetFile(url), body);
    EXPECT_TRUE(triedInside);
    web.OnProgress = nullptr;

    web.Disconnect();
    EXPECT_TRUE(UnloadCurlIfUnused());
    EXPECT_FALSE(CurlLoaded());
    EXPECT_FALSE(LibcurlInProcess());

    // The next transfer loads it again and works as the first did.
    EXPECT_EQ(web.GetFileSize(url), static_cast<std::int32_t>(body.size()));
    EXPECT_EQ(web.GetFile(url), body);
    EXPECT_TRUE(LibcurlInProcess());
    web.Disconnect();
    EXPECT_TRUE(UnloadCurlIfUnused());
    EXPECT_FALSE(LibcurlInProcess());
}

// A system without libcurl: every operation ends as its ordinary failure.
TEST(CurlLibraryTest, WithoutTheLibraryEveryOperationFails) {
    struct NoLibraries : test::TestPlatform {
        void* LoadSharedLibrary(const std::string&) override { return nullptr; }
    } platform;
    platform.WriteFile("site/exes/setup.exe", "abc");
    test::MakerSite site(platform.Root() + "site");
    const std::string url = site.Host() + "/exes/setup.exe";

    thttpAccess web(site.Host(), "", "");
    EXPECT_EQ(web.GetFile(url), "");
    EXPECT_EQ(web.GetFileSize(url), 0);
    EXPECT_EQ(web.GetFileDate(url), 0);
    EXPECT_FALSE(web.RemoteFileExists(url));
    EXPECT_FALSE(CurlLoaded());
    EXPECT_TRUE(site.Requests().empty());
}
