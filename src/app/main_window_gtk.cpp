/*
 * Builds and updates the program's main window with GTK. The constructor makes the window, a
 * scrolled area holding the content box, and a notice line below it; build_menu_bar and
 * build_status_rows then fill the content box, and show() reveals it all. Menu items are built
 * from the feature registry's declarations and bound back to them by text id, so update_menu can
 * reapply each item's label, check mark, visibility and sensitivity rules whenever the unit state
 * changes. Notices from several sources are kept in a list and shown together at the window's
 * foot.
 */
#include "app/main_window_gtk.h"

#include <algorithm>

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/screen.h"
#include "qv_version.h"
#include "resources/logo_gtk.h"
#include "ui/key_modifiers_gtk.h"
#include "ui/menu_mnemonics_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* w = static_cast<MainWindow*>(data);
    if (w->on_delete)
        w->on_delete();
    // TRUE stops GTK's default handler, which would destroy the window; with no on_delete set,
    // closing the window does nothing at all.
    return TRUE;  // the exit handler decides; the window is never just hidden
}

}  // namespace

MainWindow::MainWindow(Fonts& fonts, bool maximized_) : maximized(maximized_), fonts_(fonts)
{
    main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    title_ = format_text(TXT_MAIN_TITLE, {VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH});
    gtk_window_set_title(GTK_WINDOW(main_window), title_.c_str());
    g_signal_connect(main_window, "delete-event", G_CALLBACK(on_delete_event), this);
    gtk_container_set_border_width(GTK_CONTAINER(main_window), 4);

    // The content box goes into a viewport inside this scrolled window, so content taller than the
    // size request scrolls instead of growing the window.
    scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    // The column holds the scrolled area, which expands, and the notice line below it, which keeps
    // its natural height.
    gtk_container_add(GTK_CONTAINER(main_window), column);
    gtk_box_pack_start(GTK_BOX(column), scrolled, TRUE, TRUE, 0);
    notice_label = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(notice_label), 0.0f, 0.5f);
    gtk_misc_set_padding(GTK_MISC(notice_label), 4, 2);
    gtk_label_set_ellipsize(GTK_LABEL(notice_label), PANGO_ELLIPSIZE_END);
    // Keeps show_all calls from revealing an empty notice line; only set_notice shows or hides it.
    gtk_widget_set_no_show_all(notice_label, TRUE);
    gtk_box_pack_start(GTK_BOX(column), notice_label, FALSE, FALSE, 0);
    gtk_widget_show(column);
    content_box = gtk_vbox_new(FALSE, 0);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scrolled), content_box);

    // Maximised windows keep GTK's default resizability; the fixed layout sets the scrolled area's
    // size and forbids resizing.
    if (maximized) {
        gtk_window_maximize(GTK_WINDOW(main_window));
    } else {
        gtk_widget_set_size_request(scrolled, MAIN_WIDTH, MAIN_HEIGHT);
        gtk_window_set_resizable(GTK_WINDOW(main_window), FALSE);
    }
}

MainWindow::~MainWindow()
{
    if (main_window)
        gtk_widget_destroy(main_window);
}

void MainWindow::build_menu_bar(const FeatureRegistry& features,
                                const std::vector<GtkWidget*>& extra_menus)
{
    features_ = &features;
    GtkWidget* bar = gtk_menu_bar_new();
    menu_bar_ = bar;
    gtk_box_pack_start(GTK_BOX(content_box), bar, FALSE, FALSE, 0);

    // Menus come in the registry's declared order; each gets its own submenu, filled from the
    // items declared under the same title.
    for (const MenuDeclaration& declared : features.menus()) {
        GtkWidget* top = new_menu_item(ui_text(declared.title));
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
        menus_.emplace_back(declared.title, top);
        GtkWidget* menu = gtk_menu_new();
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
        for (const MenuItemDeclaration* item : features.menu_items(declared.title)) {
            // A label function, when declared, is used instead of the fixed text, and update_menu
            // calls it again later.
            const char* label = ui_text(item->label ? item->label() : item->text);
            GtkWidget* mi = item->checked ? new_check_menu_item(label) : new_menu_item(label);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
            // bindings_ is a deque, so push_back leaves earlier elements where they are and the
            // pointer to back() passed as handler data stays valid; the action is run by the
            // item's text id.
            bindings_.push_back({&features, item->text, mi});
            g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                                 auto* b = static_cast<ItemBinding*>(data);
                                 b->features->run_menu_action(b->text);
                             }),
                             &bindings_.back());
            if (item->accelerator.key) {
                // The accelerator group is made only when the first item with a key appears; after
                // adding it the window holds a reference, so the local one is dropped.
                if (!accelerators_) {
                    accelerators_ = gtk_accel_group_new();
                    gtk_window_add_accel_group(GTK_WINDOW(main_window), accelerators_);
                    g_object_unref(accelerators_);  // the window holds it
                }
                gtk_widget_add_accelerator(mi, "activate", accelerators_, item->accelerator.key,
                                           GdkModifierType(item->accelerator.modifiers),
                                           GTK_ACCEL_VISIBLE);
            }
        }
    }
    // Applies the item rules once for the no-unit state, now that every binding exists.
    set_unit_identified(false);

    for (GtkWidget* m : extra_menus)
        if (m)
            gtk_menu_shell_append(GTK_MENU_SHELL(bar), m);
    // Mnemonics are given after the extra menus are appended, so those menus take letters in the
    // same pass.
    give_mnemonics(bar);
    gtk_widget_show(bar);

    g_signal_connect(main_window, "key_press_event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* ev, gpointer d) -> gboolean {
                         auto* w = static_cast<MainWindow*>(d);
                         // With no on_key the handler returns FALSE and GTK handles the key as
                         // usual.
                         return w->on_key && w->on_key(ev->keyval, held_modifiers(ev));
                     }),
                     this);
}

void MainWindow::set_unit_identified(bool identified)
{
    unit_identified_ = identified;
    update_menu();
}

void MainWindow::update_menu()
{
    // Before build_menu_bar there is no registry to ask, so this does nothing.
    if (!features_)
        return;
    bool relabelled = false;
    for (const ItemBinding& b : bindings_) {
        const MenuItemDeclaration* item = features_->menu_item(b.text);
        // Each declaration is looked up again by text id; a binding whose declaration is not found
        // is left as it is.
        if (!item)
            continue;
        if (item->label) {
            GtkLabel* label = GTK_LABEL(child_label(b.widget));
            const char* text = ui_text(item->label());
            // Comparing first means an unchanged label does not force the mnemonics to be handed
            // out again.
            if (std::string(gtk_label_get_text(label)) != text) {
                gtk_label_set_text(label, text);
                relabelled = true;
            }
        }
        // The widget test is needed because only items declared with a check rule were built as
        // check items.
        if (item->checked && GTK_IS_CHECK_MENU_ITEM(b.widget)) {
            // Setting the mark activates the item: not its action.
            g_signal_handlers_block_matched(b.widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                            const_cast<ItemBinding*>(&b));
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(b.widget), item->checked());
            g_signal_handlers_unblock_matched(b.widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                              const_cast<ItemBinding*>(&b));
        }
        if (item->visible) {
            if (item->visible(unit_identified_))
                gtk_widget_show(b.widget);
            else
                gtk_widget_hide(b.widget);
        }
        // A sensitive rule takes precedence over needs_unit; an item with neither keeps its
        // sensitivity untouched.
        if (item->sensitive)
            gtk_widget_set_sensitive(b.widget, item->sensitive(unit_identified_));
        else if (item->needs_unit)
            gtk_widget_set_sensitive(b.widget, unit_identified_);
    }
    // A new label takes its letter again (the others keep theirs).
    if (relabelled)
        give_mnemonics(menu_bar_);
}

// Linear search over the bindings; the first item declared with that text wins.
GtkWidget* MainWindow::menu_item(TextId text) const
{
    for (const ItemBinding& b : bindings_)
        if (b.text == text)
            return b.widget;
    return nullptr;
}

// Matches only declared menus; the extra menus passed to build_menu_bar are not recorded and give
// nullptr.
GtkWidget* MainWindow::menu(TextId title) const
{
    for (const auto& [text, widget] : menus_)
        if (text == title)
            return widget;
    return nullptr;
}

void MainWindow::set_title_note(const std::string& note)
{
    // Example: title_ "Quorvelix 1.2.3" with note "demo" gives "Quorvelix 1.2.3 - demo".
    const std::string title = note.empty() ? title_ : title_ + " - " + note;
    gtk_window_set_title(GTK_WINDOW(main_window), title.c_str());
}

void MainWindow::build_status_rows()
{
    GtkWidget* header = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content_box), header, FALSE, FALSE, 0);
    // The header row runs: a small spacer, the logo, a wider spacer, then the column of status
    // rows, which takes the remaining width.
    gtk_box_pack_start(GTK_BOX(header), sized_label("", 5, 5), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(header), new_logo_image(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(header), sized_label("", 10, 10), FALSE, FALSE, 0);
    GtkWidget* rows = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(header), rows, TRUE, TRUE, 0);

    GtkWidget* status_row = gtk_hbox_new(FALSE, 1);
    gtk_box_pack_start(GTK_BOX(rows), status_row, FALSE, FALSE, 1);
    // An expanding spacer on the left and the expanding identity box share the spare width, while
    // the hardware label keeps its fixed width at the right.
    gtk_box_pack_start(GTK_BOX(status_row), sized_label("", 10, 18), TRUE, FALSE, 0);
    // The firmware version and, beside it, its variant: centred together.
    GtkWidget* identity = gtk_hbox_new(FALSE, 12);
    gtk_box_pack_start(GTK_BOX(status_row), identity, TRUE, FALSE, 0);
    status_label = font_label("", fonts_.sans18);
    gtk_misc_set_alignment(GTK_MISC(status_label), 0.5f, 0.5f);
    gtk_box_pack_start(GTK_BOX(identity), status_label, TRUE, TRUE, 0);
    variant_label = font_label("", fonts_.sans12);
    gtk_misc_set_alignment(GTK_MISC(variant_label), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(identity), variant_label, FALSE, FALSE, 0);
    hardware_label = sized_label("", 300, 10);
    gtk_misc_set_alignment(GTK_MISC(hardware_label), 1.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(status_row), hardware_label, FALSE, FALSE, 0);

    GtkWidget* second = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(rows), second, FALSE, FALSE, 1);
    serial_label = font_label("", fonts_.sans12);
    gtk_misc_set_alignment(GTK_MISC(serial_label), 0.5f, 0.0f);
    gtk_box_pack_start(GTK_BOX(second), serial_label, TRUE, TRUE, 1);
    mode_label = font_label("", fonts_.sans18);
    GdkColor red = colour_from_rgb(0xFF0000);
    gtk_widget_modify_fg(mode_label, GTK_STATE_NORMAL, &red);
    gtk_box_pack_start(GTK_BOX(second), mode_label, FALSE, FALSE, 1);
    // A fixed-width spacer ends the second row, so the serial label expands into what is left of
    // the width.
    gtk_box_pack_start(GTK_BOX(second), sized_label("", 280, 10), FALSE, FALSE, 1);
    // show_all reveals every label here, the variant label included, so that one is hidden
    // straight afterwards.
    gtk_widget_show_all(header);
    // Shown only with a variant to name (set_variant), not by show_all.
    gtk_widget_hide(variant_label);
    // no_show_all keeps the show_all in show() from revealing the variant label again; set_variant
    // alone controls it.
    gtk_widget_set_no_show_all(variant_label, TRUE);
}

// The order matters: show_all on the scrolled area shows every menu item, so update_menu must run
// afterwards to hide again those whose visibility rule says so.
void MainWindow::show()
{
    gtk_widget_show(content_box);
    gtk_widget_show_all(scrolled);
    // Showing everything showed the items a rule of their own hides.
    update_menu();
    gtk_widget_show(main_window);
}

void MainWindow::set_status(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(status_label), text.c_str());
}
void MainWindow::set_serial(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(serial_label), text.c_str());
}
void MainWindow::set_hardware(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(hardware_label), text.c_str());
}
void MainWindow::set_variant(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(variant_label), text.c_str());
    // The label is shown only while it has text, so an empty variant leaves no gap beside the
    // firmware version.
    gtk_widget_set_visible(variant_label, !text.empty());
}
void MainWindow::set_mode(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(mode_label), text.c_str());
}

void MainWindow::set_notice(const std::string& source, const std::string& text)
{
    // A source's old notice is removed before its new one is appended, so replacing a notice moves
    // it to the end. Example: A "x", then B "y", then A "z" shows "y\nz".
    auto it = std::find_if(notices_.begin(), notices_.end(),
                           [&](const auto& n) { return n.first == source; });
    if (it != notices_.end())
        notices_.erase(it);
    if (!text.empty())
        notices_.emplace_back(source, text);
    std::string shown;
    for (const auto& n : notices_)
        shown += (shown.empty() ? "" : "\n") + n.second;
    gtk_label_set_text(GTK_LABEL(notice_label), shown.c_str());
    if (shown.empty())
        gtk_widget_hide(notice_label);
    else
        gtk_widget_show(notice_label);
}

// The width stays MAIN_WIDTH and only the height changes.
void MainWindow::set_content_height(int height)
{
    // Also when maximised: a window the user restores from maximised would
    // otherwise shrink the content to a sliver.
    gtk_widget_set_size_request(scrolled, MAIN_WIDTH, height);
}

}  // namespace qv
