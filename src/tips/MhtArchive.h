// Reading a web archive (.mht: a MIME multipart/related message, RFC 2557)
// for the tip pane: the HTML page and the pictures and other resources it
// refers to, decoded from their transfer encodings.
//
// The parser takes bytes from outside the program, so it never reads past
// its input, bounds nesting and part counts, and never produces more
// decoded bytes than it was given.
#pragma once

#include <string>
#include <vector>

namespace quilo {

struct MhtPart {
    std::string contentType;      // media type, lower case, without parameters
    std::string contentLocation;  // as in the archive
    std::string contentId;        // without the angle brackets
    std::string body;             // decoded bytes
};

struct MhtArchive {
    std::string html;             // the first text/html part, decoded; charset left as bytes
    std::string htmlLocation;     // its Content-Location
    std::vector<MhtPart> resources;
};

// Parses an archive; false (with out left in an unspecified state) when the
// bytes are no complete archive with an HTML part. A single-part message
// whose own type is text/html is accepted too.
bool ParseMht(const std::string& bytes, MhtArchive& out);

// The resource an URL of the page refers to: "cid:" + Content-ID, the exact
// Content-Location, the URL resolved against the page's location, or else
// the first resource with the same file name (letter case ignored). Null
// when none matches.
const MhtPart* FindResource(const MhtArchive& archive, const std::string& url);

}  // namespace quilo
