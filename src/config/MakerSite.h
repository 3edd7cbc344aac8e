// Where the maker's web site lives: the host the launcher fetches the
// versions file, installers and messages from, the bare host it shows to the
// user, and the path of the FAQ page.
#pragma once

#include <cstdlib>
#include <string>

#include "config/IniFile.h"

namespace quilo {

// The host built into the program.
inline constexpr const char* kDefaultMakerHost = "www.marrowby.com";
// The site as shown to the user (the fifth panel of the main window).
inline constexpr const char* kMakerWebSite = kDefaultMakerHost;
// The FAQ page on the maker's site, appended to the host.
inline constexpr const char* kFaqPath = "/faq/lottery-questions-answered.htm#tech";

// The host to talk to, optionally with ":port": the environment variable
// QUILO_MAKER_HOST when set and not empty, else the key "makerhost" of
// section "quilo" of the configuration file when not empty, else the built-in
// host. The key is read only; nothing ever writes it.
inline std::string MakerHost(const IniFile& config) {
    const char* env = std::getenv("QUILO_MAKER_HOST");
    if (env && *env) return env;
    std::string configured = config.ReadString("quilo", "makerhost", "");
    if (!configured.empty()) return configured;
    return kDefaultMakerHost;
}

}  // namespace quilo
