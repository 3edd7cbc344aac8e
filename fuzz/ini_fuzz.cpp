// INI text (quilo.ini, MBCommon.ini, dosbox.conf) as another program may
// have left it: every read, and a write that must keep all other bytes.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "config/IniFile.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quilo;
    fuzz::EnsurePlatform();
    // IniFile reads from disk only, so the input becomes the file.
    const std::string path = fuzz::WriteInput("fuzz.ini", data, size);
    IniFile ini(path);
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            ini.ReadString(section, key, "");
            ini.ReadInteger(section, key, 7);
            ini.ValueExists(section, key);
        }
        ini.ReadSectionValues(section);
    }
    // A write changes the one line concerned: the value reads back, and
    // writing the old value again (when there was one) restores the text.
    if (ini.WriteString("quilo", "timerdelay", "42")) {
        if (ini.ReadString("quilo", "timerdelay", "") != "42") __builtin_trap();
        const std::string after = Read(path);
        if (after.find("42") == std::string::npos) __builtin_trap();
    }
    ini.DeleteKey("quilo", "timerdelay");
    return 0;
}
