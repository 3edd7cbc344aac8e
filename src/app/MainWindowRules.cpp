// Hover bands, the drag strip and the tip pane's navigation rule.
#include "app/MainWindowRules.h"

#include "support/LinkCheck.h"
#include "support/VexUtils.h"

namespace quilo {

namespace {
// All values are pixels. The bands span x 309 to 675 inclusive, and a new one starts every 72
// pixels from y 132. Each band is 58 tall, which leaves 14-pixel gaps between them.
constexpr int kBandLeft = 309, kBandRight = 675;
constexpr int kBandTop = 132, kBandBottom = 491;
constexpr int kPitch = 72, kBandHeight = 58;
constexpr int kMinimizeLeft = 641, kMinimizeHeight = 27;
}  // namespace

int PanelAtPoint(int x, int y) {
    if (x < kBandLeft || x > kBandRight || y < kBandTop || y > kBandBottom) return -1;
    // Example: y 210 gives i = 78 / 72 = 1, and band 1 ends at 72 + 132 + 58 = 262, so the point
    // is in panel 1. y 270 gives i 1 as well, but 270 > 262 puts it in a gap, so the result is -1.
    int i = (y - kBandTop) / kPitch;
    if (y > kPitch * i + kBandTop + kBandHeight) return -1;
    return i;
}

// Both bounds are strict: x 641 or y 27 no longer drags.
bool IsCaptionPoint(int x, int y) { return y < kMinimizeHeight && x < kMinimizeLeft; }

std::string LocalPathOfUrl(const std::string& url) {
    std::string lower = LowerCase(url.substr(0, 7));
    if (lower != "file://") return url;
    std::string rest = url.substr(7);
    // file://host/path: only the local host (empty or localhost) names a local file.
    if (!rest.empty() && rest[0] != '/') {
        std::size_t slash = rest.find('/');
        std::string host = LowerCase(rest.substr(0, slash));
        // Any named host other than localhost leaves the URL unchanged, so it never matches the
        // current tip.
        if (host != "localhost") return url;
        rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    // The query and fragment are cut before percent-decoding, so an encoded %3F stays part of the
    // path.
    std::size_t cut = rest.find_first_of("?#");
    if (cut != std::string::npos) rest.resize(cut);
    return PercentDecoded(rest);
}

TipNavigation ClassifyTipNavigation(const std::string& currentTip, const std::string& url) {
    // While no tip is shown, every navigation proceeds.
    if (currentTip.empty()) return TipNavigation::Proceed;
    if (SameText(LocalPathOfUrl(url), currentTip)) return TipNavigation::Proceed;
    std::string lower = LowerCase(url);
    // Only http, https and mailto links that also pass IsLinkSafeToOpen reach the shell; every
    // other link is refused.
    if ((lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
         lower.rfind("mailto:", 0) == 0) &&
        IsLinkSafeToOpen(url))
        return TipNavigation::OpenInShell;
    return TipNavigation::Refuse;
}

}  // namespace quilo
