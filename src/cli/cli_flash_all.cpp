/*
 * Builds one command line per attached programmer of a known kind, runs them all at once, and
 * prints one result per programmer in list order. Each child is this program's flash command with
 * --json, so its result is read from the last JSON-looking line of its stdout. When that line is
 * missing, a result is put together here from the exit status and the child's stderr.
 */
#include "cli/cli_flash_all.h"

#include "cli/cli_programmers.h"
#include "i18n/ui_text.h"

namespace qv {

namespace {

// The last line of `text` that holds a JSON object.
std::string last_json_line(const std::string& text)
{
    // Every line is checked and a later match overwrites an earlier one, so the last one wins. A
    // line counts as JSON only by its first and last characters.
    std::string found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.size() >= 2 && line.front() == '{' && line.back() == '}')
            found = line;
        start = end + 1;
    }
    return found;
}

// What a process said when it printed no result: its last line on stderr.
std::string last_error_line(const std::string& err)
{
    std::string text = err;
    // Trailing line breaks go first, so "a\nb\n" gives "b" and not an empty last line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const size_t cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

const char* exit_name_of(int status)
{
    // A negative status means the child gave no exit status; any other value is named as a
    // CliExit.
    if (status < 0)
        return "no_result";
    return cli_exit_name(static_cast<CliExit>(status));
}

}  // namespace

std::vector<std::string> flash_one_words(const CliOptions& options,
                                         const ProgrammerInfo& programmer)
{
    // --json is always passed, because the parent reads the child's result only from its JSON
    // line.
    std::vector<std::string> words{"flash", options.file, "--programmer", programmer.name,
                                   "--json"};
    for (const std::string& server : options.device_servers) {
        words.emplace_back("--device-server");
        words.push_back(server);
    }
    if (options.simulate)
        words.emplace_back("--simulate");
    if (options.no_backup)
        words.emplace_back("--no-backup");
    if (options.variant) {
        words.emplace_back("--variant");
        // Builds a one-character word, "A" or "B".
        words.emplace_back(1, options.variant);
    }
    if (!options.firmware_folder.empty()) {
        words.emplace_back("--firmware-folder");
        words.push_back(options.firmware_folder);
    }
    if (options.lang) {
        words.emplace_back("--lang");
        words.push_back(*options.lang);
    }
    return words;
}

std::string flash_one_result(const ProgrammerInfo& programmer, const ChildOutcome& outcome,
                             bool json)
{
    const std::string line = last_json_line(outcome.out);
    // Success needs both a zero exit status and a JSON line from the child.
    const bool ok = outcome.exit_status == 0 && !line.empty();
    const int status = outcome.exit_status;
    std::string message;
    // The message comes from the child's own JSON "message" first, then a fixed text for a process
    // that never started, then the last line of its stderr.
    if (!line.empty())
        message = json_member_text(line, "message").value_or("");
    else if (!outcome.started)
        message = "the program could not be started";
    else
        message = last_error_line(outcome.err);

    if (json) {
        // The child's own object is passed through unchanged; it already names the programmer.
        if (!line.empty())
            return line + "\n";
        // An object made here always reports ok false, with the exit status both as a number and
        // as its name.
        return json_object({
                               {"command", json_string("flash")},
                               {"programmer", json_string(programmer.name)},
                               {"ok", json_bool(false)},
                               {"exit_code", json_number(status)},
                               {"result", json_string(exit_name_of(status))},
                               {"warnings", json_array({})},
                               {"message", json_string(message)},
                           })
                   .encoded +
               "\n";
    }
    // For example, "NAME: flash_error (exit status 8): message" for a failure, or "NAME: flashed:
    // message" for a success.
    std::string text = programmer.name + ": ";
    if (ok)
        text += "flashed";
    else
        text += std::string(exit_name_of(status)) + " (exit status " + std::to_string(status) + ")";
    if (!message.empty())
        text += ": " + message;
    // One line per programmer: a message of several lines is joined.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text + "\n";
}

CliFlashAll flash_all(HidBus& bus, const CliOptions& options, const std::string& program_path)
{
    CliFlashAll run;
    std::vector<ProgrammerInfo> usable;
    // Programmers whose attached kind is Unknown are left out and get no process.
    for (ProgrammerInfo& p : list_programmers(bus))
        if (attached_kind(p) != AttachedKind::Unknown)
            usable.push_back(std::move(p));
    if (usable.empty()) {
        run.report.finish(CliExit::NoProgrammer, no_programmer_message(bus));
        return run;
    }
    std::vector<std::vector<std::string>> commands;
    for (const ProgrammerInfo& p : usable) {
        std::vector<std::string> command{program_path};
        for (std::string& word : flash_one_words(options, p))
            command.push_back(std::move(word));
        commands.push_back(std::move(command));
    }
    // outcomes[i] is read as the outcome of commands[i], and so of usable[i].
    const std::vector<ChildOutcome> outcomes = run_side_by_side(commands);
    bool all_ok = true;
    for (size_t i = 0; i < usable.size(); ++i) {
        run.out += flash_one_result(usable[i], outcomes[i], options.json);
        // The overall status rests on the exit statuses alone.
        all_ok = all_ok && outcomes[i].exit_status == 0;
    }
    run.report.finish(all_ok ? CliExit::Ok : CliExit::NotAllFlashed);
    return run;
}

}  // namespace qv
