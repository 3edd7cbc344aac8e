// The writer of the crash trials (scripts/crash-trials.sh): writes the
// launcher's three settings files through the launcher's own calls and
// switches each between two known contents, so that a kill at any moment
// must leave every file as one of the two, whole.
//
//   crash_writer <folder> once A|B   one round that leaves version A or B,
//                                    then the store's normal end; exit 1
//                                    when a file did not take its value
//   crash_writer <folder> loop       rounds A, B, A, ... until killed;
//                                    prints the number of each finished round
//
// One round is what the launcher writes when the user picks a DOSBox window
// size (dosbox.conf, then "dosboxsize" in quilo.ini) followed by a message
// log entry in MBCommon.ini. The folder stands for the program folder: the
// store is <folder>/quilo.ini, DOSBox's file <folder>/dosbox.conf, and the
// shared settings file <folder>/MBCommon.ini.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "config/ConfigData.h"
#include "config/IniFile.h"
#include "dosbox/DosboxWindow.h"
#include "messages/Alerts.h"
#include "platform/host/HostPlatform.h"

namespace {

using namespace quilo;

// The host platform with the program folder moved to the trial's folder and
// the clock stopped: the dates the writes record ("installed", the day of a
// message log entry) are then the same in every run, so each file has
// exactly two versions.
class TrialPlatform : public HostPlatform {
public:
    explicit TrialPlatform(const std::string& folder) : exe_(folder + "quilo") {}
    std::string ExecutablePath() override { return exe_; }
    TimePoint Now() override {
        using namespace std::chrono;
        return TimePoint(sys_days(year{2026} / 12 / 13) + hours(10));
    }

private:
    std::string exe_;
};

struct Version {
    DosboxSize size;
    const char* title;  // of the message whose log entry is written
};
constexpr Version kVersions[2] = {{{800, 600}, "Summer draws"}, {{1280, 960}, "Club news"}};

std::string Alerts(const Version& v) {
    return std::string("[alerts=msgs]crash1=46000,30,") + v.title + ",any,none,any;";
}

void Round(tConfigData& config, const Version& v, const std::string& sharedIni) {
    AdjustDosboxWindowSize(config, [&v](DosboxSize& size) {
        size = v.size;
        return true;
    });
    MarkAlertHandled(Alerts(v), 0, sharedIni);
}

// Whether the three files hold the version's values.
bool Holds(const Version& v, const std::string& folder, const std::string& sharedIni) {
    const std::string wxh = FormatWxH(v.size);
    const std::string entry = IniFile(sharedIni).ReadString(kMessageLogSection, "crash1", "");
    return IniFile(folder + "dosbox.conf").ReadString("sdl", "windowresolution", "") == wxh &&
           IniFile(folder + "quilo.ini").ReadString(kConfigSection, "dosboxsize", "") == wxh &&
           entry.size() > std::strlen(v.title) &&
           entry.compare(entry.size() - std::strlen(v.title), std::string::npos, v.title) == 0;
}

int Usage() {
    std::fprintf(stderr, "usage: crash_writer <folder> once A|B\n       crash_writer <folder> loop\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string folder = std::string(argv[1]) + "/";
    const std::string mode = argv[2];
    const bool once = mode == "once" && argc == 4 && (std::strcmp(argv[3], "A") == 0 ||
                                                      std::strcmp(argv[3], "B") == 0);
    if (!once && !(mode == "loop" && argc == 3)) return Usage();

    TrialPlatform platform(folder);
    SetPlatform(&platform);
    const std::string sharedIni = folder + "MBCommon.ini";
    // The store as the launcher opens it: it records the run in quilo.ini.
    auto store = std::make_unique<tConfigData>(folder + "quilo.ini");
    ConfigData = store.get();

    if (once) {
        const Version& v = kVersions[argv[3][0] - 'A'];
        Round(*store, v, sharedIni);
        const bool held = Holds(v, folder, sharedIni);
        // The store's end writes its keys while ConfigData still points at it.
        store.reset();
        ConfigData = nullptr;
        SetPlatform(nullptr);
        if (!held) std::fprintf(stderr, "crash_writer: a file did not take version %s\n", argv[3]);
        return held ? 0 : 1;
    }
    for (unsigned long round = 1;; ++round) {
        Round(*store, kVersions[round % 2 == 1 ? 0 : 1], sharedIni);
        std::printf("%lu\n", round);
        std::fflush(stdout);
    }
}
