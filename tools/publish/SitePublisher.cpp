// Publishing a site folder tree (see SitePublisher.h).
#include "SitePublisher.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "PublishFormats.h"
#include "Signing.h"
#include "VersionsSource.h"

namespace fs = std::filesystem;

namespace quilo::publish {

namespace {

bool LooksLikeRtf(const std::string& content) { return content.rfind("{\\rtf", 0) == 0; }

// Files below a folder, relative to it, with "/" separators.
std::set<std::string> FilesBelow(const fs::path& folder) {
    std::set<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.insert(fs::relative(it->path(), folder, ec).generic_string());
    return files;
}

void CheckOutputFolder(const fs::path& out) {
    std::error_code ec;
    if (!fs::exists(out, ec)) return;
    if (!fs::is_directory(out, ec)) throw PublishError(out.string() + ": exists and is not a folder");
    if (fs::is_empty(out, ec) || fs::exists(out / kSiteMarker, ec)) return;
    throw PublishError(out.string() +
                       ": the folder is not empty and was not made by quilo-publish; choose a new or empty folder");
}

}  // namespace

SiteResult PublishSite(const std::string& sourceFolder, const std::string& outFolder, const SiteOptions& options) {
    const fs::path source(sourceFolder);
    const fs::path out(outFolder);
    std::error_code ec;
    if (!fs::is_directory(source, ec)) throw PublishError(sourceFolder + ": no such folder");
    CheckOutputFolder(out);

    SiteResult result;
    std::vector<std::string> faults;
    std::map<std::string, std::string> files;  // relative output path -> bytes

    // The versions file.
    const fs::path versionsSource = source / "versions.txt";
    VersionsData versions;
    try {
        versions = ParseVersionsSource(ReadWholeFile(versionsSource.string()));
    } catch (const PublishError& e) {
        throw PublishError(versionsSource.string() + ": " + e.what());
    }
    for (const std::string& w : versions.warnings) result.warnings.push_back("versions.txt: " + w);
    files[kVersionsPath] = PackVersions(versions.text, !options.store);

    // Installers and their signatures.
    std::string keyPath =
        options.privateKeyPath.empty() ? (source / "keys" / "private.pem").string() : options.privateKeyPath;
    std::string privatePem = ReadWholeFile(keyPath);
    std::string publicPem;
    try {
        publicPem = PublicPemOf(privatePem);
    } catch (const PublishError& e) {
        throw PublishError(keyPath + ": " + e.what());
    }
    result.publicKeyHex = HexOf(RawPublicKey(publicPem));
    std::set<std::string> usedInstallers;
    for (const UpgradeEntry& e : versions.upgrades) {
        if (!usedInstallers.insert(e.installer).second) continue;
        fs::path file = source / "installers" / e.installer;
        if (!fs::is_regular_file(file, ec)) {
            faults.push_back("versions.txt " + e.where + ": the installer " + e.installer + " of \"" + e.key +
                             "\" is not in " + (source / "installers").string());
            continue;
        }
        std::string bytes = ReadWholeFile(file.string());
        if (bytes.empty()) {
            faults.push_back(file.string() + ": the installer is empty; the launcher treats that as no file");
            continue;
        }
        std::string signature = Sign(privatePem, bytes);
        if (!Verify(publicPem, bytes, signature)) throw PublishError(file.string() + ": the fresh signature does not verify");
        files[versions.upgradeFolder + "/" + e.installer] = bytes;
        files[versions.upgradeFolder + "/" + e.installer + ".sig"] = signature;
    }
    for (const std::string& f : FilesBelow(source / "installers"))
        if (!usedInstallers.count(f))
            result.warnings.push_back("installers/" + f + " is named by no upgrade entry and is not published");

    // Messages.
    std::set<std::string> usedMessages;
    for (const AlertRecord& a : versions.alerts) {
        usedMessages.insert(a.id + ".rtf");
        fs::path file = source / "messages" / (a.id + ".rtf");
        if (!fs::is_regular_file(file, ec)) {
            faults.push_back("versions.txt " + a.where + ": the message of alert \"" + a.id + "\" is not in " +
                             file.string());
            continue;
        }
        std::string content = ReadWholeFile(file.string());
        if (!LooksLikeRtf(content)) {
            faults.push_back(file.string() + ": not an RTF document (it must begin with {\\rtf)");
            continue;
        }
        try {
            files[versions.alertFolder + "/" + a.id + ".dat"] = PackMessage(content, a.id);
        } catch (const PublishError& e) {
            faults.push_back(file.string() + ": " + e.what());
        }
    }
    for (const std::string& f : FilesBelow(source / "messages"))
        if (!usedMessages.count(f))
            result.warnings.push_back("messages/" + f + " belongs to no alert record and is not published");

    // Two outputs on one path (an installer named like the versions file or a message).
    std::size_t expected = 1 + 2 * usedInstallers.size() + versions.alerts.size();
    if (faults.empty() && files.size() != expected)
        faults.push_back("two published files would have the same path; give the installers and alert ids "
                         "names of their own");

    if (!faults.empty()) {
        std::string message = "the site cannot be published:";
        for (const std::string& f : faults) message += "\n  " + f;
        throw PublishError(message);
    }

    // Write the new tree beside the output folder, then swap it in.
    fs::path absOut = fs::absolute(out, ec);
    fs::path staging = absOut.parent_path() / (absOut.filename().string() + ".new" + std::to_string(::getpid()));
    fs::path retired = absOut.parent_path() / (absOut.filename().string() + ".old" + std::to_string(::getpid()));
    fs::remove_all(staging, ec);
    try {
        for (const auto& [relative, bytes] : files) WriteWholeFile((staging / relative).string(), bytes);
        WriteWholeFile((staging / kSiteMarker).string(),
                       "Published by quilo-publish. The whole folder is replaced on every publish.\n");
    } catch (...) {
        fs::remove_all(staging, ec);
        throw;
    }
    bool hadOld = fs::exists(absOut, ec);
    if (hadOld) {
        fs::rename(absOut, retired, ec);
        if (ec) {
            fs::remove_all(staging, ec);
            throw PublishError(outFolder + ": cannot be replaced (" + ec.message() + ")");
        }
    }
    fs::rename(staging, absOut, ec);
    if (ec) {
        std::error_code ignore;
        if (hadOld) fs::rename(retired, absOut, ignore);
        fs::remove_all(staging, ignore);
        throw PublishError(outFolder + ": cannot be written (" + ec.message() + ")");
    }
    if (hadOld) fs::remove_all(retired, ec);
    for (const auto& [relative, bytes] : files) result.files.push_back(relative);
    return result;
}

}  // namespace quilo::publish
