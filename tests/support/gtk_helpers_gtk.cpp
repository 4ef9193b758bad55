#include "support/gtk_helpers.h"

namespace qv::test {

namespace {

void collect(GtkWidget* w, std::vector<GtkWidget*>& out)
{
    out.push_back(w);
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* c = children; c; c = c->next)
            collect(GTK_WIDGET(c->data), out);
        g_list_free(children);
    }
    if (GTK_IS_MENU_ITEM(w)) {
        GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w));
        if (sub)
            collect(sub, out);
    }
}

std::string button_label(GtkWidget* b)
{
    if (const char* l = gtk_button_get_label(GTK_BUTTON(b)))
        return l;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(b));
    if (child && GTK_IS_LABEL(child))
        return gtk_label_get_text(GTK_LABEL(child));
    return {};
}

}  // namespace

std::vector<GtkWidget*> all_widgets(GtkWidget* root)
{
    std::vector<GtkWidget*> out;
    if (root)
        collect(root, out);
    return out;
}

GtkWidget* find_button(GtkWidget* root, const std::string& label)
{
    for (GtkWidget* w : all_widgets(root))
        if (GTK_IS_BUTTON(w) && button_label(w) == label)
            return w;
    return nullptr;
}

std::vector<std::string> label_texts(GtkWidget* root)
{
    std::vector<std::string> out;
    for (GtkWidget* w : all_widgets(root))
        if (GTK_IS_LABEL(w))
            out.push_back(gtk_label_get_text(GTK_LABEL(w)));
    return out;
}

std::vector<GtkWidget*> visible_toplevels()
{
    std::vector<GtkWidget*> out;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t; t = t->next)
        if (gtk_widget_get_visible(GTK_WIDGET(t->data)))
            out.push_back(GTK_WIDGET(t->data));
    g_list_free(tops);
    return out;
}

void pump_events()
{
    while (gtk_events_pending())
        gtk_main_iteration();
}

void click_later(const std::string& label, std::function<void(GtkWidget*)> seen)
{
    struct Pending {
        std::string label;
        std::function<void(GtkWidget*)> seen;
    };
    // A timer, not an idle handler: an idle source that stays pending would
    // keep "events pending" true and never let an event pump return.
    g_timeout_add(
        5,
        +[](gpointer d) -> gboolean {
            auto* p = static_cast<Pending*>(d);
            for (GtkWidget* top : visible_toplevels())
                if (GtkWidget* b = find_button(top, p->label)) {
                    if (p->seen)
                        p->seen(top);
                    gtk_button_clicked(GTK_BUTTON(b));
                    delete p;
                    return FALSE;
                }
            return TRUE;  // not shown yet: look again
        },
        new Pending{label, std::move(seen)});
}

}  // namespace qv::test
