// The FTP transport against a real FTP server (Debian's python3-pyftpdlib)
// that the test starts on a free port of 127.0.0.1 over a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestPlatform.h"
#include "net/WebAccess.h"

extern char** environ;

using namespace quilo;

namespace {

// Serves argv[1] to the user argv[2] with password argv[3]; prints the port.
const char* kServerScript = R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

// The FTP server process, ended when the object goes.
class FtpServer {
public:
    explicit FtpServer(const std::string& folder) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {"/usr/bin/python3", "-c", kServerScript, folder, "tester", "s3cret"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        if (in && pid_ > 0 && std::fscanf(in, "%d", &port_) != 1) port_ = 0;
        if (in) std::fclose(in);
    }
    ~FtpServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // "127.0.0.1:<port>", empty when the server did not start.
    std::string Server() const { return port_ > 0 ? "127.0.0.1:" + std::to_string(port_) : ""; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

std::string Sample(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + i / 11) & 0xFF);
    return s;
}

class FtpAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = platform_.Root() + "ftp";
        body_ = Sample(3000);
        platform_.WriteFile("ftp/exes/setup.exe", body_);
        platform_.WriteFile("ftp/exes/old.dat", "old");
        server_ = std::make_unique<FtpServer>(folder_);
        ASSERT_FALSE(server_->Server().empty())
            << "the FTP server did not start (scripts/setup.sh installs python3-pyftpdlib)";
    }

    test::TestPlatform platform_;
    std::string folder_;
    std::string body_;
    std::unique_ptr<FtpServer> server_;
};

}  // namespace

TEST_F(FtpAccessTest, RemoteFolderStartsAtTheLoginFolderAndFollowsChanges) {
    tftpAccess ftp(server_->Server(), "tester", "s3cret");
    EXPECT_EQ(ftp.GetRemoteDir(), "/");
    EXPECT_TRUE(ftp.SetRemoteDir("exes"));
    EXPECT_EQ(ftp.GetRemoteDir(), "/exes");
    EXPECT_FALSE(ftp.SetRemoteDir("missing"));
    EXPECT_EQ(ftp.GetRemoteDir(), "/exes");
    EXPECT_TRUE(ftp.SetRemoteDir(".."));
    EXPECT_EQ(ftp.GetRemoteDir(), "/");
}

TEST_F(FtpAccessTest, SizeAndDownloadWithProgressRelativeOrAbsolute) {
    tftpAccess ftp(server_->Server(), "tester", "s3cret");
    EXPECT_EQ(ftp.GetFileSize("/exes/setup.exe"), 3000);
    EXPECT_EQ(ftp.GetFileSize("exes/missing.exe"), -1);
    ASSERT_TRUE(ftp.SetRemoteDir("exes"));
    EXPECT_EQ(ftp.GetFileSize("setup.exe"), 3000);

    std::vector<std::uint32_t> positions;
    ftp.OnProgress = [&](const std::string& name, std::uint32_t pos, std::uint32_t total, bool& cancel) {
        EXPECT_EQ(name, "setup.exe");
        EXPECT_EQ(total, 3000u);
        positions.push_back(pos);
        cancel = true;  // an FTP download does not stop on cancel
    };
    EXPECT_EQ(ftp.GetFile("setup.exe"), body_);
    // The position grows to the total (the calling thread sees the latest
    // one whenever it looks, not necessarily every piece).
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 3000u);
    ftp.OnProgress = nullptr;
    EXPECT_EQ(ftp.GetFile("missing.exe"), "");
    // What the HTTP transport answers about dates and existence is not
    // asked of an FTP server.
    EXPECT_EQ(ftp.GetFileDate("setup.exe"), 0);
    EXPECT_FALSE(ftp.RemoteFileExists("setup.exe"));
}

TEST_F(FtpAccessTest, UploadAndDelete) {
    tftpAccess ftp(server_->Server(), "tester", "s3cret");
    ASSERT_TRUE(ftp.SetRemoteDir("exes"));
    const std::string data = Sample(2500);
    std::vector<std::uint32_t> positions;
    ftp.OnProgress = [&](const std::string& name, std::uint32_t pos, std::uint32_t total, bool&) {
        EXPECT_EQ(name, "new file.dat");
        EXPECT_EQ(total, 2500u);
        positions.push_back(pos);
    };
    EXPECT_TRUE(ftp.PutFile(data, "new file.dat"));
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 2500u);
    EXPECT_EQ(test::ReadFile(folder_ + "/exes/new file.dat"), data);
    EXPECT_FALSE(ftp.PutFile("", "empty.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/exes/empty.dat"));
    // An upload into a folder that is not there fails and says so.
    EXPECT_FALSE(ftp.PutFile(data, "/nowhere/new.dat"));

    EXPECT_TRUE(ftp.DeleteRemoteFile("old.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/exes/old.dat"));
    EXPECT_FALSE(ftp.DeleteRemoteFile("old.dat"));
    // A name cannot carry a second command.
    EXPECT_FALSE(ftp.DeleteRemoteFile("x\r\nDELE setup.exe"));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/exes/setup.exe"));
}

TEST_F(FtpAccessTest, AFailedLoginFailsEveryOperation) {
    tftpAccess wrong(server_->Server(), "tester", "wrong");
    EXPECT_EQ(wrong.GetRemoteDir(), "");
    EXPECT_FALSE(wrong.SetRemoteDir("exes"));
    EXPECT_EQ(wrong.GetFileSize("/exes/setup.exe"), -1);
    EXPECT_EQ(wrong.GetFile("/exes/setup.exe"), "");
    EXPECT_FALSE(wrong.PutFile("data", "/exes/x.dat"));
    EXPECT_FALSE(wrong.DeleteRemoteFile("/exes/old.dat"));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/exes/old.dat"));

    // Without a user name there is no FTP mode and so no connection.
    tftpAccess anonymous(server_->Server(), "", "");
    EXPECT_EQ(anonymous.GetFileSize("/exes/setup.exe"), -1);
    EXPECT_EQ(anonymous.GetFile("/exes/setup.exe"), "");
    EXPECT_EQ(anonymous.GetRemoteDir(), "");
}
