// The versions service: construction, the shared folder, the daily download
// and the scrambled disk copy.
#include "versions/mbVers.h"

#include <exception>

#include "net/WebAccess.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"

namespace quilo {

namespace {

int DayOf(const DateTime& t) { return DayNumber(t.year, t.month, t.day); }

void Scramble(bool add, const std::string& key, std::string& bytes) {
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    if (add)
        ScrambleAdd(key, p, bytes.size());
    else
        ScrambleSub(key, p, bytes.size());
}

}  // namespace

TmbVers::TmbVers(const std::string& location, const std::string& userName, const std::string& password) {
    LogStr("Mbversion opening", 1);
    FUrl = location;
    InitSharedDir();
    LogStr("fwww is open");
    FFtpMode = !password.empty();
    if (FFtpMode) {
        FFtpServer = SplitOff(FUrl, "?");
        FUser = userName;
        FPassword = password;
        FUrlSuffix.clear();
        FWeb = std::make_unique<tftpAccess>(FFtpServer, userName, password);
    } else {
        FHttpMode = true;
        FHost = UrlRoot(FUrl);
        FWeb = std::make_unique<thttpAccess>(FUrl, "", "");
    }
    LogFmt("fWWW = <%s><%s><%s>", {FHttpMode ? "T" : "F", FHost, FUrlSuffix});
    LoadFile(false);
    LogStr("Mbvers is open.", -1);
}

TmbVers::~TmbVers() {
    ClearData();
    FWeb.reset();
}

void TmbVers::InitSharedDir() {
    // Compared in lower case, but kept as the system spells it: the folder
    // is opened, and names are case-sensitive here.
    const std::string exe = ThePlatform().ExecutablePath();
    const std::string lower = LowerCase(exe);
    const std::string exeFolder = ExtractFilePath(exe);
    const std::string qv = std::string(1, kPathSep) + "qv" + kPathSep;
    const std::size_t at = lower.find(qv);
    const std::string qvFolder = at != std::string::npos ? exe.substr(0, at + qv.size()) : std::string();
    // An installation of the DOS product keeps its menu program in its "qv"
    // folder; IsQvInstall looks for it one folder higher, so the product's
    // own layout is recognised here as well.
    if (IsQvInstall(exe) || (!qvFolder.empty() && FileExists(qvFolder + "qvmenu.exe"))) {
        FSharedDir = !qvFolder.empty() ? qvFolder : exeFolder + "qv" + kPathSep;
    } else {
        FSharedDir = WithTrailingBackslash(SpecialFolder(46)) + "marrowby" + kPathSep;
    }
    FInstallerParams = Format("/dir=\"%s\"", {WithTrailingBackslash(exeFolder)});
    FInstallerArgs = {"/dir=" + WithTrailingBackslash(exeFolder)};
    FCacheFile = FSharedDir + UrlFileName(FUrl);
    FSharedIni = FSharedDir + "MBCommon.ini";
    LogFmt("InitSharedDir: Shared=<%s>", {PathWithMacros(FSharedDir)});
    LogFmt("InstallerUpdateRunParms=<%s>", {FInstallerParams});
}

void TmbVers::LoadFile(bool forced) {
    if (FCacheKey.empty()) FCacheKey = CacheKey();
    FData.clear();
    FValid = false;
    const std::string raw = DownloadVerionsFile(forced);
    const std::string error = UnpackVersions(raw);
    if (!error.empty()) {
        SetError(error);
        LogFmt("LoadFile.Error %s", {error});
    } else {
        InitializeData();
        LogStr("LoadFile.InitializeData");
    }
}

void TmbVers::Reload() {
    if (!FCacheFile.empty()) LoadFile(true);
}

std::string TmbVers::DownloadVerionsFile(bool forced) {
    std::string saved;
    std::string content = LoadFromDisk();
    std::string msg = content.empty() ? std::string("No Disk copy found.")
                                      : Format("Disk File found=%s.", {PathWithMacros(FCacheFile)});
    if (forced) msg += " (forced)";
    if (FStale || forced) {
        saved = std::move(content);
        content.clear();
        try {
            // A progress callback belongs to the upgrade's own download only.
            FWeb->OnProgress = nullptr;
            content = FWeb->GetFileAtMost(FUrl + FUrlSuffix, kMaxFormatFileBytes);
            // A proxy's error page, a not-found page without a doctype or a
            // damaged file must not replace a good copy: it would leave the
            // launcher without valid data for the rest of the day.
            const std::string problem = content.empty() ? std::string() : VersionsFileProblem(content);
            if (!problem.empty()) {
                LogFmt("Mbvers.Download not used: %s", {problem});
                content.clear();
            }
            if (!content.empty()) {
                SaveToDisk(content);
                msg = Format("New File Downloaded and saved (%s).", {PathWithMacros(FCacheFile)});
                FFileDate = LocalNow();
            }
        } catch (const std::exception&) {
            // The transport failed in a way it did not report itself: treat
            // it as no download, so the disk copy is used.
            content.clear();
        }
    }
    if (content.empty()) {
        content = std::move(saved);
        msg = content.empty() ? "No Download file available." : "Download file restored";
    }
    LogStr("DownloadVerionsFile." + msg);
    return content;
}

std::string TmbVers::LoadFromDisk() {
    FStale = true;
    std::string content = FCacheFile.empty() ? std::string() : Loadstring(FCacheFile);
    if (!content.empty()) {
        DateTime modified;
        const bool dated = FileAgeDate(FCacheFile, modified);
        if (dated) FFileDate = modified;
        Scramble(false, FCacheKey, content);
        // One download a calendar day: a copy written earlier today is used
        // as it is.
        FStale = !dated || DayOf(FFileDate) < DayOf(LocalNow());
    }
    LogFmt("LoadFromDisk: %s", {content.empty() ? "No File" : "Success"});
    return content;
}

void TmbVers::SaveToDisk(const std::string& raw) {
    if (!FCacheFile.empty()) {
        // On a fresh machine no program of the maker has made the shared
        // folder yet; without it every start would download again.
        std::string folder = ExtractFilePath(FCacheFile);
        EnsureDirExists(folder);
        std::string copy = raw;  // the caller keeps the plain bytes
        Scramble(true, FCacheKey, copy);
        Savestring(FCacheFile, copy);
    }
    LogStr("Mbvers.SaveToDisk");
}

}  // namespace quilo
