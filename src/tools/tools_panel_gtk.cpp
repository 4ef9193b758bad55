#include "tools/tools_panel_gtk.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

constexpr int BUTTON_PADDING = 3;
constexpr int PANEL_SPACER = 5;

GtkWidget* new_column(GtkWidget* row)
{
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    // Expanding without filling: every column gets an equal share of the
    // width and its buttons stay 200 pixels wide in its middle.
    gtk_box_pack_start(GTK_BOX(row), column, TRUE, FALSE, 0);
    gtk_widget_show(column);
    return column;
}

constexpr int BUTTONS_PER_COLUMN = 2;

GtkWidget* add_spacer(GtkWidget* panel)
{
    GtkWidget* spacer = sized_label("", PANEL_SPACER, PANEL_SPACER);
    gtk_box_pack_start(GTK_BOX(panel), spacer, TRUE, TRUE, 0);
    return spacer;
}

}  // namespace

ToolsPanel::~ToolsPanel()
{
    destroy();
}

void ToolsPanel::build(GtkWidget* box, bool without_unit_)
{
    destroy();
    without_unit = without_unit_;
    tools_panel = gtk_vbox_new(FALSE, 0);
    g_signal_connect(tools_panel, "destroy", G_CALLBACK(on_destroyed), this);

    // The row between two expanding spacers stays vertically centred in the
    // room below the settings pages.
    add_spacer(tools_panel);
    GtkWidget* row = gtk_hbox_new(TRUE, 0);
    gtk_box_pack_start(GTK_BOX(tools_panel), row, FALSE, FALSE, 0);
    gtk_widget_show(row);
    add_spacer(tools_panel);

    bindings_.clear();
    const std::vector<const ToolButtonDeclaration*> buttons = features_.tool_buttons();
    GtkWidget* column = nullptr;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ToolButtonDeclaration& declared = *buttons[i];
        if (i % BUTTONS_PER_COLUMN == 0)
            column = new_column(row);
        GtkWidget* button = wide_button(ui_text(declared.text));
        gtk_box_pack_start(GTK_BOX(column), button, FALSE, FALSE, BUTTON_PADDING);
        bindings_.push_back({&features_, declared.text});
        // The binding lives in the panel, which outlives its widgets.
        g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                             auto* b = static_cast<Binding*>(data);
                             b->features->run_tool_button(b->text);
                         }),
                         &bindings_.back());
        if (without_unit && !declared.works_without_unit)
            gtk_widget_set_sensitive(button, FALSE);
        if (declared.carries_save_mark)
            save_button = button;
    }
    if (buttons.size() % BUTTONS_PER_COLUMN != 0)
        gtk_box_pack_start(GTK_BOX(column), sized_label("", WIDE_BUTTON_WIDTH, WIDE_BUTTON_HEIGHT),
                           FALSE, FALSE, BUTTON_PADDING);

    gtk_box_pack_start(GTK_BOX(box), tools_panel, TRUE, TRUE, 0);
    gtk_widget_show(tools_panel);
    save_mark_.set_button(save_button);
}

void ToolsPanel::destroy()
{
    // Forget the Save button first, so nothing paints on a dying widget.
    if (save_button && save_mark_.save_button() == save_button)
        save_mark_.set_button(nullptr);
    save_button = nullptr;
    if (tools_panel)
        gtk_widget_destroy(tools_panel);  // on_destroyed forgets it
    tools_panel = nullptr;
    without_unit = false;
}

void ToolsPanel::on_destroyed(GtkWidget* widget, gpointer self)
{
    // Also reached when the box holding the panel goes first.
    auto* panel = static_cast<ToolsPanel*>(self);
    if (panel->tools_panel == widget) {
        panel->tools_panel = nullptr;
        panel->save_button = nullptr;
        panel->without_unit = false;
    }
}

}  // namespace qv
