// The self-upgrade: download of the new installer with the progress window,
// its signature check, the copy in the maker's folder and the start.
//
// The installer is saved into a folder of the user's own (PrivateFolder:
// new, mode 0700), its signature is checked on the bytes read back from
// the saved file itself, and it is started from there: nothing another
// user can write lies between the check and the start. The maker's folder
// is shared by every user of the machine (as a common documents folder is
// meant to be); it keeps a copy of the installer for the record, and
// nothing in it is ever started.
#include <cstdio>
#include <exception>
#include <memory>

#include "net/WebAccess.h"
#include "support/MakerContacts.h"
#include "support/MessageBoxes.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"
#include "versions/InstallerSignature.h"
#include "versions/mbVers.h"

namespace quilo {

namespace {

// A name that stays inside the folder it is saved in.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
    return true;
}

// The installer field: a file below the upgrade folder, perhaps in folders of
// its own ("quilo/setup.run"); every segment between the "/" a plain name.
bool IsInstallerPath(const std::string& path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        if (!IsPlainFileName(path.substr(start, slash == std::string::npos ? slash : slash - start)))
            return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// Whether the installer's name is one of the launcher's own files in the
// maker's folder, where the installer is saved: the shared settings with
// the message log, and the versions file's disk copy. Any file the maker
// ever signed could be served under such a name and would replace it.
// Letter case is ignored, as the maker's programs ignore it.
bool IsOwnFileOfMakersFolder(const std::string& name, const std::string& sharedIni,
                             const std::string& cacheFile) {
    return SameText(name, ExtractFileName(sharedIni)) || SameText(name, ExtractFileName(cacheFile));
}

// Clears the transport's callbacks however the download ends.
class ProgressHookup {
public:
    explicit ProgressHookup(tAbstractWebAccess& web) : web_(web) {}
    ~ProgressHookup() {
        web_.OnProgress = nullptr;
        web_.OnWaiting = nullptr;
        web_.OnHold = nullptr;
    }
    ProgressHookup(const ProgressHookup&) = delete;
    ProgressHookup& operator=(const ProgressHookup&) = delete;

private:
    tAbstractWebAccess& web_;
};

std::string SignatureProblem(SignatureCheck check, const std::string& name) {
    switch (check) {
        case SignatureCheck::NoKey:
            return "This copy of the program has no valid key to check Marrowby's signature of an "
                   "installer with,\rso the new version cannot be installed from here.";
        case SignatureCheck::BadKey:
            return "The key this copy of the program has to check Marrowby's signature of an "
                   "installer with is not a valid key,\rso the new version cannot be installed from "
                   "here.";
        case SignatureCheck::NoSignature:
            return "The installer " + name +
                   " came without Marrowby's signature,\rso it was not started.";
        case SignatureCheck::Mismatch:
            return "The installer " + name +
                   " does not carry Marrowby's signature\r(it may have been damaged or changed), so "
                   "it was not started.";
        case SignatureCheck::Valid:
            break;
    }
    return "";
}

}  // namespace

bool TmbVers::GetUpgrade(const std::string& key) {
    // 1. The versions data stays valid whatever happens to the download.
    LogStr("Mbvers.GetUpgrade");
    FLastError.clear();
    bool cancelled = false;
    std::string name;

    // The reason reaches the log before the box shows: it is there while
    // the box is up, and stays when the program is ended meanwhile.
    auto fail = [&](const std::string& error) {
        FLastError = error;
        std::string advice;
        if (!cancelled)
            advice = std::string("Please advise Marrowby by email, ") + kBugReportEmail +
                     ", of this problem. \nMake the email subject line read " + name + " Install Error.";
        LogFmt("Mbvers.GetUpgrade.error %s", {FLastError});
        ShowTaskMessage("Update Failed", FLastError, advice, IconError, "");
        return false;
    };

    if (ProgressWindowOpen() || !FWeb || FWeb->Busy())
        return fail("Another download is still running. Please wait until it has finished.");

    // 2.
    const int pos = FindKey(key);
    if (pos < 0) return fail("Versions file does not show an update for key, " + key);

    // 3.
    std::string url = WithTrailingSlash(FHost) + GetUpgradePath(pos);
    if (url.find("https://") == std::string::npos) url = "https://" + url;
    name = UrlFileName(url);
    LogFmt("Mbvers.GetUpgrade.Filesize %s", {url});
    // The installer is saved in the maker's folder under the address's last
    // segment: neither the listed path nor that name may lead anywhere else.
    const std::string listed = GetField(pos, 4);
    if (!IsInstallerPath(listed) || !IsPlainFileName(name))
        return fail("The versions file names the installer \"" + listed +
                    "\",\rwhich is not a file below the upgrade folder, so it was not downloaded.");
    // The saved name is the listed path's last segment.
    if (IsOwnFileOfMakersFolder(name, FSharedIni, FCacheFile))
        return fail("The versions file names the installer \"" + listed +
                    "\",\rwhich is a file of this program in Marrowby's folder, so it was not "
                    "downloaded.");
    // Without a sound key nothing downloaded could be trusted: say so before
    // fetching anything.
    const SignatureCheck keyCheck = CheckMakerKey(FMakerKey);
    if (keyCheck != SignatureCheck::Valid) return fail(SignatureProblem(keyCheck, name));

    // 4.
    const std::int32_t size = FWeb->GetFileSize(url);
    if (size <= 0)
        return fail(
            "Update item was found in the versions file\rbut update file was NOT found on web "
            "site.\rThis is almost certainly due to an anti-virus\rprogram.");
    LogFmt("Mbvers.GetUpgrade.Filesize %d", {size});

    // 5. Download with the progress window.
    std::string data;
    {
        LogStr("Mbvers.GetUpgrade.Progress.create");
        ProgressWindow dialog;
        if (!dialog) return fail("Another download is still running. Please wait until it has finished.");
        LogStr("Mbvers.GetUpgrade.Progress.init");
        dialog->InitProgress(kApplicationTitle, name, static_cast<std::uint32_t>(size));
        LogStr("Mbvers.GetUpgrade.Progress.show");
        dialog->SetDownloadColours();
        dialog->Show();
        ProcessMessages();
        ProgressHookup hookup(*FWeb);
        ProgressDialog* d = dialog.get();
        FWeb->OnProgress = [d](const std::string&, std::uint32_t position, std::uint32_t, bool& cancel) {
            d->SetPosition(position);
            cancel = d->Cancelled();
        };
        // Cancel takes effect at once, also while the server sends nothing.
        FWeb->OnWaiting = [d](bool& cancel) { cancel = d->Cancelled(); };
        // Pause holds the download: nothing more is read until Resume.
        FWeb->OnHold = [d] { return d->Paused(); };
        LogStr("Mbvers.GetUpgrade.fww.getfile");
        try {
            data = FWeb->GetFile(url);
        } catch (const std::exception&) {
            data.clear();
        }
        cancelled = dialog->Cancelled();
        dialog.reset();
        ProcessMessages();
    }
    if (data.size() != static_cast<std::size_t>(size))
        return fail(cancelled ? "Download Cancelled!" : "Download of file failed.");

    // The maker's signature, published beside the installer.
    const std::string signature = FWeb->GetFileAtMost(url + ".sig", kMaxSignatureBytes);
    // Saved into a new folder of the user's own and checked there, on the
    // bytes read back from the saved file: the file started below is the
    // file whose signature checked out. Anything refused is removed with
    // its folder.
    std::unique_ptr<PrivateFolder> own = ThePlatform().MakePrivateFolder();
    if (!own)
        return fail(
            "The new installer could not be saved in a folder of your own,\rso it was not started.");
    const std::string runnable = own->Path() + name;
    std::string installer;
    if (!own->Save(name, data) || !own->ReadBack(installer))
        return fail("The new installer could not be saved as\r" + runnable + ".");
    std::string().swap(data);  // from here on only the bytes read back
    const SignatureCheck check = CheckInstallerSignature(FMakerKey, installer, signature);
    if (check != SignatureCheck::Valid) {
        LogFmt("Mbvers.GetUpgrade.Signature %s refused", {name});
        return fail(SignatureProblem(check, name));
    }

    // 6. Install.
    LogStr("Mbvers.GetUpgrade.RunUpgrade");
    std::string folder = WithTrailingBackslash(SpecialFolder(46)) + "marrowby" + kPathSep;
    LogFmt("Mbvers.GetUpgrade.Run.EnsureDirExists=%s", {folder});
    // A link in the place of the maker's folder would send the copy below
    // wherever whoever made it chose.
    if (IsSymbolicLink(folder))
        return fail("Marrowby's folder " + folder +
                    "\ris a link to another place, so the new installer was not saved there and not "
                    "started.");
    EnsureDirExists(folder);
    const std::string target = WithTrailingBackslash(folder) + name;
    std::string oldVersion;
    if (FileExists(target)) {
        if (IsProcessRunning(target)) {
            FLastError = Format(
                "The previous version of %s is apparently still running, so the executable cannot "
                "be deleted and replaced by the new download.\n\nPlease close that program if you "
                "can find it, then start this installer again. You may need to use task manager to "
                "find and kill the process which should appear as %s.",
                {target, name});
            LogStr(FLastError);
            ShowTaskMessage("Update Failed", FLastError, "", IconError, "");
            return false;
        }
        oldVersion = FileVersionText(target);
        int tries = 0;
        while (tries < 5 && FileExists(target)) {
            ++tries;
            ThePlatform().Sleep(100);
            std::remove(target.c_str());
            ThePlatform().Sleep(100);
        }
        const char* status = FileExists(target) ? "Failed to delete" : "was deleted successfully";
        LogFmt("Installer %s %s (tries: %d).", {target, status, tries});
    }
    LogStr("Mbvers.GetUpgrade.run.Save");
    // The copy in the maker's folder, for the record: it replaces whatever
    // has the name (a link too, never written through) and is never
    // started. A save that does not go through ends the upgrade, as it
    // always has.
    if (!ThePlatform().ReplaceFile(target, installer).ok())
        return fail("The new installer could not be saved as\r" + target + ".");
    // Only a file with version information has a version number to compare;
    // any other reports its date, which an installer of the same day shares.
    if (oldVersion.rfind("date: ", 0) != 0 && !oldVersion.empty() && FileVersionText(target) == oldVersion)
        LogStr("After saving download, Version number did not change");
    // What starts is the checked file, from the user's own folder.
    if (!own->Intact() || !ThePlatform().MakeExecutable(runnable))
        return fail("The new installer " + runnable + "\rcould not be made runnable.");
    LogStr("Mbvers.GetUpgrade.Run.ShellExecute");
    ShellRequest request;
    request.verb = "open";
    request.file = runnable;
    request.params = FInstallerParams;
    request.args = FInstallerArgs;
    request.dir = "";
    request.show = 1;
    // The installer reads itself while it runs: its folder stays.
    own->Keep();
    ThePlatform().ShellExecute(request);
    return true;
}

}  // namespace quilo
