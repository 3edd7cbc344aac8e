// The maker's versions file as the launcher takes it from the network: the
// check of a download, the unpack, the split into sections, the lookups of
// the upgrade section and the alert records with their eligibility.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "messages/Alerts.h"
#include "messages/Eligibility.h"
#include "support/VexUtils.h"
#include "versions/Inflate.h"
#include "versions/VersionsFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quilo;
    fuzz::EnsurePlatform();
    const std::string raw(reinterpret_cast<const char*>(data), size);
    TmbVersData::VersionsFileProblem(raw);
    TmbVersData vers;
    try {
        if (!vers.UnpackVersions(raw).empty()) return 0;
    } catch (const DecompressionError&) {
        return 0;  // the documented failure of a broken payload
    }
    vers.InitializeData();

    const int pos = vers.FindKey("quilo");
    if (pos >= 0) {
        for (int n = 1; n <= 5; ++n) {
            const std::string field = vers.GetField(pos, n);
            try {
                VersionNumber(field);
            } catch (const OverflowError&) {
                // A version beyond the version numbers; the checks skip it.
            }
        }
    }
    vers.UpgradeFolder();

    const std::string& alerts = vers.FAlerts;
    std::int32_t count = 0;
    const int chosen = FirstAvailableAlert(alerts, count, fuzz::Root() + "MBCommon.ini");
    AlertFolder(alerts);
    for (int i : {0, 1, chosen, count - 1, count}) {
        const std::string record = GetAlertRecord(alerts, i);
        AlertEligible(record);
        AlertFileName(alerts, i);
        AlertTitle(alerts, i);
        AlertId(alerts, i);
    }
    return 0;
}
