// Publishes a whole maker site from its readable source folder:
//
//   <source>/versions.txt          -> <out>/exes/mbvers.dat
//   <source>/installers/<file>     -> <out>/<upgrade folder>/<file> and <file>.sig
//   <source>/messages/<id>.rtf     -> <out>/<alert folder>/<id>.dat
//
// for every upgrade entry and alert record of versions.txt. Everything is
// read, checked and packed before anything is written; the output folder is
// then replaced as a whole, and only when it is new, empty, or an earlier
// output of this tool (it carries the marker file ".quilo-site"). The new
// tree is written into a new folder beside it made under a random name
// (mkdtemp) and swapped in with one exchange of the two names, so no name
// that anyone could plant beside the output folder ahead is ever written
// through, moved into the output's place or removed. An output folder that
// is a symbolic link is refused.
#pragma once

#include <string>
#include <vector>

namespace quilo::publish {

inline constexpr char kSiteMarker[] = ".quilo-site";
inline constexpr char kVersionsPath[] = "exes/mbvers.dat";

struct SiteOptions {
    std::string privateKeyPath;  // empty: <source>/keys/private.pem
    bool store = false;          // versions file without compression
};

struct SiteResult {
    std::vector<std::string> files;     // written, relative to the output folder
    std::vector<std::string> warnings;
    std::string publicKeyHex;           // of the key the installers were signed with
};

SiteResult PublishSite(const std::string& sourceFolder, const std::string& outFolder, const SiteOptions& options);

}  // namespace quilo::publish
