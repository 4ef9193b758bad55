// Reading the map out of the document: the fixture's map reads cleanly and
// gives the rules it writes; every way of breaking the document is named.
#include "layers/layer_map.h"
#include "layers/layer_fixture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace qv::layers {
namespace {

// Puts each error on its own indented line, so a failed assertion shows all of them.
std::string listed(const std::vector<std::string>& errors)
{
    std::string out;
    for (const std::string& e : errors)
        out += "\n  " + e;
    return out;
}

// The unmodified fixture must read with no errors. The spot checks then cover floors at several
// levels, the "nothing" and "no toolkit" wording, and a publication narrowed by "for".
TEST(LayerMap, TheDocumentGivesFloorsPermissionsAndPublications)
{
    const LayerMap map =
        read_layer_map(fixture::map_document(), fixture::paths_of(fixture::tree()));
    ASSERT_TRUE(map.errors.empty()) << listed(map.errors);
    // Nine table rows give nine folders; sim/ is listed by app/ and cli/ but has no row, so it
    // gets no entry.
    ASSERT_EQ(map.folders.size(), 9u);
    EXPECT_EQ(map.folders.at("platform").floor, 0);
    EXPECT_EQ(map.folders.at("ui").floor, 2);
    EXPECT_EQ(map.folders.at("safety").floor, 3);
    EXPECT_EQ(map.folders.at("cli").floor, 4);
    EXPECT_TRUE(map.folders.at("platform").may_include.empty());
    // sim stays in may_include without a row, by the SIMULATOR exception.
    EXPECT_EQ(map.folders.at("app").may_include, (std::set<std::string>{"ui", "config", "sim"}));
    EXPECT_TRUE(map.folders.at("platform").no_toolkit);
    EXPECT_TRUE(map.folders.at("cli").no_toolkit);
    EXPECT_FALSE(map.folders.at("ui").no_toolkit);
    // config_io.h maps to an empty set, meaning every floor-mate, while "for `safety/`" limits
    // pages_gtk.h to safety.
    const std::map<std::string, std::set<std::string>> config_publishes = {
        {"config/config_io.h", {}}, {"config/pages_gtk.h", {"safety"}}};
    EXPECT_EQ(map.folders.at("config").publishes, config_publishes);
    // "nothing" in the Publishes cell of safety/ leaves no entries.
    EXPECT_TRUE(map.folders.at("safety").publishes.empty());
}

// Each case edits one span of the fixture's document, or adds one file, and expects one error
// containing a phrase. Other errors from the same edit are allowed. For example, " floor 4  +" → "
// level 4  +" leaves app/ and cli/ outside every box. Adding `modules/` to firmware/'s permissions
// closes config/ → firmware/ → modules/ → config/ on floor 3.
TEST(LayerMap, EveryFaultOfTheDocumentIsNamed)
{
    // Several cases use the full modules/ row as their from text, replacing it or appending a row
    // after it.
    const std::string row_modules = "| `modules/` | modules | `ui/`, `config/` | nothing |";
    const struct {
        const char* name;
        std::string from;  // replaced once in the fixture's document
        std::string to;
        std::string extra_file;  // added to the files under src/ when not empty
        std::string error;       // a part of the error the map must report
    } cases[] = {
        {"no table", "## What each folder owns", "## Folders", "",
         "has no section '## What each folder owns'"},
        {"a column missing", "| Folder | Owns | May include | Publishes |",
         "| Folder | Owns | May include | Exports |", "", "has no column 'Publishes'"},
        {"a row of another width", row_modules, "| `modules/` | modules | `ui/` |", "",
         "a row of 3 cells under a header of 4"},
        {"a row without one folder", row_modules,
         "| modules | modules | `ui/`, `config/` | nothing |", "",
         "whose Folder cell is not one `name/`"},
        {"a folder that does not exist", row_modules,
         row_modules + "\n| `radio/` | radio | `ui/` | nothing |", "",
         "names radio/, which does not exist under src/"},
        {"a folder without a row", "", "", "extra/a.cpp", "src/extra/ has no row"},
        {"a folder twice", row_modules, row_modules + "\n" + row_modules, "",
         "two rows for modules/"},
        {"a folder the diagram does not place", "config/  firmware/  modules/  safety/",
         "config/  firmware/  modules/", "", "does not place safety/"},
        {"a folder on two floors", "| ui/      widgets                      |",
         "| ui/      widgets  safety/             |", "", "places safety/ on more than one floor"},
        {"a floor drawn twice", " floor 1  +", " floor 2  +", "", "draws floor 2 twice"},
        {"a diagram of no floor", " floor 4  +", " level 4  +", "", "does not place app/"},
        {"a permission that climbs", "| `ui/` | widgets | `platform/`, `link/` |",
         "| `ui/` | widgets | `platform/`, `link/`, `config/` |", "",
         "lets ui/ (floor 2) include config/ (floor 3): that climbs"},
        {"floor-mates in a circle", "| `firmware/` | flashing | `link/`, `ui/` |",
         "| `firmware/` | flashing | `link/`, `ui/`, `modules/` |", "",
         "in a circle: config/ -> firmware/ -> modules/ -> config/"},
        {"a permission of no folder", "| `safety/` | backups | `config/` |",
         "| `safety/` | backups | `config/`, `records/` |", "", "names records/, which has no row"},
        {"a permission that is no folder", "| `safety/` | backups | `config/` |",
         "| `safety/` | backups | `config/`, `config_io` |", "",
         "has `config_io`, which is not a `folder/`"},
        {"a folder that lists itself", "| `safety/` | backups | `config/` |",
         "| `safety/` | backups | `config/`, `safety/` |", "", "lists the folder itself"},
        {"an empty permission cell", "| `safety/` | backups | `config/` |",
         "| `safety/` | backups | |", "", "'May include' names no `folder/`"},
        {"an empty publication cell",
         "| `cli/` | the command line | `app/`, `sim/`; no toolkit | nothing |",
         "| `cli/` | the command line | `app/`, `sim/`; no toolkit | |", "",
         "'Publishes' lists no header"},
        {"a published header that does not exist", "`firmware/flasher.h`, `firmware/catalogue.h`",
         "`firmware/flasher.h`, `firmware/catalog.h`", "",
         "names firmware/catalog.h, which does not exist"},
        {"a published header of another folder", "`firmware/flasher.h`, `firmware/catalogue.h`",
         "`firmware/flasher.h`, `config/config_io.h`", "",
         "has `config/config_io.h`, which is no header of firmware/"},
        {"a publication to a folder that may not include it", "`config/pages_gtk.h` for `safety/`",
         "`config/pages_gtk.h` for `firmware/`", "",
         "gives config/pages_gtk.h to firmware/, which may not include config/"},
        {"a publication to another floor", "`config/pages_gtk.h` for `safety/`",
         "`config/pages_gtk.h` for `app/`", "",
         "gives config/pages_gtk.h to app/, which is not on its floor"},
    };
    const std::set<std::string> files = fixture::paths_of(fixture::tree());
    {
        // With neither part present, exactly two errors come out in this order. read_floors runs
        // first, and later checks stay quiet because no row and no floor were read.
        const LayerMap map = read_layer_map("# The floors\n\nNo diagram, no table.\n", files);
        ASSERT_EQ(map.errors.size(), 2u) << listed(map.errors);
        EXPECT_NE(map.errors[0].find("no floors diagram"), std::string::npos) << map.errors[0];
        EXPECT_NE(map.errors[1].find("no section"), std::string::npos) << map.errors[1];
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty from leaves the document unchanged; the case that only adds extra/a.cpp uses
        // it.
        const std::string document =
            c.from.empty() ? fixture::map_document()
                           : fixture::with_text(fixture::map_document(), c.from, c.to);
        // with_text returns "" when from does not occur exactly once, so this stops a case whose
        // from text does not match the fixture.
        ASSERT_FALSE(document.empty()) << "the fixture's document has no single '" << c.from << "'";
        std::set<std::string> src = files;
        if (!c.extra_file.empty())
            src.insert(c.extra_file);
        const LayerMap map = read_layer_map(document, src);
        bool named = false;
        for (const std::string& e : map.errors)
            named = named || e.find(c.error) != std::string::npos;
        EXPECT_TRUE(named) << "wanted: " << c.error << "\ngot:" << listed(map.errors);
        // The closing note of the work quotes these lines.
        for (const std::string& e : map.errors)
            if (e.find(c.error) != std::string::npos)
                std::cout << "[the map] " << c.name << ": " << e << "\n";
    }
}

}  // namespace
}  // namespace qv::layers
