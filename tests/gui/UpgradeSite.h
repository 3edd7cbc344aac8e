// The upgrade site the GUI tests publish: a versions file that offers
// 3.57.0.1 of the launcher as "q.run" in folder "exes", the installer and
// its signature by a key of the test's own, in the test platform's "site"
// folder (serve it with test::MakerSite).
#pragma once

#include <string>

#include "PublishFormats.h"
#include "Signing.h"
#include "TestPlatform.h"

namespace quilo::test {

// Publishes the installer; gives the key's public half as the hexadecimal
// text the setting "makerkey" takes.
inline std::string PublishUpgradeSite(TestPlatform& platform, const std::string& installer) {
    const publish::KeyPair keys = publish::GenerateKeyPair();
    platform.WriteFile("site/exes/mbvers.dat",
                       publish::PackVersions("[upgrades=exes]\r\nquilo=3.50.0.0,3.57.0.1,x,q.run\r\n[r]\r\n"
                                             "[alerts=msgs]\r\n[end]\r\n", true));
    platform.WriteFile("site/exes/q.run", installer);
    platform.WriteFile("site/exes/q.run.sig", publish::Sign(keys.privatePem, installer));
    return publish::HexOf(publish::RawPublicKey(keys.publicPem));
}

}  // namespace quilo::test
