#include "ui/feature_registry_gtk.h"

namespace qv {

namespace {

template <class E>
std::size_t at(E e)
{
    return static_cast<std::size_t>(e);
}

}  // namespace

FeatureRegistry::~FeatureRegistry()
{
    // Newest first: a later feature may hold references into an earlier one.
    while (!kept_.empty())
        kept_.pop_back();
}

void FeatureRegistry::set_menu_action(MenuItem item, std::function<void()> action, bool needs_unit)
{
    MenuEntry& e = menu_.at(at(item));
    e.action = std::move(action);
    e.needs_unit = needs_unit;
}

void FeatureRegistry::set_menu_sensitivity(MenuItem item,
                                           std::function<bool(bool unit_identified)> sensitive)
{
    menu_.at(at(item)).sensitive = std::move(sensitive);
}

void FeatureRegistry::set_tool_button(ToolButton button, std::function<void()> action)
{
    buttons_.at(at(button)) = std::move(action);
}

void FeatureRegistry::add_tool_window_closer(ToolWindow window, std::function<void()> close)
{
    closers_.at(at(window)).push_back(std::move(close));
}

void FeatureRegistry::add_poll(PollSlot slot, std::function<bool()> active,
                               std::function<void()> poll)
{
    if (poll_sink_)
        poll_sink_(slot, std::move(active), std::move(poll));
}

void FeatureRegistry::set_shortcut(Shortcut key, std::function<void()> action)
{
    shortcuts_.at(at(key)) = std::move(action);
}

void FeatureRegistry::set_flow(Flow flow, std::function<void()> action)
{
    flows_.at(at(flow)) = std::move(action);
}

void FeatureRegistry::set_update_check(std::function<std::string()> check)
{
    update_check_ = std::move(check);
}

void FeatureRegistry::on_unit_accepted(std::function<void()> action)
{
    unit_accepted_.push_back(std::move(action));
}

void FeatureRegistry::on_unit_ready(std::function<void()> action)
{
    unit_ready_.push_back(std::move(action));
}

void FeatureRegistry::on_tear_down(std::function<void()> action)
{
    tear_down_.push_back(std::move(action));
}

void FeatureRegistry::on_pages_prepared(std::function<void()> action)
{
    pages_prepared_.push_back(std::move(action));
}

bool FeatureRegistry::run_menu_action(MenuItem item) const
{
    const MenuEntry& e = menu_.at(at(item));
    if (!e.action)
        return false;
    e.action();
    return true;
}

bool FeatureRegistry::menu_needs_unit(MenuItem item) const
{
    return menu_.at(at(item)).needs_unit;
}

bool FeatureRegistry::menu_sensitive(MenuItem item, bool unit_identified) const
{
    const MenuEntry& e = menu_.at(at(item));
    if (e.sensitive)
        return e.sensitive(unit_identified);
    return !e.needs_unit || unit_identified;
}

bool FeatureRegistry::menu_has_sensitivity(MenuItem item) const
{
    const MenuEntry& e = menu_.at(at(item));
    return e.needs_unit || static_cast<bool>(e.sensitive);
}

bool FeatureRegistry::run_tool_button(ToolButton button) const
{
    const auto& f = buttons_.at(at(button));
    if (!f)
        return false;
    f();
    return true;
}

bool FeatureRegistry::has_tool_button(ToolButton button) const
{
    return static_cast<bool>(buttons_.at(at(button)));
}

void FeatureRegistry::close_tool_windows() const
{
    for (const auto& slot : closers_)
        for (const auto& close : slot)
            close();
}

bool FeatureRegistry::run_shortcut(Shortcut key) const
{
    const auto& f = shortcuts_.at(at(key));
    if (!f)
        return false;
    f();
    return true;
}

bool FeatureRegistry::run_flow(Flow flow) const
{
    const auto& f = flows_.at(at(flow));
    if (!f)
        return false;
    f();
    return true;
}

void FeatureRegistry::set_remote_access(std::function<bool()> window_open,
                                        std::function<void()> pump)
{
    remote_open_ = std::move(window_open);
    remote_pump_ = std::move(pump);
}

void FeatureRegistry::set_can_analyzer(CanAnalyzerHooks hooks)
{
    can_analyzer_ = std::move(hooks);
}

std::string FeatureRegistry::run_update_check() const
{
    return update_check_ ? update_check_() : std::string();
}

void FeatureRegistry::unit_accepted() const
{
    for (const auto& f : unit_accepted_)
        f();
}

void FeatureRegistry::unit_ready() const
{
    for (const auto& f : unit_ready_)
        f();
}

void FeatureRegistry::tear_down() const
{
    for (const auto& f : tear_down_)
        f();
}

void FeatureRegistry::pages_prepared() const
{
    for (const auto& f : pages_prepared_)
        f();
}

}  // namespace qv
