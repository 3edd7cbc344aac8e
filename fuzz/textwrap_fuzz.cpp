// The text viewer's re-wrap of a text file: paragraphs rebuilt from the
// file's lines, hanging indents, and the wrap at a width taken from the
// input's first byte.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "support/TextWrap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quilo;
    fuzz::EnsurePlatform();
    if (size == 0) return 0;
    const int cols = int(data[0]) - 8;  // a few widths below 1 too
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> paragraphs = RebuildParagraphs(text);
    for (const std::string& p : paragraphs) HangingIndent(p);
    WrapParagraphs(paragraphs, cols);
    CutLine(text, cols);
    ColumnsFor(int(size) * 3, cols);
    return 0;
}
