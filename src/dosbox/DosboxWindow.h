// The DOSBox window size: reading and writing "windowresolution" in section
// "sdl" of dosbox.conf, the user's stored size, and the arithmetic of the
// size picker (TAdjForm), which shows the desktop's work area as a black
// rectangle and the DOSBox window as a blue one inside it. Sizes are always
// 4:3: the user picks a height and the width follows.
#pragma once

#include <functional>
#include <string>

#include "platform/Platform.h"

namespace quilo {

class tConfigData;

// A window size in pixels, width then height.
struct DosboxSize {
    int width = 0;
    int height = 0;
};

// Reads a "WxH" text: the number before the first lower-case "x" and the
// number after it, each read leniently ("1024x768" gives 1024 and 768, a word
// gives 0 and 0, "1280X960" gives 1280 and 0). A number too long to read
// makes the whole text read as 0 and 0, like any other unreadable value.
DosboxSize ReadWxH(const std::string& text);
// "%dx%d", the form stored in dosbox.conf and in "dosboxsize".
std::string FormatWxH(const DosboxSize& size);

// The smallest DOSBox window the picker offers (the 640 x 480 DOS screen).
inline constexpr int kMinDosboxWidth = 640;
inline constexpr int kMinDosboxHeight = 480;

// The picker's fixed design: pnScreen's left margin (also its right margin)
// and its height, the title strip of pnDosbox, the buttons' width and gap.
inline constexpr int kScreenLeft = 5;
inline constexpr int kScreenHeight = 265;
inline constexpr int kHeaderHeight = 8;
inline constexpr int kButtonWidth = 75;
inline constexpr int kButtonGap = 10;
// "Drag to Resize" keeps this much room to the dialog's left edge and to
// the Save button when it cannot be centred without touching Save.
inline constexpr int kLabelMargin = 8;

// Everything the picker computes before it is shown, for a work area of
// A x B pixels and a starting size W x H.
struct PickerLayout {
    DosboxSize result;     // the size handed back unless the user saves
    int workHeight = 0;    // the work area's height as the picker uses it
    int screenLeft = kScreenLeft;  // pnScreen.Left (and sb1's), centred when the dialog is widened
    int screenWidth = 0;   // pnScreen.Width: 265 x A div B
    int clientWidth = 0;   // the dialog's client width: pnScreen with 5 on each side,
                           // or wide enough for "Drag to Resize" beside the buttons
    int label1Left = 0;    // "Drag to Resize" centred, or left when centred it would touch Save
    int cancelLeft = 0;    // BtnCancel at the right margin
    int saveLeft = 0;      // btnSave 10 to the left of it
    Rect dosbox;           // pnDosbox inside pnScreen, centred
    int label3Left = 2;    // Label3 inside pnDosbox, under its title strip
    int label3Top = kHeaderHeight + 2;
    int barMin = kMinDosboxHeight;  // sb1
    int barMax = 0;
    int barWidth = 0;
    int barPosition = 0;
};

// The set-up arithmetic. label1Width is the width "Drag to Resize" takes in
// the dialog's font. A, B and the sizes are pixels of the same kind: the
// dialog passes the work area in the screen's device pixels
// (DeviceWorkArea), so the sizes offered and saved are the screen's own.
//
// On a narrow work area (800 x 600 and narrower shapes) the centred label
// would run under Save: it then stands at the left margin, and where even
// that leaves no room, the dialog is widened and pnScreen centred in it, so
// no control overlaps another.
//
// A work area lower than the smallest DOSBox window (480) is not a screen
// DOSBox can be used on; the picker then treats the work area as 480 high,
// so the bar's maximum never falls below its minimum (the only choice left is
// 480) and no division meets a zero height.
PickerLayout ComputePickerLayout(int workWidth, int workHeight, const DosboxSize& size,
                                 int label1Width);

// The work area in device pixels of a screen whose device-pixel ratio is
// ratio (1, 1.5, 2, ...): its width and height multiplied and rounded. A
// ratio below 1 or not a number counts as 1.
DosboxSize DeviceWorkArea(int width, int height, double ratio);

// What the picker shows for a bar position p of maximum M: the blue
// rectangle (height p / M of pnScreen's height, truncated; width 4:3 of it;
// centred) and Label3's caption "%d x %d".
struct DosboxView {
    Rect dosbox;
    std::string caption;
};
DosboxView ComputeBarView(int position, int maximum, int screenWidth, int screenHeight);

// The size saved for a bar position: height = p, width = p x 640 div 480.
DosboxSize SavedSize(int position);

// dosbox.conf lies in the program folder, config.FExeFolder; the size the
// user chose is stored in the configuration store ("dosboxsize").

// Puts the stored size (or, when none is stored, the value already in
// dosbox.conf, or "1024x768" when the key is missing) back into dosbox.conf.
// Run at start-up after an update. A missing dosbox.conf is only logged.
void ResetDosboxWindowSize(tConfigData& config);

// The picker gets the starting size and returns true when the user chose
// another height; the record then holds the chosen size.
using DosboxSizePicker = std::function<bool(DosboxSize&)>;

// Lets the user choose the size: reads the stored size (or dosbox.conf's),
// raises it to at least 640 x 480, runs the picker and, when the picker
// reports a change, writes the chosen size to dosbox.conf and then to
// "dosboxsize".
void AdjustDosboxWindowSize(tConfigData& config, const DosboxSizePicker& picker);

// The dosbox.conf part of AdjustDosboxWindowSize, for dosbox.conf in folder
// (with its trailing separator) and a stored size (empty when none is
// stored). Gives the size written to dosbox.conf, empty when none was.
std::string AdjustDosboxConf(const std::string& folder, const std::string& storedSize,
                             const DosboxSizePicker& picker);

}  // namespace quilo
