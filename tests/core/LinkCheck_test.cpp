// Links before the shell gets them: invisible characters in every form that
// reaches the check, mailto attachment fields however they are encoded,
// decoding until nothing changes, and hosts that mix scripts handed on in
// their ASCII (Punycode) form.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "messages/MessageList.h"
#include "support/LinkCheck.h"
#include "support/Punycode.h"

using namespace quilo;

TEST(Punycode, EncodesTheKnownLabels) {
    const std::pair<std::u32string, std::string> cases[] = {
        {U"b\u00fccher", "bcher-kva"},
        {U"m\u00fcnchen", "mnchen-3ya"},
        {U"\u00fc", "tda"},
        {U"ma\u00f1ana", "maana-pta"},
        {U"\u043f\u0440\u0438\u043c\u0435\u0440", "e1afmkfd"},
        {U"\u0430pple", "pple-43d"},
        {U"\u0430\u0440\u0440\u04cf\u0435", "80ak6aa92e"},
        {U"b\u00fccher-stra\u00dfe", "bcher-strae-46a18a"},
        // The samples of the algorithm's own description: Chinese and Arabic.
        {U"\u4ed6\u4eec\u4e3a\u4ec0\u4e48\u4e0d\u8bf4\u4e2d\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
        {U"\u0644\u064a\u0647\u0645\u0627\u0628\u062a\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064a\u061f",
         "egbpdaj6bu4bxfgehfvwxn"},
        {U"plain", "plain-"},
        {U"", ""},
    };
    for (const auto& [label, code] : cases) {
        const std::optional<std::string> got = PunycodeEncode(label);
        ASSERT_TRUE(got.has_value()) << code;
        EXPECT_EQ(*got, code);
    }
    // A count that overflows gives nothing rather than a wrong label.
    EXPECT_FALSE(PunycodeEncode(std::u32string(5000, U'a') + U'\U0010FFFF').has_value());
}

TEST(LinkCheck, DecodesUntilNothingChanges) {
    const std::pair<std::string, std::string> cases[] = {
        {"a%2561b", "aab"},
        {"%252541", "A"},
        {"%3F%26", "?&"},
        {"100%", "100%"},
        {"%zz%4", "%zz%4"},
        {"plain", "plain"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(FullyPercentDecoded(in), out) << in;
}

TEST(LinkCheck, RefusesHiddenCharactersAndAttachmentsInEveryForm) {
    const std::pair<std::string, bool> cases[] = {
        // Plain links keep working, encoded blanks and letters beyond ASCII
        // included.
        {"https://www.example.com/", true},
        {"http://a.com/x%20y?q=1&r=2#top", true},
        {"https://b\xC3\xBC" "cher.de/caf\xC3\xA9", true},
        {"https://a.com/%C3%A9t%C3%A9", true},
        {"https://a.com/caf\xE9", true},  // Windows-1252 e acute
        {"mailto:me@a.com?subject=Hi&body=line%0Aline", true},
        {"mailto:me@a.com?subject=attached%20notes", true},
        {"mailto:me@a.com?cc=x@a.com&subject=detach", true},
        // Attachment fields, however they are written.
        {"mailto:a@b.c?%2561ttach=/etc/passwd", false},
        {"mailto:a@b.c?%252561ttachment=x", false},
        {"mailto:a@b.c?%20attach=x", false},
        {"mailto:a@b.c?%09attachment=x", false},
        {"mailto:a@b.c?subject=x&%0Aattach=x", false},
        {"mailto:a@b.c%3Fattach=/etc/passwd", false},
        {"mailto:a@b.c%253Fattach=x", false},
        {"mailto:a@b.c?subject=x%26attach%3D/etc/passwd", false},
        {"mailto:a@b.c?ATTACH%20=x", false},
        // Spaces other than the blank, separators and format characters, as
        // UTF-8, as Windows-1252 bytes and percent-encoded.
        {"https://a.com/\xC2\xA0x", false},        // no-break space
        {"https://a.com/\xA0x", false},            // the same in Windows-1252
        {"https://a.com/%C2%A0x", false},
        {"https://a.com/%A0x", false},
        {"https://a.com/\xAD", false},             // soft hyphen, Windows-1252
        {"https://a.com/\xE2\x80\xAEgpj.exe", false},  // right-to-left override
        {"https://a.com/%E2%80%AEgpj.exe", false},
        {"https://a.com/%25E2%2580%25AE", false},
        {"https://a\xE2\x80\x8B.com/", false},     // zero-width space
        {"https://a.com/\xE2\x81\xA6x", false},    // left-to-right isolate
        {"https://a.com/\xEF\xBB\xBFx", false},    // zero-width no-break space
        {"https://a.com/\xE3\x80\x80x", false},    // ideographic space
        {"https://a.com/\xE2\x80\xA8x", false},    // line separator
        {"https://a.com/\xF3\xA0\x80\x81x", false}, // language tag
        {"mailto:a@b.c?subject=\xE2\x80\x8F", false},
        // Blanks and control characters as written.
        {"http://x y/", false},
        {"https://a.com/\tb", false},
        {"https://a.com/\x7f", false},
    };
    for (const auto& [url, safe] : cases) EXPECT_EQ(IsLinkSafeToOpen(url), safe) << url;
}

TEST(LinkCheck, HostsThatMixScriptsGoInTheirAsciiForm) {
    const std::pair<std::string, std::string> cases[] = {
        // Cyrillic look-alikes among Latin letters, also in one label alone,
        // in capitals, percent-encoded and with user and port.
        {"https://\xD0\xB0pple.com/", "https://xn--pple-43d.com/"},
        {"https://\xD0\xB0\xD1\x80\xD1\x80\xD3\x8F\xD0\xB5.com/x?y#z", "https://xn--80ak6aa92e.com/x?y#z"},
        {"http://\xD0\x90pple.com", "http://xn--pple-43d.com"},
        {"https://%D0%B0pple.com/", "https://xn--pple-43d.com/"},
        {"https://me@\xD0\xB0pple.com:8443/p", "https://me@xn--pple-43d.com:8443/p"},
        {"https://www.\xD0\xB0pple.com\xE3\x80\x82uk/", "https://www.xn--pple-43d.com.uk/"},
        // A letter of no known script.
        {"https://a\xF0\x9F\x98\x80.com/", "https://xn--a-jv3s.com/"},
        // One script throughout, ASCII, or no host: as they are.
        {"https://b\xC3\xBC" "cher.de/", "https://b\xC3\xBC" "cher.de/"},
        {"https://\xD1\x8F\xD0\xBD\xD0\xB4\xD0\xB5\xD0\xBA\xD1\x81.\xD1\x80\xD1\x84/",
         "https://\xD1\x8F\xD0\xBD\xD0\xB4\xD0\xB5\xD0\xBA\xD1\x81.\xD1\x80\xD1\x84/"},
        {"https://\xE4\xBE\x8B\xE3\x81\x88.jp\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/",
         "https://xn--r8jz45g.xn--jp-hi4a2bl/"},
        {"https://www.example.com:80/a", "https://www.example.com:80/a"},
        {"https://[::1]:8080/", "https://[::1]:8080/"},
        {"mailto:me@\xD0\xB0pple.com", "mailto:me@\xD0\xB0pple.com"},
        {"https://caf\xE9.com/", "https://caf\xE9.com/"},  // not UTF-8: left to the browser
    };
    for (const auto& [url, open] : cases) EXPECT_EQ(LinkWithAsciiHost(url), open) << url;
}

TEST(LinkCheck, TheViewerOpensTheAsciiFormAndRefusesTheHiddenOnes) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://\xD0\xB0pple.com/", "https://xn--pple-43d.com/"},
        {"www.\xD0\xB0pple.com", "http://www.xn--pple-43d.com"},
        {"https://www.example.com/a%20b", "https://www.example.com/a%20b"},
        {"mailto:me@a.com?subject=Hi", "mailto:me@a.com?subject=Hi"},
        {"mailto:a@b.c%3Fattach=/etc/passwd", ""},
        {"https://a.com/\xE2\x80\xAEgpj.exe", ""},
    };
    for (const auto& [url, open] : cases) EXPECT_EQ(LinkToOpen(url), open) << url;
}
