// The results of the web transport: the names of the reasons an operation
// ends with, and the reason behind a libcurl code.
#include "net/WebStatus.h"

#include <curl/curl.h>

#include <ostream>

#include "net/WebAccessInternal.h"

namespace quilo {

const char* WebStatusName(WebStatus status) {
    switch (status) {
    case WebStatus::Ok: return "Ok";
    case WebStatus::Busy: return "Busy";
    case WebStatus::NotAllowed: return "NotAllowed";
    case WebStatus::NoSession: return "NoSession";
    case WebStatus::Unreachable: return "Unreachable";
    case WebStatus::TlsError: return "TlsError";
    case WebStatus::Redirected: return "Redirected";
    case WebStatus::HttpError: return "HttpError";
    case WebStatus::ErrorPage: return "ErrorPage";
    case WebStatus::NoLength: return "NoLength";
    case WebStatus::NoDate: return "NoDate";
    case WebStatus::TooLarge: return "TooLarge";
    case WebStatus::ShortBody: return "ShortBody";
    case WebStatus::BadResume: return "BadResume";
    case WebStatus::Stalled: return "Stalled";
    case WebStatus::TimedOut: return "TimedOut";
    case WebStatus::Cancelled: return "Cancelled";
    case WebStatus::Aborted: return "Aborted";
    case WebStatus::Failed: return "Failed";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, WebStatus status) { return out << WebStatusName(status); }

namespace webaccess {

// The reason behind a libcurl code of a request that failed. A time limit
// that ends a request whose connection was made is a stall here; the callers
// tell the total limit apart by their own clock.
WebStatus ReasonOf(CURLcode rc, CURL* curl) {
    switch (rc) {
    case CURLE_OK:
        return WebStatus::Ok;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return WebStatus::Unreachable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return WebStatus::TlsError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS: {
        // Every first URL is https (or ftp on an FTP transport): an
        // unsupported scheme can only come from a redirect.
        long redirects = 0;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return redirects > 0 || (status >= 300 && status < 400) ? WebStatus::Redirected : WebStatus::Failed;
    }
    case CURLE_FILESIZE_EXCEEDED:
        return WebStatus::TooLarge;
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        return connected > 0 ? WebStatus::Stalled : WebStatus::Unreachable;
    }
    case CURLE_OUT_OF_MEMORY:
        return WebStatus::Aborted;
    default:
        return WebStatus::Failed;
    }
}

}  // namespace webaccess

}  // namespace quilo
