// A remote-access view that shows nothing and a port list that is always
// empty, for programs that drive a remote session without a window or
// serial ports (the relay bench and fuzz target).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "net/remote_session.h"
#include "serial/can_analyzer.h"

namespace qv::test {

struct QuietRemoteView final : RemoteView {
    explicit QuietRemoteView(std::string typed_password = {}) : typed(std::move(typed_password)) {}
    std::string password() override { return typed; }
    void set_toggle(bool) override {}
    void set_connected_look(bool) override {}
    void set_connection_label(const std::string&) override {}
    void set_status_label(const std::string&) override {}
    bool reconnect_ticked() override { return false; }
    void set_reconnect_ticked(bool) override {}
    void show_message(const std::string&) override {}
    std::string typed;
};

struct NoUsbPorts final : UsbPortLister {
    std::vector<UsbSerialInstance> list(uint16_t, uint16_t) override { return {}; }
};

}  // namespace qv::test
