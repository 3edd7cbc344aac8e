// The transport's fault table: every operation (size, date, existence, a
// download without and with a progress callback) against every server
// behaviour of the local site (a refused connection, no length, not-found
// pages with and without a doctype, a proxy's 502 page, a body cut short, a
// stall, a trickle, a redirect to plain http, a certificate for another
// name, a 1 GiB length over a short body). Each case checks what the caller
// sees, the operation's neutral value or the real one, and why the transport
// ended as it did: its status, the HTTP status and libcurl's code.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utime.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>

#include "MakerSite.h"
#include "TestHelpers.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"

namespace quilo {
namespace {

using site::Fault;

// A port of 127.0.0.1 that is bound but never listens, held for the life of
// the object: every connection to it is refused, and no other server can
// take the port meanwhile.
class RefusingHost {
public:
    RefusingHost() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("no port to hold on 127.0.0.1");
        host_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    }
    ~RefusingHost() {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusingHost(const RefusingHost&) = delete;
    RefusingHost& operator=(const RefusingHost&) = delete;

    const std::string& Host() const { return host_; }

private:
    int fd_;
    std::string host_;
};


constexpr std::size_t kFileSize = 3000;
// The file's modification time, 2 March 2021 10:30:00 UTC, and the date
// value GetFileDate gives for it (days since 30 December 1899).
constexpr std::time_t kModified = 1614681000;
constexpr double kModifiedDate = 44257.4375;

enum class Op { Size, Date, Exists, Get, GetWithProgress };

const char* OpName(Op op) {
    switch (op) {
    case Op::Size: return "Size";
    case Op::Date: return "Date";
    case Op::Exists: return "Exists";
    case Op::Get: return "Get";
    case Op::GetWithProgress: return "GetWithProgress";
    }
    return "?";
}

// What the caller gets.
enum class Outward {
    Neutral,  // the failure value: 0, the zero date, false, empty text
    Real,     // the file's size, its date, true, the file itself
    Page,     // a download only: the server's error page as the body
};

struct Cell {
    Outward outward;
    WebStatus reason;
    long http;  // the HTTP status of the answer judged; 0: none came
    int curl;   // libcurl's code of the request that ended the operation
};

struct Behaviour {
    const char* name;
    Fault fault;
    bool refused;  // no server at all: the connection is refused
    // The total limit of transfers without a progress callback, in seconds
    // (stall limit 1 s throughout).
    long totalSeconds;
    Cell size, date, exists, get, getWithProgress;

    const Cell& For(Op op) const {
        switch (op) {
        case Op::Size: return size;
        case Op::Date: return date;
        case Op::Exists: return exists;
        case Op::Get: return get;
        case Op::GetWithProgress: return getWithProgress;
        }
        return size;
    }
};

using O = Outward;
using W = WebStatus;

// Queries that got a 200 answer with all they ask for.
constexpr Cell kQueryOk{O::Real, W::Ok, 200, CURLE_OK};

const Behaviour kBehaviours[] = {
    {"Refused", Fault::None, true, 10,
     {O::Neutral, W::Unreachable, 0, CURLE_COULDNT_CONNECT},
     {O::Neutral, W::Unreachable, 0, CURLE_COULDNT_CONNECT},
     {O::Neutral, W::Unreachable, 0, CURLE_COULDNT_CONNECT},
     {O::Neutral, W::Unreachable, 0, CURLE_COULDNT_CONNECT},
     {O::Neutral, W::Unreachable, 0, CURLE_COULDNT_CONNECT}},
    // Chunked: the size cannot be had, the date and existence can; the
    // download stops at its first bytes, before the callback sees any.
    {"NoLength", Fault::NoContentLength, false, 10,
     {O::Neutral, W::NoLength, 200, CURLE_OK},
     kQueryOk,
     kQueryOk,
     {O::Neutral, W::NoLength, 200, CURLE_WRITE_ERROR},
     {O::Neutral, W::NoLength, 200, CURLE_WRITE_ERROR}},
    // HEAD gets 404, so each query asks again with a GET, which gets 404 too.
    {"NotFoundWithDoctype", Fault::NotFoundPage, false, 10,
     {O::Neutral, W::HttpError, 404, CURLE_OK},
     {O::Neutral, W::HttpError, 404, CURLE_OK},
     {O::Neutral, W::HttpError, 404, CURLE_OK},
     {O::Neutral, W::ErrorPage, 404, CURLE_OK},
     {O::Neutral, W::ErrorPage, 404, CURLE_OK}},
    // A download does not look at the status: a page it does not recognise
    // as a not-found page is the body (the callers check the content).
    {"NotFoundWithoutDoctype", Fault::NotFoundPlainPage, false, 10,
     {O::Neutral, W::HttpError, 404, CURLE_OK},
     {O::Neutral, W::HttpError, 404, CURLE_OK},
     {O::Neutral, W::HttpError, 404, CURLE_OK},
     {O::Page, W::HttpError, 404, CURLE_OK},
     {O::Page, W::HttpError, 404, CURLE_OK}},
    {"BadGateway", Fault::BadGatewayPage, false, 10,
     {O::Neutral, W::HttpError, 502, CURLE_OK},
     {O::Neutral, W::HttpError, 502, CURLE_OK},
     {O::Neutral, W::HttpError, 502, CURLE_OK},
     {O::Page, W::HttpError, 502, CURLE_OK},
     {O::Page, W::HttpError, 502, CURLE_OK}},
    // Half the body, then the connection closes; every resume is closed
    // before its first byte, and the download gives up.
    {"ShortBody", Fault::CutShort, false, 10,
     kQueryOk,
     kQueryOk,
     kQueryOk,
     {O::Neutral, W::ShortBody, 200, CURLE_PARTIAL_FILE},
     {O::Neutral, W::ShortBody, 200, CURLE_PARTIAL_FILE}},
    // The first 1024 bytes, then nothing: the stall limit ends the request,
    // and the resume, which gets nothing at all, the download.
    {"Stall", Fault::Stall, false, 10,
     kQueryOk,
     kQueryOk,
     kQueryOk,
     {O::Neutral, W::Stalled, 200, CURLE_OPERATION_TIMEDOUT},
     {O::Neutral, W::Stalled, 200, CURLE_OPERATION_TIMEDOUT}},
    // 100 bytes every 50 ms: the file takes 1.5 s, longer than the total
    // limit of a download nothing on screen follows, while one with a
    // callback waits for it.
    {"Trickle", Fault::Trickle, false, 1,
     kQueryOk,
     kQueryOk,
     kQueryOk,
     {O::Neutral, W::TimedOut, 200, CURLE_OPERATION_TIMEDOUT},
     {O::Real, W::Ok, 200, CURLE_OK}},
    {"RedirectToHttp", Fault::RedirectToHttp, false, 10,
     {O::Neutral, W::Redirected, 302, CURLE_UNSUPPORTED_PROTOCOL},
     {O::Neutral, W::Redirected, 302, CURLE_UNSUPPORTED_PROTOCOL},
     {O::Neutral, W::Redirected, 302, CURLE_UNSUPPORTED_PROTOCOL},
     {O::Neutral, W::Redirected, 302, CURLE_UNSUPPORTED_PROTOCOL},
     {O::Neutral, W::Redirected, 302, CURLE_UNSUPPORTED_PROTOCOL}},
    {"WrongCertificateName", Fault::WrongNameCertificate, false, 10,
     {O::Neutral, W::TlsError, 0, CURLE_PEER_FAILED_VERIFICATION},
     {O::Neutral, W::TlsError, 0, CURLE_PEER_FAILED_VERIFICATION},
     {O::Neutral, W::TlsError, 0, CURLE_PEER_FAILED_VERIFICATION},
     {O::Neutral, W::TlsError, 0, CURLE_PEER_FAILED_VERIFICATION},
     {O::Neutral, W::TlsError, 0, CURLE_PEER_FAILED_VERIFICATION}},
    // 1 GiB announced over the 3000 bytes: refused on the header alone.
    {"HugeLength", Fault::HugeLength, false, 10,
     {O::Neutral, W::TooLarge, 200, CURLE_OK},
     kQueryOk,
     kQueryOk,
     {O::Neutral, W::TooLarge, 200, CURLE_FILESIZE_EXCEEDED},
     {O::Neutral, W::TooLarge, 200, CURLE_FILESIZE_EXCEEDED}},
};

// Cases by name in the messages of failed checks.
void PrintTo(const Behaviour& behaviour, std::ostream* os) { *os << behaviour.name; }
void PrintTo(Op op, std::ostream* os) { *os << OpName(op); }

class WebAccessFaultTest : public ::testing::TestWithParam<std::tuple<Behaviour, Op>> {
protected:
    void SetUp() override { saved_ = DefaultWebTimeouts(); }
    void TearDown() override { SetDefaultWebTimeouts(saved_); }

    test::TestPlatform platform_;
    WebTimeouts saved_;
};

TEST_P(WebAccessFaultTest, GivesTheNeutralValueAndItsReason) {
    const auto& [behaviour, op] = GetParam();
    const Cell& want = behaviour.For(op);
    const std::string file = test::SampleBytes(kFileSize);
    platform_.WriteFile("site/exes/setup.exe", file);
    struct utimbuf times {kModified, kModified};
    ASSERT_EQ(utime((platform_.Root() + "site/exes/setup.exe").c_str(), &times), 0);
    SetDefaultWebTimeouts({5, 1, behaviour.totalSeconds});
    test::MakerSite site(platform_.Root() + "site", behaviour.fault);
    RefusingHost refusing;
    const std::string host = behaviour.refused ? refusing.Host() : site.Host();
    const std::string url = host + "/exes/setup.exe";
    thttpAccess web(host, "", "");

    int calls = 0;
    std::uint32_t lastPosition = 0;
    std::uint32_t total = 0;
    if (op == Op::GetWithProgress)
        web.OnProgress = [&](const std::string&, std::uint32_t position, std::uint32_t all, bool&) {
            ++calls;
            lastPosition = position;
            total = all;
        };

    switch (op) {
    case Op::Size:
        EXPECT_EQ(web.GetFileSize(url), want.outward == O::Real ? static_cast<std::int32_t>(kFileSize) : 0);
        break;
    case Op::Date:
        EXPECT_DOUBLE_EQ(web.GetFileDate(url), want.outward == O::Real ? kModifiedDate : 0.0);
        break;
    case Op::Exists:
        EXPECT_EQ(web.RemoteFileExists(url), want.outward == O::Real);
        break;
    case Op::Get:
    case Op::GetWithProgress: {
        const std::string got = web.GetFile(url);
        const std::string expected = want.outward == O::Real   ? file
                                     : want.outward == O::Page ? site::ErrorPageBody(behaviour.fault)
                                                               : std::string();
        ASSERT_FALSE(want.outward == O::Page && expected.empty()) << "the site has no page for this fault";
        EXPECT_TRUE(got == expected) << "got " << got.size() << " bytes, expected " << expected.size();
        break;
    }
    }

    const DownloadResult& why = web.LastResult();
    EXPECT_EQ(why.status, want.reason);
    EXPECT_EQ(why.httpStatus, want.http);
    EXPECT_EQ(why.curlCode, want.curl) << curl_easy_strerror(static_cast<CURLcode>(why.curlCode));
    EXPECT_TRUE(why.data.empty()) << "the body went to the caller";
    EXPECT_FALSE(web.Busy());
    if (op == Op::GetWithProgress && calls > 0) {
        // The callback saw the bytes the download held, out of the length
        // the first answer announced.
        EXPECT_EQ(lastPosition, why.received);
        EXPECT_EQ(static_cast<std::int64_t>(total), why.length);
    }
    if (op == Op::GetWithProgress && (want.reason == W::NoLength || want.reason == W::TooLarge)) {
        // Refused on the header alone: nothing was taken into a buffer.
        EXPECT_EQ(calls, 0);
    }
    if (want.outward == O::Real && (op == Op::Get || op == Op::GetWithProgress)) {
        EXPECT_EQ(why.received, kFileSize);
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Behaviour, Op>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + OpName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Table, WebAccessFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kBehaviours),
                                            ::testing::Values(Op::Size, Op::Date, Op::Exists, Op::Get,
                                                              Op::GetWithProgress)),
                         CaseName);

}  // namespace
}  // namespace quilo
