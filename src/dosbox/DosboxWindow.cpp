// The DOSBox window size: dosbox.conf, the stored size and the picker's arithmetic.
#include "dosbox/DosboxWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "config/ConfigData.h"
#include "config/IniFile.h"
#include "support/MessageBoxes.h"
#include "support/VexFiles.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"

namespace quilo {
namespace {

const char* const kSection = "sdl";
const char* const kKey = "windowresolution";
const char* const kDefaultResolution = "1024x768";

// Sizes read from a file can be anything up to 2^31 - 1, so products are
// taken in 64 bits; a result beyond the int range (a window no screen has)
// is held at the range's end.
int ToInt(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// 4:3 of a height, truncated.
int FourThirds(std::int64_t height) { return ToInt(height * 640 / 480); }

// Centres a rectangle of the given size in pnScreen.
Rect Centred(int width, int height, int screenWidth, int screenHeight) {
    Rect r;
    r.width = width;
    r.height = height;
    r.top = ToInt((std::int64_t(screenHeight) - height) / 2);
    r.left = ToInt((std::int64_t(screenWidth) - width) / 2);
    return r;
}

// The stored size, or dosbox.conf's value, or the default when neither is there.
std::string CurrentSize(const std::string& path, const std::string& storedSize) {
    if (!storedSize.empty()) return storedSize;
    return IniFile(path).ReadString(kSection, kKey, kDefaultResolution);
}

}  // namespace

DosboxSize ReadWxH(const std::string& text) {
    DosboxSize size;
    try {
        std::string rest = text;
        size.width = TakeNumber(rest, "x");
        size.height = LenientInt(rest);
    } catch (const OverflowError&) {
        size = DosboxSize{};
    }
    return size;
}

std::string FormatWxH(const DosboxSize& size) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dx%d", size.width, size.height);
    return buf;
}

PickerLayout ComputePickerLayout(int workWidth, int workHeight, const DosboxSize& size,
                                 int label1Width) {
    PickerLayout l;
    const int B = std::max(workHeight, kMinDosboxHeight);
    const int H = size.height;
    l.result = size;
    l.workHeight = B;

    l.screenWidth = ToInt(std::int64_t(kScreenHeight) * workWidth / B);
    l.clientWidth = ToInt(std::int64_t(kScreenLeft) + l.screenWidth + kScreenLeft);
    // Room for the label beside the two buttons at their margins.
    const std::int64_t needed =
        std::int64_t(kLabelMargin) + label1Width + kLabelMargin + kButtonWidth + kButtonGap + kButtonWidth + kScreenLeft;
    if (l.clientWidth < needed) {
        l.clientWidth = ToInt(needed);
        l.screenLeft = ToInt((needed - l.screenWidth) / 2);
    }
    l.cancelLeft = ToInt(std::int64_t(l.clientWidth) - kButtonWidth - kScreenLeft);
    l.saveLeft = ToInt(std::int64_t(l.cancelLeft) - kButtonWidth - kButtonGap);
    l.label1Left = ToInt((std::int64_t(l.clientWidth) - label1Width) / 2);
    if (std::int64_t(l.label1Left) + label1Width + kLabelMargin > l.saveLeft) l.label1Left = kLabelMargin;

    const int dosboxHeight = ToInt(std::int64_t(kScreenHeight) * H / B);
    l.dosbox = Centred(FourThirds(dosboxHeight), dosboxHeight, l.screenWidth, kScreenHeight);

    l.barMax = B;
    l.barWidth = l.screenWidth;
    l.barMin = kMinDosboxHeight;
    l.barPosition = std::min(H, l.barMax);
    return l;
}

DosboxView ComputeBarView(int position, int maximum, int screenWidth, int screenHeight) {
    DosboxView v;
    // The truncated value of p / M x height, taken exactly so that no
    // rounding of the quotient costs a pixel where it comes out whole.
    const int height = maximum > 0 ? ToInt(std::int64_t(position) * screenHeight / maximum) : 0;
    v.dosbox = Centred(FourThirds(height), height, screenWidth, screenHeight);
    const DosboxSize saved = SavedSize(position);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d x %d", saved.width, saved.height);
    v.caption = buf;
    return v;
}

DosboxSize DeviceWorkArea(int width, int height, double ratio) {
    if (!(ratio >= 1.0)) ratio = 1.0;
    auto scaled = [ratio](int v) { return ToInt(std::int64_t(std::llround(double(v) * ratio))); };
    return DosboxSize{scaled(width), scaled(height)};
}

DosboxSize SavedSize(int position) { return DosboxSize{FourThirds(position), position}; }

void ResetDosboxWindowSize(tConfigData& config) {
    const std::string path = config.FExeFolder + "dosbox.conf";
    if (!FileExists(path)) {
        LogStr("ResetDosboxWindowSize - no conf file found.");
        return;
    }
    const std::string text = CurrentSize(path, config.GetDosboxSize());
    if (!IniFile(path).WriteString(kSection, kKey, text))
        LogStr("ResetDosboxWindowSize - unable to write to " + path);
}

void AdjustDosboxWindowSize(tConfigData& config, const DosboxSizePicker& picker) {
    const std::string chosen = AdjustDosboxConf(config.FExeFolder, config.GetDosboxSize(), picker);
    // The stored size follows dosbox.conf only when the file took it, so the
    // two never disagree about what the user chose.
    if (!chosen.empty()) config.SetDosboxSize(chosen);
}

std::string AdjustDosboxConf(const std::string& folder, const std::string& storedSize,
                             const DosboxSizePicker& picker) {
    const std::string path = folder + "dosbox.conf";
    if (!FileExists(path)) {
        InfoBox("The dosbox configuration file cannot be found.");
        return "";
    }
    DosboxSize size = ReadWxH(CurrentSize(path, storedSize));
    if (size.width < kMinDosboxWidth) size.width = kMinDosboxWidth;
    if (size.height < kMinDosboxHeight) size.height = kMinDosboxHeight;

    if (!picker(size)) return "";

    const std::string text = FormatWxH(size);
    if (!IniFile(path).WriteString(kSection, kKey, text)) {
        LogStr("AdjustDosboxWindowSize - unable to write to " + path);
        InfoBox("Unable to write to " + path);
        return "";
    }
    return text;
}

}  // namespace quilo
