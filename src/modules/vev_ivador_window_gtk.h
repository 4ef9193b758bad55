// The "VEV-IVADOR module" window: the module's lamps in two columns (shown
// with "MORE INFO"), its values, the VEV_IVADOR LED and PROGRAMMING indicators,
// a status line and the remote-start command buttons. Its poll routine asks
// for the status every 4th turn and shows each valid status frame.
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "modules/vev_ivador_status.h"

namespace qv {

class VevIvadorWindow {
public:
    explicit VevIvadorWindow(Link& link) : vev_ivador(link), link_(link) {}
    ~VevIvadorWindow();
    VevIvadorWindow(const VevIvadorWindow&) = delete;
    VevIvadorWindow& operator=(const VevIvadorWindow&) = delete;

    // The VEV-IVADOR row's Test button. Nothing while a radio window is
    // open (blocked() says so); presents the window when it exists.
    void open_vev_ivador_window();
    void close_vev_ivador_window();
    bool is_open() const { return vev_ivador_window != nullptr; }
    // Once per main-loop turn while open.
    void vev_ivador_window_poll();
    void toggle_more_info();

    std::function<bool()> blocked;

    VevIvadorLink vev_ivador;
    GtkWidget* vev_ivador_window = nullptr;
    GtkWidget* lamp_box = nullptr;  // both columns
    std::array<GtkWidget*, VEV_IVADOR_LAMPS> lamps{};
    std::array<GtkWidget*, 4> value_labels{};
    GtkWidget* led_icon = nullptr;
    GtkWidget* programming_icon = nullptr;
    GtkWidget* status_label = nullptr;
    GtkWidget* more_button = nullptr;
    std::array<GtkWidget*, VEV_IVADOR_COMMANDS> buttons{};
    bool more_info = false;
    bool led_on = false;
    int programming_image = 0;
    // The (state, not responding) pair last applied to the buttons.
    std::optional<std::pair<VevIvadorState, bool>> applied;
    // How often the button sensitivity was applied (tests read it).
    unsigned sensitivity_applied = 0;

private:
    void show(const VevIvadorView& view);
    static void on_destroyed(GtkWidget* widget, gpointer self);

    Link& link_;
};

}  // namespace qv
