// Documents written by real programs (tests/data/rtf: LibreOffice from HTML,
// pandoc from Markdown, WordPad's code pages; made by make-fixtures.sh there)
// read to the text LibreOffice itself exports from them, word by word, and
// with their pictures and tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "messages/RtfReader.h"

namespace quilo {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QUILO_SOURCE_DIR) / "tests/data/rtf";

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The words of a text: what lies between ASCII white space (a byte-order
// mark at the start left out).
std::vector<std::string> Words(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

struct Fixture {
    const char* name;
    std::size_t pictures;
    std::size_t tables;
};

class RtfFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(RtfFixture, ReadsTheTextLibreOfficeExports) {
    const std::string rtf = Read(kFixtures / (std::string(GetParam().name) + ".rtf"));
    const std::string text = Read(kFixtures / (std::string(GetParam().name) + ".txt"));
    ASSERT_FALSE(rtf.empty());
    ASSERT_FALSE(text.empty());
    const RtfDocument doc = ReadRtf(rtf);
    EXPECT_TRUE(doc.isRtf);
    EXPECT_EQ(doc.issues, 0u);
    EXPECT_EQ(Words(doc.PlainText()), Words(text));
    EXPECT_EQ(doc.pictures.size(), GetParam().pictures);
    EXPECT_EQ(doc.tables.size(), GetParam().tables);
}

INSTANTIATE_TEST_SUITE_P(Rtf, RtfFixture,
                         ::testing::Values(Fixture{"scripts", 0, 0}, Fixture{"table", 0, 1},
                                           Fixture{"picture", 1, 0}, Fixture{"lists", 0, 1},
                                           Fixture{"wordpad_1251", 0, 0}, Fixture{"wordpad_gb2312", 0, 0}),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quilo
