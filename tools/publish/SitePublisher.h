// Publishes a whole maker site from its readable source folder:
//
//   <source>/versions.txt          -> <out>/exes/mbvers.dat
//   <source>/installers/<file>     -> <out>/<upgrade folder>/<file> and <file>.sig
//   <source>/messages/<id>.rtf     -> <out>/<alert folder>/<id>.dat
//
// for every upgrade entry and alert record of versions.txt. Everything is
// read, checked and packed before anything is written; the output folder is
// then replaced as a whole, and only when it is new, empty, or an earlier
// output of this tool (it carries the marker file ".quilo-site").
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
