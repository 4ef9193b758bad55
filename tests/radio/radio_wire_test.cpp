// The frames the radio windows put on the wire: opening the radio module
// window with twelve paired devices (also when the module answers late,
// misses a text or garbles an answer), the paired-device download, removing
// a device, and the radio monitor opening and polling. Each case's
// fingerprint was taken from the exchanges as they first worked; a change
// to what is sent, to its order or to the retries changes it.
#include <functional>

#include "radio/radio_fixture.h"
#include "support/frame_digest.h"

namespace qv::test {
namespace {

struct WireCase {
    const char* name;
    std::function<void(SimRadio&)> fault;
    std::function<void(RadioModule&, RemoteMonitor&, const std::function<void(int)>& turns)> act;
    FrameDigest wire;
};

void no_fault(SimRadio&) {}
void open_window(RadioModule& module, RemoteMonitor&, const std::function<void(int)>&)
{
    module.open_radio_window();
}

const WireCase WIRE_CASES[] = {
    {"open", no_fault, open_window, {57, 0x30A45800C7CB7C19ULL}},
    {"open_answers_late",
     [](SimRadio& r) { r.answer_delay_reads = 2; },
     open_window,
     {93, 0x9CFDD1F272D49AB9ULL}},
    {"open_text_not_acknowledged",
     [](SimRadio& r) { r.ignore_writes = 1; },
     open_window,
     {58, 0xAF13E159C9B099C1ULL}},
    {"open_garbled_answer",
     [](SimRadio& r) { r.corrupt_answers = 1; },
     open_window,
     {59, 0x507E348D5CDB2DA1ULL}},
    {"open_busy_once",
     [](SimRadio& r) { r.busy_writes = 1; },
     open_window,
     {58, 0xDCBB1AC9EB6D11B1ULL}},
    {"device_list_again",
     no_fault,
     [](RadioModule& module, RemoteMonitor&, const std::function<void(int)>&) {
         module.open_radio_window();
         module.download_device_list();
     },
     {85, 0x9806FA057CC63D41ULL}},
    {"remove_a_device",
     no_fault,
     [](RadioModule& module, RemoteMonitor&, const std::function<void(int)>&) {
         module.open_radio_window();
         module.remove_device(3);
     },
     {84, 0x52FDBE9DACCF5BE0ULL}},
    {"radio_monitor",
     no_fault,
     [](RadioModule&, RemoteMonitor& monitor, const std::function<void(int)>& turns) {
         monitor.open_radio_monitor();
         turns(12);
         monitor.close_radio_monitor();
     },
     {11, 0x98FEC96761C2C244ULL}},
};

void PrintTo(const WireCase& c, std::ostream* out)
{
    *out << c.name;
}

class RadioWireTest : public RadioWorld, public ::testing::WithParamInterface<WireCase> {};

TEST_P(RadioWireTest, SendsTheSameFramesInTheSameOrder)
{
    const WireCase& c = GetParam();
    add_devices(12);
    view.answers.push_back(true);  // the removal's question
    c.fault(radio);
    const uint64_t mark = received_mark(bus.unit());
    c.act(module, monitor, [this](int n) { turns(n); });
    EXPECT_EQ(received_since(bus.unit(), mark), c.wire);
}

INSTANTIATE_TEST_SUITE_P(Cases, RadioWireTest, ::testing::ValuesIn(WIRE_CASES),
                         [](const ::testing::TestParamInfo<WireCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qv::test
