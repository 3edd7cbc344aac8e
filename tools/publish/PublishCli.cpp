// Subcommands of quilo-publish (see UsageText).
#include "PublishCli.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "PublishFormats.h"
#include "Signing.h"
#include "SitePublisher.h"
#include "VersionsSource.h"

namespace quilo::publish {

namespace {

// Thrown for a malformed command line; RunPublishTool catches it apart from PublishError so it can
// print the usage text and return 2 instead of 1.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Positional arguments and the flags a subcommand allows.
struct Args {
    // Non-flag arguments in the order given; ParseArgs requires exactly as many as the subcommand
    // asks for.
    std::vector<std::string> positional;
    // Keyed by the full flag spelling, and switches map to an empty string, so Has tests presence
    // rather than value; a repeated flag keeps its last value.
    std::map<std::string, std::string> options;  // "--store" -> "", "--key" -> path

    bool Has(const std::string& flag) const { return options.count(flag) != 0; }
    // Returns an empty string for an absent flag, which CmdSite passes on unchanged as the key
    // path.
    std::string Get(const std::string& flag) const {
        auto it = options.find(flag);
        return it == options.end() ? "" : it->second;
    }
};

// Scans from index from (1, past the subcommand name in in[0]); any argument longer than two
// characters that starts with "--" must appear in switches or valued, and everything else is
// positional. For example, ["sign", "k.pem", "--x"] throws "unknown option --x for sign", and
// ["versions", "a.txt"] with count 2 throws "versions takes 2 arguments, not 1".
Args ParseArgs(const std::vector<std::string>& in, std::size_t from, std::size_t count,
               const std::vector<std::string>& switches, const std::vector<std::string>& valued) {
    Args a;
    for (std::size_t i = from; i < in.size(); ++i) {
        const std::string& s = in[i];
        // The size test makes a bare "--" a positional argument, and single-dash forms such as
        // "-x" are positional too.
        if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
            if (std::find(switches.begin(), switches.end(), s) != switches.end()) {
                a.options[s] = "";
            } else if (std::find(valued.begin(), valued.end(), s) != valued.end()) {
                // A valued flag consumes the next argument as its value even when that argument
                // also begins with "--"; as the last argument it has nothing to consume.
                if (i + 1 >= in.size()) throw UsageError(s + " needs a value");
                a.options[s] = in[++i];
            } else {
                throw UsageError("unknown option " + s + " for " + in[0]);
            }
        } else {
            a.positional.push_back(s);
        }
    }
    // Checked only after the whole scan, so flags may come before, between or after the positional
    // arguments.
    if (a.positional.size() != count)
        throw UsageError(in[0] + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s") + ", not " +
                         std::to_string(a.positional.size()));
    return a;
}

// Each warning goes to the error stream with the tool prefix, and an empty list prints nothing.
void PrintWarnings(const std::vector<std::string>& warnings, std::ostream& err) {
    for (const std::string& w : warnings) err << "quilo-publish: warning: " << w << "\n";
}

std::string Describe(std::size_t bytes) { return std::to_string(bytes) + " bytes"; }

// positional[0] is the readable source and positional[1] the output; the source is parsed and
// packed before anything is written, so a failure leaves the output untouched.
int CmdVersions(const std::vector<std::string>& in, std::ostream& out, std::ostream& err) {
    Args a = ParseArgs(in, 1, 2, {"--store"}, {});
    VersionsData data;
    try {
        data = ParseVersionsSource(ReadWholeFile(a.positional[0]));
    } catch (const PublishError& e) {
        // Rethrown with the source path in front so the maker sees which file was bad; the other
        // subcommands prefix their errors the same way.
        throw PublishError(a.positional[0] + ": " + e.what());
    }
    // Warnings do not stop the command; only a PublishError does.
    PrintWarnings(data.warnings, err);
    bool compress = !a.Has("--store");
    // PackVersions can still reject the text (empty, too large, a NUL byte), and that error
    // reaches RunPublishTool without a path prefix.
    std::string file = PackVersions(data.text, compress);
    WriteWholeFile(a.positional[1], file);
    // The counts are made plural by hand: 1 gives "entry" and "record", and any other count gives
    // "entries" and "records".
    out << "wrote " << a.positional[1] << " (" << Describe(file.size()) << "; text " << Describe(data.text.size())
        << ", " << (compress ? "compressed" : "stored") << "; " << data.upgrades.size() << " upgrade entr"
        << (data.upgrades.size() == 1 ? "y" : "ies") << ", " << data.alerts.size() << " alert record"
        << (data.alerts.size() == 1 ? "" : "s") << ")\n";
    return 0;
}

// The input must already be RTF, and only its first five characters are tested, against "{\rtf".
int CmdMessage(const std::vector<std::string>& in, std::ostream& out, std::ostream& err) {
    Args a = ParseArgs(in, 1, 2, {}, {"--name"});
    std::string content = ReadWholeFile(a.positional[0]);
    if (content.rfind("{\\rtf", 0) != 0)
        throw PublishError(a.positional[0] + ": not an RTF document (it must begin with {\\rtf)");
    // Without --name, the file name less its last extension is used, so "news/offer.rtf" gives
    // "offer".
    std::string name = a.Has("--name") ? a.Get("--name") : std::filesystem::path(a.positional[0]).stem().string();
    // An overlong name only draws a warning; PackMessage itself cuts it to the limit.
    if (name.size() > kMessageNameMax)
        err << "quilo-publish: warning: the name \"" << name << "\" is cut to " << kMessageNameMax << " characters\n";
    std::string file;
    try {
        file = PackMessage(content, name);
    } catch (const PublishError& e) {
        throw PublishError(a.positional[0] + ": " + e.what());
    }
    WriteWholeFile(a.positional[1], file);
    out << "wrote " << a.positional[1] << " (" << Describe(file.size()) << "; message " << Describe(content.size())
        << ")\n";
    return 0;
}

// Checks both outputs before generating anything, so on refusal neither file is written.
int CmdKeygen(const std::vector<std::string>& in, std::ostream& out, std::ostream&) {
    Args a = ParseArgs(in, 1, 2, {"--force"}, {});
    const std::string& privPath = a.positional[0];
    const std::string& pubPath = a.positional[1];
    std::error_code ec;
    if (!a.Has("--force"))
        for (const std::string& p : {privPath, pubPath})
            if (std::filesystem::exists(p, ec))
                throw PublishError(p + ": exists; keygen never overwrites a key unless given --force");
    KeyPair keys = GenerateKeyPair();
    // The private key gets mode 0600 (less the umask) from the moment it is created; the public
    // key takes the default 0666.
    WriteWholeFile(privPath, keys.privatePem, 0600);
    WriteWholeFile(pubPath, keys.publicPem);
    // The raw public key is derived from the PEM just generated and printed in hex.
    out << "wrote " << privPath << " (private, keep it secret) and " << pubPath << "\n"
        << "public key (raw, hex): " << HexOf(RawPublicKey(keys.publicPem)) << "\n";
    return 0;
}

// The signature is written beside the installer with ".sig" appended, so "setup.exe" gives
// "setup.exe.sig"; an empty installer is refused before signing.
int CmdSign(const std::vector<std::string>& in, std::ostream& out, std::ostream&) {
    Args a = ParseArgs(in, 1, 2, {}, {});
    std::string privatePem = ReadWholeFile(a.positional[0]);
    std::string installer = ReadWholeFile(a.positional[1]);
    if (installer.empty()) throw PublishError(a.positional[1] + ": the file is empty");
    std::string signature;
    try {
        signature = Sign(privatePem, installer);
    } catch (const PublishError& e) {
        // Sign errors are attributed to the key file, because the installer has already been read
        // successfully.
        throw PublishError(a.positional[0] + ": " + e.what());
    }
    std::string sigPath = a.positional[1] + ".sig";
    WriteWholeFile(sigPath, signature);
    out << "wrote " << sigPath << " (64-byte Ed25519 signature)\n";
    return 0;
}

int CmdVerifySig(const std::vector<std::string>& in, std::ostream& out, std::ostream&) {
    Args a = ParseArgs(in, 1, 2, {}, {});
    std::string publicPem = ReadWholeFile(a.positional[0]);
    std::string installer = ReadWholeFile(a.positional[1]);
    std::string sigPath = a.positional[1] + ".sig";
    std::string signature = ReadWholeFile(sigPath);
    // The size is checked before Verify so a truncated or wrong file gets a precise message
    // instead of a plain mismatch.
    if (signature.size() != kSignatureSize)
        throw PublishError(sigPath + ": a signature file holds 64 bytes; this one has " +
                           std::to_string(signature.size()));
    bool good;
    try {
        good = Verify(publicPem, installer, signature);
    } catch (const PublishError& e) {
        throw PublishError(a.positional[0] + ": " + e.what());
    }
    // A mismatch becomes a PublishError, giving exit code 1; a good signature returns 0.
    if (!good) throw PublishError(sigPath + ": the signature does not match " + a.positional[1] + " and this key");
    out << "good signature: " << a.positional[1] << "\n";
    return 0;
}

// Parses the unpacked text again to get its warnings and entries; with print set, only the raw
// text is written, ending in a newline whether or not the text had one.
void ReportVersions(const std::string& what, const VersionsFile& v, bool print, std::ostream& out,
                    std::ostream& err) {
    VersionsData data = ParseVersionsText(v.text);
    PrintWarnings(data.warnings, err);
    if (print) {
        out << v.text;
        if (!v.text.empty() && v.text.back() != '\n') out << "\n";
        return;
    }
    out << what << ": " << (v.compressed ? "compressed" : "stored") << ", text " << Describe(v.text.size()) << "\n"
        << "  upgrade folder: " << data.upgradeFolder << "/\n";
    for (const UpgradeEntry& e : data.upgrades)
        out << "  " << e.key << ": " << e.oldest << " .. " << e.newest << " -> " << data.upgradeFolder << "/"
            << e.installer << "\n";
    out << "  alert folder: " << data.alertFolder << "/\n";
    // The end date is startDay plus days, both handed to IsoDate as day numbers.
    for (const AlertRecord& r : data.alerts)
        out << "  " << r.id << ": \"" << r.title << "\" " << IsoDate(r.startDay) << " .. "
            << IsoDate(r.startDay + r.days) << " -> " << data.alertFolder << "/" << r.id << ".dat\n";
}

// Tries the formats in a fixed order and the first match wins: a plain versions file by its magic,
// then the same bytes unscrambled as a disk copy, and last a message container.
int CmdVerify(const std::vector<std::string>& in, std::ostream& out, std::ostream& err) {
    Args a = ParseArgs(in, 1, 1, {"--print"}, {});
    const std::string& path = a.positional[0];
    std::string bytes = ReadWholeFile(path);
    bool print = a.Has("--print");
    try {
        // On a file shorter than four bytes the comparison simply fails to match; it does not
        // throw.
        if (bytes.compare(0, 4, kVersionsMagic) == 0) {
            ReportVersions("versions file", UnpackVersions(bytes), print, out, err);
            return 0;
        }
        // FromDiskCopy unscrambles any input, so it is the magic test on the result that decides
        // whether the file was a disk copy.
        std::string plain = FromDiskCopy(bytes);
        if (plain.compare(0, 4, kVersionsMagic) == 0) {
            ReportVersions("disk copy of a versions file", UnpackVersions(plain), print, out, err);
            return 0;
        }
        MessageFile m;
        try {
            m = UnpackMessage(bytes);
        } catch (const PublishError& e) {
            // Reached only after both versions tests have failed, so the message names all three
            // formats.
            throw PublishError(std::string("not a versions file (no \"#MBV\"), not a disk copy of one, and not "
                                           "a message file: ") + e.what());
        }
        if (print) {
            out << m.content;
            return 0;
        }
        out << "message file: content " << Describe(m.content.size()) << ", name \"" << m.name << "\""
            << (m.madeByTool ? ", tag #MBM, stream length and CRC-32 match" : "") << "\n";
        // Content that is not RTF only draws a warning here, whereas the message command refuses
        // it.
        if (m.content.rfind("{\\rtf", 0) != 0)
            err << "quilo-publish: warning: the content is not RTF; the launcher shows messages as rich text\n";
        return 0;
    } catch (const PublishError& e) {
        throw PublishError(path + ": " + e.what());
    }
}

// UnpackVersions runs only to validate the input, and its result is discarded; the disk copy is
// made from the original bytes, not from the unpacked text.
int CmdDiskCopy(const std::vector<std::string>& in, std::ostream& out, std::ostream&) {
    Args a = ParseArgs(in, 1, 2, {}, {});
    std::string bytes = ReadWholeFile(a.positional[0]);
    try {
        UnpackVersions(bytes);
    } catch (const PublishError& e) {
        throw PublishError(a.positional[0] + ": " + e.what());
    }
    WriteWholeFile(a.positional[1], ToDiskCopy(bytes));
    out << "wrote " << a.positional[1] << " (the launcher's disk copy of " << a.positional[0] << ")\n";
    return 0;
}

// Hands the two folders to PublishSite; an absent --key leaves privateKeyPath empty.
int CmdSite(const std::vector<std::string>& in, std::ostream& out, std::ostream& err) {
    Args a = ParseArgs(in, 1, 2, {"--store"}, {"--key"});
    SiteOptions options;
    options.store = a.Has("--store");
    options.privateKeyPath = a.Get("--key");
    SiteResult r = PublishSite(a.positional[0], a.positional[1], options);
    PrintWarnings(r.warnings, err);
    // The file names in the result are printed joined to the output folder.
    for (const std::string& f : r.files) out << "wrote " << a.positional[1] << "/" << f << "\n";
    out << "installers signed with the public key (raw, hex): " << r.publicKeyHex << "\n";
    return 0;
}

}  // namespace

std::string UsageText() {
    return "usage: quilo-publish <command> [arguments]\n"
           "\n"
           "Makes the files the Quillon start program reads from the maker's web site\n"
           "(formats: docs/formats.md).\n"
           "\n"
           "  versions <source.txt> <out.dat> [--store]\n"
           "      versions file (\"#MBV\") from its readable source; --store leaves the\n"
           "      text uncompressed\n"
           "  message <in.rtf> <out.dat> [--name <name>]\n"
           "      scrambled message container; the name (at most 30 characters)\n"
           "      defaults to the file name without its extension\n"
           "  keygen <private.pem> <public.pem> [--force]\n"
           "      new Ed25519 key pair; never overwrites without --force\n"
           "  sign <private.pem> <installer>\n"
           "      writes <installer>.sig, the 64-byte Ed25519 signature of the installer\n"
           "  verify-sig <public.pem> <installer>\n"
           "      checks <installer>.sig\n"
           "  site <source-folder> <out-folder> [--key <private.pem>] [--store]\n"
           "      publishes a whole site: versions.txt, installers/, messages/ of the\n"
           "      source become exes/mbvers.dat, the upgrade folder with signed\n"
           "      installers and the alert folder with <id>.dat; the key defaults to\n"
           "      <source-folder>/keys/private.pem\n"
           "  verify <file> [--print]\n"
           "      reads back a versions file, a disk copy of one, or a message file and\n"
           "      reports what it holds; --print writes the text or message instead\n"
           "  disk-copy <versions.dat> <out>\n"
           "      the launcher's scrambled disk copy of a versions file\n"
           "  help\n"
           "      this text\n";
}

int RunPublishTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // A function-local static, built once on the first call; each handler receives the full
    // argument list, with its own name in args[0], which ParseArgs uses in its error messages.
    static const std::map<std::string, std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)>>
        commands = {{"versions", CmdVersions}, {"message", CmdMessage},     {"keygen", CmdKeygen},
                    {"sign", CmdSign},         {"verify-sig", CmdVerifySig}, {"verify", CmdVerify},
                    {"disk-copy", CmdDiskCopy}, {"site", CmdSite}};
    // No command at all is a usage error, with the text on the error stream and exit code 2; an
    // explicit help request writes to the output stream and returns 0.
    if (args.empty()) {
        err << UsageText();
        return 2;
    }
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        out << UsageText();
        return 0;
    }
    auto it = commands.find(args[0]);
    if (it == commands.end()) {
        err << "quilo-publish: unknown command \"" << args[0] << "\"\n\n" << UsageText();
        return 2;
    }
    // UsageError has to be caught before std::exception, from which it derives; any other
    // exception is reported like a PublishError, with exit code 1.
    try {
        return it->second(args, out, err);
    } catch (const UsageError& e) {
        err << "quilo-publish: " << e.what() << "\n\n" << UsageText();
        return 2;
    } catch (const PublishError& e) {
        err << "quilo-publish: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "quilo-publish: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace quilo::publish
