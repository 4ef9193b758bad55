// Every rule of the layer check against a violation planted in the small
// world of layer_fixture.h: the world with the violation reports exactly
// that rule, the same world without it reports nothing.
#include "layers/layer_check.h"
#include "layers/layer_fixture.h"
#include "layers/layer_map.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace qv::layers {
namespace {

// One case: the broken file put into the fixture world must produce exactly one violation of rule,
// with this subject, and the kept file in its place must produce none.
struct Planted {
    const char* name;
    Rule rule;
    std::string subject;  // what the violation names
    SourceFile broken;    // put into the world: breaks the rule
    SourceFile kept;      // the same place without the violation
};

// The map is read against the world as the fixture made it, so a file in a
// new folder shows as a file the map does not know.
std::vector<Violation> violations_of(const std::vector<SourceFile>& files)
{
    const LayerMap map =
        read_layer_map(fixture::map_document(), fixture::paths_of(fixture::tree()));
    std::vector<Violation> out;
    // Errors of the map itself become violations (under FolderWithoutRow, subject "map"), so a
    // broken fixture map fails the counts of every case.
    for (const std::string& e : map.errors)
        out.push_back({"docs", Rule::FolderWithoutRow, "map", "the map: " + e});
    // The list joins three sources in order: map errors, then per-file checks, then unused map
    // entries.
    for (Violation& v : check_files(map, files))
        out.push_back(std::move(v));
    for (Violation& v : check_map_is_used(map, files))
        out.push_back(std::move(v));
    return out;
}

// One line per violation, with its rule label, for appending to failure messages.
std::string listed(const std::vector<Violation>& violations)
{
    std::string out;
    for (const Violation& v : violations)
        out += "\n  [" + std::string(rule_name(v.rule)) + "] " + v.message;
    return out;
}

// The baseline: the untouched world reports nothing, so any violation in a planted case comes from
// the planted file.
TEST(LayerCheck, TheFixtureWorldKeepsItsMap)
{
    const std::vector<Violation> found = violations_of(fixture::tree());
    EXPECT_TRUE(found.empty()) << listed(found);
}

TEST(LayerCheck, EveryRuleReportsItsPlantedViolationAndNothingWithoutIt)
{
    // Some kept files sit at a different path from the broken ones: the simulator include moves
    // from firmware/ to app/, and the *_gtk case moves from platform/screen_gtk.cpp to
    // platform/screen.cpp.
    const std::vector<Planted> cases = {
        {"a file in a folder the map does not know",
         Rule::FolderWithoutRow,
         "misc",
         {"misc/helpers.cpp", "#include \"platform/clock.h\"\n"},
         {"platform/helpers.cpp", "#include \"platform/clock.h\"\n"}},
        {"a quoted include of no folder",
         Rule::IncludeOfNoFolder,
         "tests/support.h",
         {"app/extra.cpp", "#include \"tests/support.h\"\n"},
         {"app/extra.cpp", "#include \"qv_version.h\"\n"}},
        {"a quoted include without a folder",
         Rule::IncludeOfNoFolder,
         "loose.h",
         {"app/extra.cpp", "#include \"loose.h\"\n"},
         {"app/extra.cpp", "#include <string.h>\n"}},
        {"a folder climbs to a feature",
         Rule::IncludeNotAllowed,
         "config/config_io.h",
         {"ui/dialogs.cpp", "#include \"config/config_io.h\"\n"},
         {"ui/dialogs.cpp", "#include \"link/link.h\"\n"}},
        {"a climb written with angle brackets",
         Rule::IncludeNotAllowed,
         "config/config_io.h",
         {"ui/dialogs.cpp", "  #  include <config/config_io.h>\n"},
         {"ui/dialogs.cpp", "  #  include <link/link.h>\n"}},
        {"a lower folder its row does not list",
         Rule::IncludeNotAllowed,
         "platform/clock.h",
         {"safety/journal.cpp", "#include \"platform/clock.h\"\n"},
         {"safety/journal.cpp", "#include \"config/config_io.h\"\n"}},
        {"a floor-mate its row does not list (the way back)",
         Rule::IncludeNotAllowed,
         "config/config_io.h",
         {"firmware/version.cpp", "#include \"config/config_io.h\"\n"},
         {"firmware/version.cpp", "#include \"firmware/flasher.h\"\n"}},
        {"the simulator from a feature",
         Rule::IncludeNotAllowed,
         "sim/sim_bus.h",
         {"firmware/version.cpp", "#include \"sim/sim_bus.h\"\n"},
         {"app/demo.cpp", "#include \"sim/sim_bus.h\"\n"}},
        {"a floor-mate's header it does not publish",
         Rule::IncludeNotPublished,
         "config/config_rows.h",
         {"safety/compare.cpp", "#include \"config/config_rows.h\"\n"},
         {"safety/compare.cpp", "#include \"config/config_io.h\"\n"}},
        {"a header published to another floor-mate",
         Rule::IncludeNotPublished,
         "config/pages_gtk.h",
         {"modules/aux_gtk.cpp", "#include \"config/pages_gtk.h\"\n"},
         {"safety/save_gtk.cpp", "#include \"config/pages_gtk.h\"\n"}},
        {"the toolkit in a file that is no *_gtk file",
         Rule::ToolkitOutsideGtkFile,
         "gtk/gtk.h",
         {"config/config_io.cpp", "#include <gtk/gtk.h>\n"},
         {"config/config_io_gtk.cpp", "#include <gtk/gtk.h>\n"}},
        {"glib in a file that is no *_gtk file",
         Rule::ToolkitOutsideGtkFile,
         "glib.h",
         {"app/main_loop.cpp", "#include <glib.h>\n"},
         {"app/main.cpp",
          "#include <glib.h>\n#include \"app/main_loop.h\"\n#include \"sim/sim_bus.h\"\n"
          "#include \"ui/widgets_gtk.h\"\n"}},
        {"a *_gtk header in a file that is no *_gtk file",
         Rule::ToolkitOutsideGtkFile,
         "ui/widgets_gtk.h",
         {"modules/modules.cpp", "#include \"ui/widgets_gtk.h\"\n"},
         {"modules/modules_window_gtk.cpp", "#include \"ui/widgets_gtk.h\"\n"}},
        {"the toolkit in platform/",
         Rule::ToolkitInToolkitFree,
         "gdk/gdk.h",
         {"platform/screen.cpp", "#include <gdk/gdk.h>\n"},
         {"ui/screen_gtk.cpp", "#include <gdk/gdk.h>\n"}},
        {"the toolkit in the command line",
         Rule::ToolkitInToolkitFree,
         "gtk/gtk.h",
         {"cli/report.cpp", "#include <gtk/gtk.h>\n"},
         {"cli/report.cpp", "#include <cstdio>\n"}},
        {"a *_gtk file in platform/",
         Rule::ToolkitInToolkitFree,
         "platform/screen_gtk.cpp",
         {"platform/screen_gtk.cpp", "int screen_width();\n"},
         {"platform/screen.cpp", "int screen_width();\n"}},
        {"a feature's type declared ahead below it",
         Rule::ForwardDeclarationClimbs,
         "Pages",
         {"ui/registry.h", "namespace qv {\nclass Pages;\n}\n"},
         {"ui/registry.h", "namespace qv {\nclass Link;\nclass WidgetKit;\n}\n"}},
        {"an unpublished type of a floor-mate declared ahead",
         Rule::ForwardDeclarationClimbs,
         "Pages",
         {"modules/aux.h", "namespace qv {\nstruct Pages;\n}\n"},
         // Flasher is firmware's, which modules/ reaches through config_io.h.
         {"modules/aux.h", "namespace qv {\nstruct ConfigIo;\nstruct Flasher;\n}\n"}},
        {"an enum of a higher floor declared ahead",
         Rule::ForwardDeclarationClimbs,
         "Field",
         {"link/frame.h", "namespace qv {\nenum class Field : int;\n}\n"},
         {"link/frame.h", "namespace qv {\nfriend class Field;\n}\n"}},
        {"a callback that names a feature's type",
         Rule::CallbackClimbs,
         "Pages",
         {"ui/hooks.h",
          "#include <functional>\nnamespace qv {\nstruct Hooks {\n"
          "    std::function<void(struct Pages&)> on_save;\n};\n}\n"},
         {"ui/hooks.h",
          "#include <functional>\nnamespace qv {\nstruct Hooks {\n"
          "    std::function<void(Link&, const std::string&)> on_save;\n};\n}\n"}},
        {"a callback parameter with a climbing type in a nested template",
         Rule::CallbackClimbs,
         "MainLoop",
         {"config/loop_hook.h",
          "#include <functional>\n#include <vector>\nnamespace qv {\n"
          "void each_turn(std::function<std::vector<int>(class MainLoop*)> turn);\n}\n"},
         {"config/loop_hook.h",
          "#include <functional>\n#include <vector>\nnamespace qv {\n"
          "void each_turn(std::function<std::vector<int>(class Flasher*)> turn);\n}\n"}},
        {"a folder the map lists that no file includes",
         Rule::PermissionUnused,
         "sim/",
         {"cli/main.cpp", "#include \"app/main_loop.h\"\n"},
         {"cli/main.cpp", "#include \"app/main_loop.h\"\n#include \"sim/sim_bus.h\"\n"}},
        {"a header published to a folder that does not include it",
         Rule::PublicationUnused,
         "config/pages_gtk.h",
         {"safety/safety_gtk.cpp", "#include \"config/config_io.h\"\n"},
         {"safety/safety_gtk.cpp",
          "#include \"config/config_io.h\"\n#include \"config/pages_gtk.h\"\n"}},
        {"a published header that no floor-mate includes",
         Rule::PublicationUnused,
         "firmware/catalogue.h",
         {"config/config_io.h", "#include \"firmware/flasher.h\"\n"},
         {"config/config_io.h",
          "#include \"firmware/flasher.h\"\n#include \"firmware/catalogue.h\"\n"}},
    };
    // Rules that at least one case exercised, compared against the full list at the end.
    std::set<Rule> covered;
    for (const Planted& c : cases) {
        // Tags every failure below with the case name.
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh fixture::tree(), so no case sees another case's planted
        // file.
        const std::vector<Violation> broken =
            violations_of(fixture::with_file(fixture::tree(), c.broken.path, c.broken.text));
        // ASSERT ends the whole test on a wrong count, which also keeps broken[0] from being read
        // out of range; the remaining cases then do not run.
        ASSERT_EQ(broken.size(), 1u) << listed(broken);
        EXPECT_EQ(broken[0].rule, c.rule) << listed(broken);
        EXPECT_EQ(broken[0].subject, c.subject) << listed(broken);
        // The kept world is built from a fresh fixture, not from the broken one.
        const std::vector<Violation> kept =
            violations_of(fixture::with_file(fixture::tree(), c.kept.path, c.kept.text));
        EXPECT_TRUE(kept.empty()) << listed(kept);
        covered.insert(c.rule);
        // The closing note of the work quotes these lines.
        std::cout << "[" << rule_name(c.rule) << "] " << c.name << ": " << broken[0].message
                  << "\n";
    }
    // Every rule of the check has its planted violation.
    for (Rule r : {Rule::FolderWithoutRow, Rule::IncludeOfNoFolder, Rule::IncludeNotAllowed,
                   Rule::IncludeNotPublished, Rule::ToolkitOutsideGtkFile,
                   Rule::ToolkitInToolkitFree, Rule::ForwardDeclarationClimbs, Rule::CallbackClimbs,
                   Rule::PermissionUnused, Rule::PublicationUnused})
        EXPECT_TRUE(covered.count(r)) << rule_name(r);
}

// ui/notes.h names Pages, a type ui/ cannot reach, only inside a line comment, a block comment, a
// string, a raw string and a macro. The digit separator in 200'000 and the escaped quote in '\''
// are apostrophes that must not be read as opening a literal that hides the rest. Any violation
// means one of these was scanned as code.
TEST(LayerCheck, CommentsStringsAndDirectivesAreNotDeclarations)
{
    const std::vector<SourceFile> files = fixture::with_file(
        fixture::tree(), "ui/notes.h",
        "// class Pages;\n/* struct Pages; */\nconst char* s = \"class Pages;\";\n"
        "const char* r = R\"x(struct Pages;)x\";\n#define PAGES struct Pages;\n"
        "int n = 200'000;\nconst char c = '\\'';\n");
    const std::vector<Violation> found = violations_of(files);
    EXPECT_TRUE(found.empty()) << listed(found);
}

}  // namespace
}  // namespace qv::layers
