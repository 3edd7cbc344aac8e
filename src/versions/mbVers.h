// The versions service: fetches the maker's versions file at most once a day,
// keeps a scrambled copy of it in the folder the maker's programs share, and
// falls back to that copy when the server cannot be reached. It owns the one
// web transport of the program; the upgrade and the message check download
// through it too. The parsed data and its lookups come from TmbVersData.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "versions/VersionsFormat.h"

namespace quilo {

class tAbstractWebAccess;

class TmbVers : public TmbVersData {
public:
    // Fixes the shared folder, makes the transport (FTP when a password is
    // given, HTTPS otherwise) and performs the first, unforced load. The
    // location has no scheme: the maker's host followed by "/exes/mbvers.dat".
    // A broken zlib payload raises DecompressionError out of the constructor.
    TmbVers(const std::string& location, const std::string& userName, const std::string& password);
    // ClearData, then frees the transport.
    ~TmbVers() override;

    TmbVers(const TmbVers&) = delete;
    TmbVers& operator=(const TmbVers&) = delete;

    // The shared folder of the maker's programs and the paths derived from it.
    void InitSharedDir();
    // Obtains the file (disk copy or download), unpacks and parses it.
    void LoadFile(bool forced);
    // A forced LoadFile, when there is a disk copy location.
    void Reload();
    // The raw versions file: the disk copy, or a download when the copy is
    // missing, older than today or the load is forced. A failed download,
    // and one that is no versions file that unpacks (checked before it is
    // saved; the reason is logged), keeps the disk copy.
    std::string DownloadVerionsFile(bool forced);
    // The disk copy unscrambled; empty when there is none. Sets FStale and,
    // for a copy, FFileDate.
    std::string LoadFromDisk();
    // Writes the raw file scrambled as the disk copy.
    void SaveToDisk(const std::string& raw);

    // The upgrade of the program listed under the key: downloads its
    // installer with a progress window, checks the maker's signature of it,
    // saves it in the maker's folder under the common documents folder and
    // starts it with FInstallerParams. True once the installer has been
    // started; every failure is shown in one "Update Failed" box and logged.
    bool GetUpgrade(const std::string& key);

    // The transport used for every download; owned.
    std::unique_ptr<tAbstractWebAccess> FWeb;
    // Scheme and host part of the location.
    std::string FHost;
    // FTP mode only: the location up to its first "?".
    std::string FFtpServer;
    // (FUrl, the location, is kept by TmbVersData.)
    // FTP mode only: the login.
    std::string FUser;
    std::string FPassword;
    bool FHttpMode = false;
    // Date of the data: the disk copy's time, or the moment of the last
    // successful download (local time).
    DateTime FFileDate;
    // Appended to every download location; always empty.
    std::string FUrlSuffix;
    // The shared folder of the maker's programs, with trailing separator,
    // spelled as the system spells it (the log shows it in lower case).
    std::string FSharedDir;
    // FSharedDir + "MBCommon.ini".
    std::string FSharedIni;
    // Parameters for the upgrade installer: /dir="<program folder>".
    std::string FInstallerParams;
    // The same as the installer's one argument, /dir=<program folder>, built
    // directly: a folder name with a quote cannot split it.
    std::vector<std::string> FInstallerArgs;
    // The alert record selected for offering; -1 for none.
    std::int32_t FAlertIndex = -1;
    // Cached number of alert records; 0 until counted.
    std::int32_t FAlertCount = 0;
    // Full path of the disk copy.
    std::string FCacheFile;
    // Key of the disk copy's scrambling; built on the first load.
    std::string FCacheKey;
    // The disk copy is missing or older than today.
    bool FStale = false;
    // A password was given: the FTP transport is in use.
    bool FFtpMode = false;
    // The maker's public key (hexadecimal) that installers must be signed
    // with; empty: no installer is trusted.
    std::string FMakerKey;
};

}  // namespace quilo
