// Whether a message from the maker is meant for this installation: the
// table of the maker's products, the inventory of those installed on this
// computer (product files in the usual folders and shortcuts on the desktop),
// product lists of the alert records and the date window of a record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quilo {

// A set of products: bit r stands for row r of the product table.
using ProductSet = std::uint32_t;

inline constexpr int kProductCount = 22;
inline constexpr ProductSet kAllProducts = 0x3FFFFF;

// Where the file of a product is looked for.
enum class ProductSearch {
    FiveFolders,   // shared data, program, parent, product and maker folders
    ThreeFolders,  // parent, short product and product folders
    MakerRoot,     // the maker root only
    ShortProduct,  // the short product folder only
};

struct ProductRow {
    const char* file;   // lower case, relative to a search folder (native separator)
    const char* code;   // the code the alert records use
    ProductSearch search;
    bool shortcut;      // also recognised from a desktop shortcut
};

// The maker's 22 known products; the index is the row number.
extern const std::array<ProductRow, kProductCount> kProducts;

// The folders the inventory searches, each with a trailing separator. They
// are kept as the system spells them, because they are opened; the drive
// root of the Windows layout ("c:\marrowby\qv\", "c:\qv\") is the system root.
struct ProductFolders {
    std::string maker;         // program files + "marrowby/"
    std::string sharedData;    // common documents + "marrowby/wvale/"
    std::string program;       // folder of the running executable
    std::string parent;        // the folder above it
    std::string product;       // system root + "marrowby/qv/"
    std::string shortProduct;  // system root + "qv/"
    std::string makerRoot;     // system root + "marrowby/"
    std::string desktop;       // the user's desktop
};

ProductFolders SearchFolders();

// The products installed on this computer. The first inventory that finds
// at least one product is kept for the rest of the run.
ProductSet ProductInventory();
// Forgets the kept inventory (for tests, which start each case afresh).
void ResetProductInventory();

// A product list of an alert record: codes separated by spaces, or a text
// containing "any" (every product) or "none" (no product).
ProductSet ParseProductList(const std::string& list);
// The row of a product code (exact, case-sensitive), searched from the last
// row down, so the shared code "u" means row 9; -1 for an unknown code.
int ProductByCode(const std::string& code);
// The row a desktop shortcut's lower-case target identifies, or -1. Targets
// are Windows paths; backslashes and slashes compare alike.
int ProductOfShortcut(const std::string& target);

// The lower-cased id followed by ".dat" when the alert record is meant for
// this installation (today inside its date window and its product rules met
// by the inventory); empty text otherwise. Logs the inventory and the
// decision once the date window holds.
std::string AlertEligible(const std::string& record);

}  // namespace quilo
