// Publishing a site folder tree (see SitePublisher.h).
#include "SitePublisher.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "PublishFormats.h"
#include "platform/posix/PosixFiles.h"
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
    // A link is not followed: the tree would be swapped in for the link,
    // and the folder it names, which the site is served from, left as it was.
    if (fs::is_symlink(fs::symlink_status(out, ec)))
        throw PublishError(out.string() +
                           ": is a symbolic link; publish into the folder it names instead");
    if (!fs::exists(out, ec)) return;
    if (!fs::is_directory(out, ec)) throw PublishError(out.string() + ": exists and is not a folder");
    if (fs::is_empty(out, ec) || fs::exists(out / kSiteMarker, ec)) return;
    throw PublishError(out.string() +
                       ": the folder is not empty and was not made by quilo-publish; choose a new or empty folder");
}

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::stoul(line.substr(6), nullptr, 8) & 0777);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Renames only where nothing has the new name (what appears meanwhile is
// never replaced).
bool RenameIfFree(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // A file system without the flag: the name is looked at first.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Swaps the new tree in for the output folder in one step (each name then
// holds the other's folder); false when the file system cannot.
bool ExchangeFolders(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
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

    // Write the new tree into a new folder beside the output folder, made
    // under a random name with mkdtemp (mode 0700 while it is written: no
    // one else can put anything into it), then swap it in. No fixed name is
    // ever used beside the output folder, so nothing planted there ahead is
    // written through, moved into the output's place or removed.
    fs::path absOut = fs::absolute(out, ec);
    if (!absOut.has_filename()) absOut = absOut.parent_path();
    const std::string parent = absOut.parent_path().string();
    const std::string base = absOut.filename().string();
    std::string stagingName = parent + "/." + base + ".new-XXXXXX";
    if (!::mkdtemp(stagingName.data()))
        throw PublishError(parent + ": cannot make a folder for the new tree (" +
                           std::strerror(errno) + ")");
    const fs::path staging(stagingName);
    try {
        for (const auto& [relative, bytes] : files) WriteWholeFile((staging / relative).string(), bytes);
        WriteWholeFile((staging / kSiteMarker).string(),
                       "Published by quilo-publish. The whole folder is replaced on every publish.\n");
    } catch (...) {
        fs::remove_all(staging, ec);
        throw;
    }
    // Readable as a new folder of the maker's is (the web server reads it).
    ::chmod(stagingName.c_str(), 0777 & ~CurrentUmask());

    struct stat st {};
    const bool hadOld = ::lstat(absOut.c_str(), &st) == 0;
    if (hadOld && !S_ISDIR(st.st_mode)) {
        fs::remove_all(staging, ec);
        throw PublishError(outFolder + ": is no longer a folder; nothing was replaced");
    }
    if (!hadOld) {
        // Only where nothing has appeared meanwhile.
        if (!RenameIfFree(stagingName, absOut.string())) {
            const int error = errno;
            fs::remove_all(staging, ec);
            throw PublishError(outFolder + ": cannot be written (" + std::strerror(error) + ")");
        }
    } else if (ExchangeFolders(stagingName, absOut.string())) {
        // The earlier tree now has the staging name.
        fs::remove_all(staging, ec);
    } else if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the exchange: the earlier tree goes to a
        // new random name, then the new tree takes the output's name.
        std::string retired;
        for (int attempt = 0; attempt < 100 && retired.empty(); ++attempt) {
            const std::string name = parent + "/." + base + ".old-" + posix::RandomName(12);
            if (RenameIfFree(absOut.string(), name))
                retired = name;
            else if (errno != EEXIST)
                break;
        }
        if (retired.empty()) {
            const int error = errno;
            fs::remove_all(staging, ec);
            throw PublishError(outFolder + ": cannot be replaced (" + std::strerror(error) + ")");
        }
        if (!RenameIfFree(stagingName, absOut.string())) {
            const int error = errno;
            RenameIfFree(retired, absOut.string());
            fs::remove_all(staging, ec);
            throw PublishError(outFolder + ": cannot be written (" + std::strerror(error) + ")");
        }
        fs::remove_all(retired, ec);
    } else {
        const int error = errno;
        fs::remove_all(staging, ec);
        throw PublishError(outFolder + ": cannot be replaced (" + std::strerror(error) + ")");
    }
    for (const auto& [relative, bytes] : files) result.files.push_back(relative);
    return result;
}

}  // namespace quilo::publish
