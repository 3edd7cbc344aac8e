// How an operation of the web transport ended (net/WebAccess.h): the
// reasons (WebStatus) with their names, and the result an operation ends
// with (DownloadResult).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace quilo {

// Why an operation ended as it did. Outward an operation gives only its
// neutral value; this is the reason behind it.
enum class WebStatus {
    Ok,           // the answer wanted came whole (a query: status 200 with what it asks for)
    Busy,         // another operation of the object was running; nothing was sent
    NotAllowed,   // the call cannot be made: an FTP operation on an HTTP transport,
                  // an empty name or data, a line break in an FTP name, data too large
    NoSession,    // libcurl could not be set up, or the FTP server's reply made no sense
    Unreachable,  // no connection was made: refused, host not found, the connect time limit
    TlsError,     // the TLS handshake failed or the certificate (issuer, name) did not check out
    Redirected,   // a redirect to a scheme other than https, or too many redirects
    HttpError,    // the answer's status was not 200; a download still returns the body
    ErrorPage,    // the body is an HTML not-found page (IsErrorPage)
    NoLength,     // the answer announced no length
    NoDate,       // the answer gave no Last-Modified
    TooLarge,     // the announced length is beyond what the operation accepts
    ShortBody,    // the body ended before the announced length and could not be completed
    BadResume,    // the answer to a resume request did not continue the file
    Stalled,      // nothing arrived for the stall time
    TimedOut,     // the total time limit of a transfer without a progress callback passed
    Cancelled,    // the progress callback set its cancel flag
    Aborted,      // the progress callback threw, or there was no memory for the body
    Failed,       // any other transport error (see curlCode)
};

// The status's name as written above ("Ok", "Stalled", ...), also as a
// stream writes it.
const char* WebStatusName(WebStatus status);
std::ostream& operator<<(std::ostream& out, WebStatus status);

// How one operation ended: the reason, what the server and libcurl said, and
// for a download the body.
struct DownloadResult {
    WebStatus status = WebStatus::Ok;
    // libcurl's code (CURLcode) of the request that ended the operation;
    // 0 when it ended well or none was sent.
    int curlCode = 0;
    // The status of the answer the result is judged by: a query's final
    // answer (the GET's when HEAD was refused), a download's first answer
    // (FTP: the last reply code). 0 when no answer came.
    long httpStatus = 0;
    std::int64_t length = -1;    // the announced length; -1 when none
    std::int64_t fileTime = -1;  // Last-Modified in seconds since 1970; -1 when none
    std::size_t received = 0;    // body bytes held when the download ended
    int requests = 0;            // requests sent, resumes and a query's second try included
    std::string data;            // a download's body: the whole file, or empty

    bool Ok() const { return status == WebStatus::Ok; }
};

}  // namespace quilo
