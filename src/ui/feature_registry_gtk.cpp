/*
 * Collects what features declare (menus, menu items, tool buttons, tool windows, keys, dialog
 * choices, lifecycle actions and leave checks) and hands it back in a stable order. Several add_
 * methods replace an earlier declaration with the same key rather than add a second one, so a
 * later registration overrides an earlier one. Readers sort a copy of pointers by rank and then by
 * a name. Lifecycle lists and leave checks are instead kept sorted as they are inserted and run in
 * that order. Pointers returned into a stored vector stay valid only until the next add to that
 * vector.
 */
#include "ui/feature_registry_gtk.h"

#include <algorithm>

namespace qv {

namespace {

// The entries in rank order; equal ranks by `name`.
template <class T, class Name>
std::vector<const T*> ranked(const std::vector<T>& entries, Name name)
{
    std::vector<const T*> out;
    out.reserve(entries.size());
    for (const T& e : entries)
        out.push_back(&e);
    // Sorting a copy of pointers leaves the stored order untouched. stable_sort keeps entries
    // equal in both rank and name in their registration order.
    std::stable_sort(out.begin(), out.end(), [&name](const T* a, const T* b) {
        if (a->rank != b->rank)
            return a->rank < b->rank;
        return name(*a) < name(*b);
    });
    return out;
}

template <class T>
std::vector<const T*> by_text(const std::vector<T>& entries)
{
    // Entries of equal rank are ordered by text_number of their text id.
    return ranked(entries, [](const T& e) { return text_number(e.text); });
}

}  // namespace

std::function<bool()> while_running(const Session& session, std::function<bool()> open)
{
    // session is captured by reference and must outlive the returned function. open runs only once
    // the unit is identified, because && short-circuits.
    return [&session, open = std::move(open)] { return session.unit_identified() && open(); };
}

FeatureRegistry::~FeatureRegistry()
{
    // Newest first: a later feature may hold references into an earlier one.
    while (!kept_.empty())
        kept_.pop_back();
}

void FeatureRegistry::add_menu(MenuDeclaration menu)
{
    // A menu with the same title is overwritten in place, so it keeps the earlier one's position
    // in the stored list.
    for (MenuDeclaration& m : menus_)
        if (m.title == menu.title) {
            m = menu;
            return;
        }
    menus_.push_back(menu);
}

void FeatureRegistry::add_menu_item(MenuItemDeclaration item)
{
    for (MenuItemDeclaration& m : menu_items_)
        if (m.menu == item.menu && m.text == item.text) {
            m = std::move(item);
            return;
        }
    menu_items_.push_back(std::move(item));
}

void FeatureRegistry::add_tool_button(ToolButtonDeclaration button)
{
    for (ToolButtonDeclaration& b : buttons_)
        if (b.text == button.text) {
            b = std::move(button);
            return;
        }
    buttons_.push_back(std::move(button));
}

void FeatureRegistry::add_tool_window(ToolWindowDeclaration window)
{
    // Tool windows are never merged: two with the same name are both kept, listed and closed.
    windows_.push_back(std::move(window));
}

void FeatureRegistry::add_poll(PollDeclaration poll)
{
    // A poll is not stored; if no sink was set beforehand, it is dropped.
    if (poll_sink_)
        poll_sink_(poll);
}

void FeatureRegistry::add_key(KeyDeclaration key)
{
    // A key counts as the same only when its letter and both modifier sets match. The same letter
    // with other modifiers becomes a separate entry.
    for (KeyDeclaration& k : keys_)
        if (k.chord.letter == key.chord.letter && k.chord.all_of == key.chord.all_of &&
            k.chord.any_of == key.chord.any_of) {
            k = std::move(key);
            return;
        }
    keys_.push_back(std::move(key));
}

void FeatureRegistry::add_dialog_choice(DialogChoiceDeclaration choice)
{
    for (DialogChoiceDeclaration& c : choices_)
        if (c.dialog == choice.dialog && c.text == choice.text) {
            c = std::move(choice);
            return;
        }
    choices_.push_back(std::move(choice));
}

void FeatureRegistry::set_update_check(std::function<std::string()> check)
{
    update_check_ = std::move(check);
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

void FeatureRegistry::add_ranked(std::vector<Ranked>& list, int rank, std::function<void()> action)
{
    // After every entry of a lower or equal rank: equal ranks keep their
    // order of registration.
    auto at = std::upper_bound(list.begin(), list.end(), rank,
                               [](int r, const Ranked& e) { return r < e.rank; });
    list.insert(at, Ranked{rank, std::move(action)});
}

void FeatureRegistry::run_all(const std::vector<Ranked>& list)
{
    for (const Ranked& e : list)
        e.action();
}

void FeatureRegistry::on_unit_accepted(int rank, std::function<void()> action)
{
    add_ranked(unit_accepted_, rank, std::move(action));
}

void FeatureRegistry::on_unit_ready(int rank, std::function<void()> action)
{
    add_ranked(unit_ready_, rank, std::move(action));
}

void FeatureRegistry::on_tear_down(int rank, std::function<void()> action)
{
    add_ranked(tear_down_, rank, std::move(action));
}

void FeatureRegistry::on_pages_prepared(int rank, std::function<void()> action)
{
    add_ranked(pages_prepared_, rank, std::move(action));
}

void FeatureRegistry::on_leave(int rank, std::function<bool()> may_leave)
{
    // Same placement rule as add_ranked: equal ranks run in registration order.
    auto at = std::upper_bound(leave_checks_.begin(), leave_checks_.end(), rank,
                               [](int r, const RankedCheck& e) { return r < e.rank; });
    leave_checks_.insert(at, RankedCheck{rank, std::move(may_leave)});
}

std::vector<MenuDeclaration> FeatureRegistry::menus() const
{
    std::vector<MenuDeclaration> out;
    for (const MenuDeclaration* m :
         ranked(menus_, [](const MenuDeclaration& d) { return text_number(d.title); }))
        out.push_back(*m);
    return out;
}

std::vector<const MenuItemDeclaration*> FeatureRegistry::menu_items(TextId menu) const
{
    std::vector<const MenuItemDeclaration*> out;
    for (const MenuItemDeclaration* m : by_text(menu_items_))
        if (m->menu == menu)
            out.push_back(m);
    return out;
}

const MenuItemDeclaration* FeatureRegistry::menu_item(TextId text) const
{
    // The first item with this text wins, whatever menu it belongs to.
    for (const MenuItemDeclaration& m : menu_items_)
        if (m.text == text)
            return &m;
    return nullptr;
}

bool FeatureRegistry::run_menu_action(TextId text) const
{
    const MenuItemDeclaration* m = menu_item(text);
    // false means nothing ran: either there is no such item, or it has no action.
    if (!m || !m->action)
        return false;
    m->action();
    return true;
}

std::vector<const ToolButtonDeclaration*> FeatureRegistry::tool_buttons() const
{
    return by_text(buttons_);
}

bool FeatureRegistry::run_tool_button(TextId text) const
{
    // Entries without an action are passed over, so a later one with the same text could still
    // run.
    for (const ToolButtonDeclaration& b : buttons_)
        if (b.text == text && b.action) {
            b.action();
            return true;
        }
    return false;
}

void FeatureRegistry::close_tool_windows() const
{
    for (const ToolWindowDeclaration* w :
         ranked(windows_, [](const ToolWindowDeclaration& d) { return d.name; }))
        if (w->close)
            w->close();
}

std::vector<std::string> FeatureRegistry::tool_window_names() const
{
    std::vector<std::string> out;
    for (const ToolWindowDeclaration* w :
         ranked(windows_, [](const ToolWindowDeclaration& d) { return d.name; }))
        out.push_back(w->name);
    return out;
}

std::vector<const DialogChoiceDeclaration*> FeatureRegistry::dialog_choices(
    ShellDialog dialog) const
{
    std::vector<const DialogChoiceDeclaration*> out;
    for (const DialogChoiceDeclaration* c : by_text(choices_))
        if (c->dialog == dialog)
            out.push_back(c);
    return out;
}

const KeyDeclaration* FeatureRegistry::key_for(uint32_t keyval, uint32_t state) const
{
    // Chords are tried in rank order and then by letter, so when two chords match the same press,
    // the lower rank wins.
    for (const KeyDeclaration* k :
         ranked(keys_, [](const KeyDeclaration& d) { return d.chord.letter; }))
        if (key_matches(k->chord, keyval, state))
            return k;
    return nullptr;
}

bool FeatureRegistry::run_key(uint32_t keyval, uint32_t state) const
{
    const KeyDeclaration* k = key_for(keyval, state);
    if (!k)
        return false;
    // A matching key counts as handled even without an action, so the press is still consumed.
    if (k->action)
        k->action();
    return true;
}

std::string FeatureRegistry::run_update_check() const
{
    // Empty when no feature set an update check.
    return update_check_ ? update_check_() : std::string();
}

void FeatureRegistry::unit_accepted() const
{
    run_all(unit_accepted_);
}

void FeatureRegistry::unit_ready() const
{
    run_all(unit_ready_);
}

void FeatureRegistry::tear_down() const
{
    run_all(tear_down_);
}

void FeatureRegistry::pages_prepared() const
{
    run_all(pages_prepared_);
}

bool FeatureRegistry::may_leave() const
{
    // Stops at the first refusal, so later checks do not run.
    for (const RankedCheck& e : leave_checks_)
        if (!e.check())
            return false;
    return true;
}

}  // namespace qv
