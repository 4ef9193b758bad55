/*
 * Turns the recorded provisions and requirements into bound handles, or into problem texts that
 * end the start. resolve walks every interface through resolve_entry and sets resolved_ even when
 * problems were found. From then on after_start_change re-resolves each changed interface at once,
 * so a late registration is held to the same rules.
 */
#include "ui/feature_interfaces.h"

#include "platform/fatal_error.h"

namespace qv {

namespace {

std::string quoted(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'".
template <class T>
std::string listed(const std::vector<T>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += quoted(items[i].provider);
    }
    return text;
}

[[noreturn]] void stop(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& p : problems) {
        if (!text.empty())
            text += "\n";
        text += p;
    }
    // The problems are joined one per line into a single fatal message.
    fatal_error(text.c_str());
}

}  // namespace

namespace detail {

void unbound_use(std::string_view interface_name, const std::string& consumer)
{
    const std::string text = "The feature " + quoted(consumer) + " used the interface " +
                             quoted(interface_name) + " before the features were joined.";
    fatal_error(text.c_str());
}

}  // namespace detail

std::vector<std::string> FeatureInterfaces::resolve_entry(Entry& e)
{
    std::vector<std::string> problems;
    // An interface that takes one provider but has several is reported once, whatever requirements
    // it has.
    if (!e.several && e.providers.size() > 1)
        problems.push_back("The interface " + quoted(e.name) + " is provided by " +
                           listed(e.providers) + "; it takes one provider.");
    for (const Requirement& r : e.requirements) {
        // A require_all handle accepts any number of providers, zero included, so it never adds a
        // problem.
        if (r.all)
            continue;
        if (e.providers.empty())
            problems.push_back("The feature " + quoted(r.consumer) + " needs the interface " +
                               quoted(e.name) + ", which no feature provides.");
        else if (e.several && e.providers.size() > 1)
            problems.push_back("The feature " + quoted(r.consumer) + " needs one provider of " +
                               quoted(e.name) + ", which " + listed(e.providers) + " provide.");
    }
    // Binding happens only when the interface has no problem at all, so one bad requirement leaves
    // every handle of that interface unbound.
    if (problems.empty())
        for (const Requirement& r : e.requirements)
            r.bind(e.providers);
    return problems;
}

std::vector<std::string> FeatureInterfaces::resolve()
{
    std::vector<std::string> problems;
    for (auto& [type, e] : entries_) {
        std::vector<std::string> more = resolve_entry(e);
        problems.insert(problems.end(), more.begin(), more.end());
    }
    resolved_ = true;
    return problems;
}

void FeatureInterfaces::resolve_or_stop()
{
    const std::vector<std::string> problems = resolve();
    if (!problems.empty())
        stop(problems);
}

void FeatureInterfaces::after_start_change(Entry& e)
{
    // Nothing is checked before resolve(), which is what lets features register in any order.
    if (!resolved_)
        return;
    const std::vector<std::string> problems = resolve_entry(e);
    if (!problems.empty())
        stop(problems);
}

}  // namespace qv
