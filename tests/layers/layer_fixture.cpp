/*
 * Supplies fixed inputs for tests of read_layer_map and the layer check. The first is a map
 * document with a floors diagram and a folder table. The second is an in-memory list of source
 * files whose includes stay within that map. A test builds each faulty variant by swapping one
 * file with with_file, or one unique span of the document with with_text. paths_of turns a file
 * list into the path set that read_layer_map takes, and every helper returns a new value, so one
 * test's edits never reach another.
 */
#include "layers/layer_fixture.h"

#include <algorithm>

namespace qv::layers::fixture {

// Spans that tests replace, such as a row's leading cells or a box line, occur once each. sim/
// sits outside every box, so it gets no floor. The Conventions table comes after the blank line
// that ends the folder table, so it is never read as folder rows.
std::string map_document()
{
    return R"md(# The floors

```
 floor 4  +--------------------------------------+
          | app/   composition                    |
          | cli/   composition without a window   |
          +--------------------------------------+
                 |  registers features
                 v
 floor 3  +--------------------------------------+
          | config/  firmware/  modules/  safety/ |
          +--------------------------------------+
                 |
                 v
 floor 2  +--------------------------------------+
          | ui/      widgets                      |
          +--------------------------------------+
 floor 1  +--------------------------------------+
          | link/    the link                     |
          +--------------------------------------+
 floor 0  +--------------------------------------+
          | platform/  the clock                  |
          +--------------------------------------+

 sim/  the simulator
```

## What each folder owns

Prose before the table is read past.

| Folder | Owns | May include | Publishes |
|---|---|---|---|
| `platform/` | the clock | nothing; no toolkit | nothing |
| `link/` | the link | `platform/`; no toolkit | nothing |
| `ui/` | widgets | `platform/`, `link/` | nothing |
| `firmware/` | flashing | `link/`, `ui/` | `firmware/flasher.h`, `firmware/catalogue.h` |
| `config/` | the pages | `ui/`, `firmware/` | `config/config_io.h`; `config/pages_gtk.h` for `safety/` |
| `modules/` | modules | `ui/`, `config/` | nothing |
| `safety/` | backups | `config/` | nothing |
| `app/` | the program | `ui/`, `config/`, `sim/` | `app/main_loop.h` for `cli/` |
| `cli/` | the command line | `app/`, `sim/`; no toolkit | nothing |

## Conventions

| Not | the | table |
|---|---|---|
| `x/` | y | z |
)md";
}

// Each of the nine folders in the table holds at least one file here, and every header the table
// publishes exists. gtk/gtk.h is included only in folders whose row lacks "no toolkit".
std::vector<SourceFile> tree()
{
    return {
        {"platform/clock.h", "namespace qv {\nstruct Clock {\n    int now = 0;\n};\n}\n"},
        {"link/link.h",
         "#include \"platform/clock.h\"\nnamespace qv {\nstruct Link {\n    Clock* "
         "clock;\n};\n}\n"},
        {"ui/widgets_gtk.h",
         "#include <gtk/gtk.h>\n#include \"link/link.h\"\n#include \"platform/clock.h\"\n"
         "namespace qv {\nclass WidgetKit {};\nusing Painter = void (*)(GtkWidget*);\n}\n"},
        {"firmware/flasher.h",
         "#include <functional>\n#include \"link/link.h\"\nnamespace qv {\n"
         "struct Flasher {\n    std::function<void(Link&)> done;\n};\n}\n"},
        {"firmware/flasher_gtk.cpp",
         "#include \"firmware/flasher.h\"\n#include \"ui/widgets_gtk.h\"\n"},
        {"firmware/catalogue.h", "namespace qv {\nstruct Catalogue {};\n}\n"},
        {"config/config_io.h",
         "#include \"firmware/catalogue.h\"\n#include \"firmware/flasher.h\"\n"
         "namespace qv {\nenum class Field : int { Speed };\n"
         "struct ConfigIo {\n    Flasher* flasher;\n};\n}\n"},
        {"config/config_rows.h", "namespace qv {\nstruct ConfigRow {};\n}\n"},
        {"config/pages_gtk.h",
         "#include <functional>\n#include \"config/config_io.h\"\n#include \"ui/widgets_gtk.h\"\n"
         "namespace qv {\nstruct Pages {\n    std::function<bool(ConfigIo&)> on_save;\n};\n}\n"},
        {"modules/modules_gtk.cpp",
         "#include \"config/config_io.h\"\n#include \"ui/widgets_gtk.h\"\n"},
        {"safety/safety_gtk.cpp",
         "#include \"config/config_io.h\"\n#include \"config/pages_gtk.h\"\n"},
        {"app/main_loop.h",
         "#include \"config/config_io.h\"\nnamespace qv {\nclass MainLoop {};\n}\n"},
        {"app/main.cpp",
         "#include <gtk/gtk.h>\n#include \"app/main_loop.h\"\n#include \"qv_version.h\"\n"
         "#include \"sim/sim_bus.h\"\n#include \"ui/widgets_gtk.h\"\n"},
        {"cli/main.cpp", "#include \"app/main_loop.h\"\n#include \"sim/sim_bus.h\"\n"},
    };
}

// Being a std::set, the result is sorted and holds each path once, even if the list names a path
// twice.
std::set<std::string> paths_of(const std::vector<SourceFile>& files)
{
    std::set<std::string> out;
    for (const SourceFile& f : files)
        out.insert(f.path);
    return out;
}

// files is taken by value, so the caller's list is untouched. A replaced file keeps its place, and
// only the first file with a matching path changes.
std::vector<SourceFile> with_file(std::vector<SourceFile> files, const std::string& path,
                                  const std::string& text)
{
    const auto it = std::find_if(files.begin(), files.end(),
                                 [&](const SourceFile& f) { return f.path == path; });
    if (it == files.end())
        files.push_back({path, text});
    else
        it->text = text;
    return files;
}

// Overlapping matches count, because the second find starts one past the first match. So from "aa"
// in "aaa" matches at 0 and again at 1, which gives an empty string; an empty from gives one too.
std::string with_text(const std::string& document, const std::string& from, const std::string& to)
{
    const auto at = document.find(from);
    if (from.empty() || at == std::string::npos || document.find(from, at + 1) != std::string::npos)
        return {};
    // Splices to in place of from: "x-y" with from "-" and to "+" gives "x+y".
    return document.substr(0, at) + to + document.substr(at + from.size());
}

}  // namespace qv::layers::fixture
