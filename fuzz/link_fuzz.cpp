// Links from the maker's messages and tips as the viewer and the tip pane
// judge them before the shell gets them.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "messages/MessageList.h"
#include "support/LinkCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quilo;
    fuzz::EnsurePlatform();
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string open = LinkToOpen(url);
    // Whatever is handed on passes the check itself, and its host is
    // already in the form it is handed on in.
    if (!open.empty() && !IsLinkSafeToOpen(open)) __builtin_trap();
    if (!open.empty() && LinkWithAsciiHost(open) != open) __builtin_trap();
    // The tip pane hands on any link in its host's ASCII form.
    const std::string tip = LinkWithAsciiHost(url);
    if (LinkWithAsciiHost(tip) != tip) __builtin_trap();
    return 0;
}
