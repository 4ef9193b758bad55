// The radio module window's logic against the simulated module through the
// real link and main loop: opening, information, name and password, the
// paired-device rows, pairing, removal, the poll and the faults.
#include "i18n/text_ids.h"
#include "link/commands.h"
#include "radio/radio_fixture.h"

namespace qv::test {
namespace {

using RadioModuleTest = RadioWorld;

// Opening with twelve devices reads the version, the IDs, the name length, the name and every row.
// It ends with the view built once, the cursor back to normal and the module left suspended.
TEST_F(RadioModuleTest, OpensWithInformationAndTwelveDevices)
{
    add_devices(12);
    radio.name = "GARAGE";
    module.open_radio_window();
    ASSERT_TRUE(module.is_open());
    EXPECT_EQ(view.builds, 1);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.busy, 0) << "normal cursor at the end";
    EXPECT_FALSE(shared.radio_busy);
    // The module stays suspended for as long as the window is open; WindowClosedDuringAnExchange
    // shows that closing resumes it.
    EXPECT_TRUE(radio.suspended);

    EXPECT_EQ(module.version, "1.5.6");
    EXPECT_EQ(module.display_id, "220123456789");
    // full_id is sixteen hex digits. When the module answers its ID as one word, the upper eight
    // digits are zero (see the next test).
    EXPECT_EQ(module.full_id, "00A1B2C3075BCD15");
    EXPECT_EQ(module.hardware_digit, 3);
    EXPECT_EQ(module.info_text(), "radio module ID 220123456789");
    // toggle_info switches between the short line with only the ID and the long line with version,
    // MAC, ID, onewire ID and onewire version. A second toggle returns to the short line.
    module.toggle_info();
    EXPECT_EQ(module.info_text(),
              "radio module v.1.5.6, MAC C4:7F:51:0A:12:34, ID 220123456789, onewire ID "
              "1D0102030405069A, OW ver. OW-2.1");
    module.toggle_info();
    EXPECT_EQ(module.info_text(), "radio module ID 220123456789");
    // 20 is the length the module reports, and change_name enforces it: 21 characters are refused
    // in the name test.
    EXPECT_EQ(module.max_name_length, 20);
    EXPECT_TRUE(module.name_row_visible);
    EXPECT_TRUE(module.password_available);
    EXPECT_EQ(view.name_entry, "GARAGE");

    EXPECT_EQ(module.device_count, 12);
    // Twelve devices is over the threshold of six tested in ZeltoWarningFromSixDevices.
    EXPECT_TRUE(module.zelto_warning);
    for (int i = 0; i < 12; ++i) {
        const RadioRow& row = module.rows[static_cast<size_t>(i)];
        EXPECT_TRUE(row.loaded) << i;
        EXPECT_EQ(row.name, "DEV " + std::to_string(i));
        EXPECT_EQ(row.type, 1 + i % 6);
        // Each row's icon list holds exactly icon_count images.
        EXPECT_EQ(static_cast<int>(row.icons.size()), row.icon_count) << i;
    }
    EXPECT_EQ(module.rows[0].type_icon, TypeIcon::Type1Variant2);
    // Row 3 has type 4 (1 + 3 % 6); before any event it shows state 0, an empty slot and the idle
    // image.
    EXPECT_EQ(module.rows[3].icons,
              (std::vector<IconImage>{IconImage::State0, IconImage::Empty, IconImage::Idle}));
}

// Each case reopens the window against another module version and ID form, then closes it, so no
// state carries over.
TEST_F(RadioModuleTest, InformationFollowsTheModuleVersion)
{
    struct Case {
        const char* version;
        bool one_word;
        std::string onewire;
        bool password;
        const char* full_id;
        const char* long_tail;
    };
    // The password needs version 1.5.6 or above, compared part by part: 1.5.5 and 1.5 lack it,
    // while 1.6 and 2 have it. An empty onewire version drops the ", OW ver." part, so the long
    // line then ends with the onewire ID.
    const Case cases[] = {
        {"1.5.5", false, "OW-2.1", false, "00A1B2C3075BCD15", ", OW ver. OW-2.1"},
        {"1.5.6", true, "", true, "00000000075BCD15", "1D0102030405069A"},
        {"2.0.0", false, "X", true, "00A1B2C3075BCD15", ", OW ver. X"},
        {"1.6", false, "X", true, "00A1B2C3075BCD15", ", OW ver. X"},
        {"2", false, "X", true, "00A1B2C3075BCD15", ", OW ver. X"},
        {"1.5", false, "X", false, "00A1B2C3075BCD15", ", OW ver. X"},
    };
    for (const Case& c : cases) {
        radio.version = c.version;
        radio.id_one_word = c.one_word;
        radio.onewire_version = c.onewire;
        module.open_radio_window();
        ASSERT_TRUE(module.is_open()) << c.version;
        EXPECT_EQ(module.password_available, c.password) << c.version;
        EXPECT_EQ(module.full_id, c.full_id) << c.version;
        // Sets the long form directly instead of toggling, so each case reads the long line
        // whatever state the last case left.
        module.info_long = true;
        const std::string info = module.info_text();
        // Only the end of the long line is compared, the part that changes with the version.
        EXPECT_EQ(info.substr(info.size() - std::string(c.long_tail).size()), c.long_tail);
        module.close_radio_window();
        EXPECT_FALSE(module.present());
    }
}

// zelto_warning is set from six devices on, so 5 and 6 bracket the threshold, and the count must
// match for every case.
TEST_F(RadioModuleTest, ZeltoWarningFromSixDevices)
{
    for (int n : {0, 5, 6, 7}) {
        radio.devices.clear();
        add_devices(n);
        module.open_radio_window();
        ASSERT_TRUE(module.is_open()) << n;
        EXPECT_EQ(module.zelto_warning, n >= 6) << n;
        EXPECT_EQ(module.device_count, n);
        module.close_radio_window();
    }
}

// With remote commands active the module will not suspend. Nothing is built and only the message
// shows, and both busy marks end cleared.
TEST_F(RadioModuleTest, RefusedSuspendOpensNothing)
{
    radio.remote_commands = true;
    module.open_radio_window();
    EXPECT_FALSE(module.present());
    EXPECT_EQ(view.builds, 0);
    EXPECT_EQ(view.messages, std::vector<std::string>{"Radio module used with remote commands."});
    EXPECT_FALSE(shared.radio_busy);
    EXPECT_EQ(view.busy, 0);
}

// Each fault stops opening at a different stage. Whether the view got built shows that the version
// is read before it and the ID after it; every path must end with the module resumed and nothing
// marked busy.
TEST_F(RadioModuleTest, FailedOpeningShowsTheRightMessageAndResumes)
{
    struct Case {
        const char* what;
        std::function<void()> fault;
        bool built;
        const char* message;
    };
    const Case cases[] = {
        {"version never answered", [this] { radio.refuse_answers = 10; }, false,
         "radio module communication error."},
        {"busy before the ID", [this] { radio.busy_after_requests = 2; }, true,
         "Radio module used with remote commands."},
        {"busy while the version is read", [this] { radio.busy_after_requests = 0; }, false,
         "Radio module used with remote commands."},
        {"no name length", [this] { radio.refuse_code = radio_cmd::NAME_LENGTH; }, true,
         "radio module communication error."},
    };
    for (const Case& c : cases) {
        view.messages.clear();
        radio.remote_commands = false;
        radio.busy_after_requests = -1;
        radio.refuse_code = -1;
        // A resume is a RADIO_CONTROL frame whose payload is the single byte 0x01. It is counted
        // before and after, so a fresh one must appear.
        auto resumes_sent = [this] {
            size_t n = 0;
            for (const auto& p : received(cmd::RADIO_CONTROL))
                n += p == std::vector<uint8_t>{0x01};
            return n;
        };
        const size_t resumes = resumes_sent();
        const int builds = view.builds;
        c.fault();
        module.open_radio_window();
        EXPECT_FALSE(module.present()) << c.what;
        EXPECT_EQ(view.builds - builds, c.built ? 1 : 0) << c.what;
        EXPECT_EQ(view.messages, std::vector<std::string>{c.message}) << c.what;
        EXPECT_FALSE(module.tunnel.radio_in_use) << c.what;
        EXPECT_FALSE(shared.radio_busy) << c.what;
        EXPECT_EQ(view.busy, 0) << c.what;
        radio.remote_commands = false;
        // Lets queued frames reach the unit before the resumes are counted.
        link.drain_link();
        EXPECT_GT(resumes_sent(), resumes) << c.what << ": every way out resumes the module";
    }
}

// With 8 the module answers the six opening requests and two rows, then reports busy at the ninth.
// The built view is destroyed, and no further row is asked for.
TEST_F(RadioModuleTest, ModuleBusyInTheMiddleOfTheListDownload)
{
    add_devices(8);
    // Version, MAC, ID, name length, pairing state, name, then two rows.
    radio.busy_after_requests = 8;
    module.open_radio_window();
    EXPECT_FALSE(module.present());
    EXPECT_EQ(view.builds, 1);
    EXPECT_EQ(view.destroys, 1);
    EXPECT_EQ(view.messages, std::vector<std::string>{"Radio module used with remote commands."});
    EXPECT_EQ(radio.texts.size(), 9u) << "no row is asked for once the module is busy";
    EXPECT_EQ(view.busy, 0);
    EXPECT_FALSE(shared.radio_busy);
}

// Blanks are trimmed before the checks, so an all-blank entry is empty. 21 characters exceed the
// module's 20 while exactly 20 pass. Refused names leave both the module and the entry at RADIO,
// and accepted ones show in the entry trimmed.
TEST_F(RadioModuleTest, NameChangeRefusesEmptyAndOverlongNamesAndTrimsBlanks)
{
    module.open_radio_window();
    ASSERT_TRUE(module.is_open());
    struct Case {
        const char* entry;
        const char* message;
        const char* module_name;  // name in the module afterwards
        const char* entry_after;
    };
    const Case cases[] = {
        {"    ", "Name cannot be empty.", "RADIO", "RADIO"},
        {"", "Name cannot be empty.", "RADIO", "RADIO"},
        {"123456789012345678901", "Name too long.", "RADIO", "RADIO"},
        {"  GATE ONE  ", "Name changed.", "GATE ONE", "GATE ONE"},
        {"12345678901234567890", "Name changed.", "12345678901234567890", "12345678901234567890"},
    };
    for (const Case& c : cases) {
        view.messages.clear();
        module.change_name(c.entry);
        EXPECT_EQ(view.messages, std::vector<std::string>{c.message}) << c.entry;
        EXPECT_EQ(radio.name, c.module_name) << c.entry;
        EXPECT_EQ(view.name_entry, c.entry_after) << c.entry;
    }
    EXPECT_EQ(radio.texts.back().substr(0, 4), "0914");

    view.messages.clear();
    // default_name sets RADIO in the module and in the entry, and reports it like any rename.
    module.default_name();
    EXPECT_EQ(radio.name, "RADIO");
    EXPECT_EQ(view.name_entry.substr(0, 5), "RADIO");
    EXPECT_EQ(view.messages, std::vector<std::string>{"Name changed."});
}

// The password is the low 24 bits of the random value as six uppercase hex digits: 0x12ABCDEF
// gives ABCDEF, and 0x00000A0B keeps its leading zeros as 000A0B.
TEST_F(RadioModuleTest, PasswordFromTheRandomSource)
{
    module.random32 = [] { return std::optional<uint32_t>(0x12ABCDEFu); };
    module.open_radio_window();
    ASSERT_TRUE(module.is_open());
    module.set_password();
    EXPECT_EQ(radio.password, "ABCDEF");
    EXPECT_EQ(view.messages, std::vector<std::string>{"New password set to ABCDEF."});
    module.random32 = [] { return std::optional<uint32_t>(0x00000A0Bu); };
    module.set_password();
    EXPECT_EQ(radio.password, "000A0B");

    // The real source gives values that differ from call to call.
    const std::optional<uint32_t> a = secure_random32(), b = secure_random32(),
                                  c = secure_random32();
    ASSERT_TRUE(a && b && c);
    // This fails only if all three draws are equal, which two chance matches alone cannot cause.
    EXPECT_FALSE(*a == *b && *b == *c);
}

// A random source that fails sets no password: nothing goes to the module
// and the window says the request failed instead of naming a password.
TEST_F(RadioModuleTest, FailedRandomSourceSendsNothing)
{
    // A known password is set first, so the failed attempt below can be seen to leave it.
    module.open_radio_window();
    ASSERT_TRUE(module.is_open());
    module.random32 = [] { return std::optional<uint32_t>(0x00ABCDEFu); };
    module.set_password();
    ASSERT_EQ(radio.password, "ABCDEF");
    view.messages.clear();
    const size_t requests_before = radio.texts.size();

    // An empty optional is a failed draw: no request is sent, and the window stays open with
    // "Request failed.".
    module.random32 = [] { return std::optional<uint32_t>(); };
    module.set_password();
    EXPECT_EQ(radio.password, "ABCDEF");
    EXPECT_EQ(radio.texts.size(), requests_before);
    EXPECT_EQ(view.messages, std::vector<std::string>{"Request failed."});
    EXPECT_TRUE(module.is_open());
}

// With refuse_answers at 10 the rename gets no answer. The window closes with the communication
// error and the module keeps its old name.
TEST_F(RadioModuleTest, FailedExchangeLaterClosesWithMessage)
{
    module.open_radio_window();
    ASSERT_TRUE(module.is_open());
    radio.refuse_answers = 10;
    module.change_name("NEW");
    EXPECT_FALSE(module.present());
    EXPECT_EQ(view.destroys, 1);
    EXPECT_EQ(view.messages, std::vector<std::string>{"radio module communication error."});
    EXPECT_EQ(radio.name, "RADIO");
}

// The seeded simulation holds three devices; row 2's type gives TypeIcon::Type4.
TEST_F(RadioModuleTest, TheSeededModuleOfTheSimulation)
{
    sim_seed_radio(radio);
    module.open_radio_window();
    ASSERT_TRUE(module.is_open());
    EXPECT_EQ(module.device_count, 3);
    EXPECT_EQ(module.rows[2].type_icon, TypeIcon::Type4);
    // Its first event: the remote's unlock button, with its firmware.
    for (int i = 0; i < 8 && module.rows[0].tooltip.empty(); ++i)
        loop.turn();
    EXPECT_EQ(module.rows[0].tooltip, "Firmware ver. 1.2.0");
    EXPECT_EQ(module.rows[0].level, 4);
}

// reset_module sends three restarts; drain_link delivers them before they are counted, and the
// busy cursor must be off afterwards.
TEST_F(RadioModuleTest, ResetSendsThreeRestarts)
{
    module.open_radio_window();
    const unsigned resets = radio.resets;
    module.reset_module();
    link.drain_link();
    EXPECT_EQ(radio.resets - resets, 3u);
    EXPECT_EQ(view.busy, 0);
}

// ---- The poll and the live display ----

class RadioPollTest : public RadioWorld {
protected:
    // Every poll test starts with four devices, REMOTE, TAG, SENSOR and DOOR, and the window open.
    void SetUp() override
    {
        RadioWorld::SetUp();
        radio.devices = {{1, 2, "REMOTE"}, {2, 1, "TAG"}, {5, 0, "SENSOR"}, {4, 0, "DOOR"}};
        module.open_radio_window();
        ASSERT_TRUE(module.is_open());
    }
    // Turns until the poll has asked for an event record (p = 2).
    void until_event_polled()
    {
        // Only requests after this point are searched, so an earlier "15" does not end the wait.
        const size_t before = radio.texts.size();
        // Sixteen turns hold two event requests (see AsksListAndEventsOnTheirTurns), so the loop
        // fails only if the poll has stopped.
        for (int i = 0; i < 16; ++i) {
            loop.turn();
            for (size_t k = before; k < radio.texts.size(); ++k)
                if (radio.texts[k] == "15")
                    return;
        }
        FAIL() << "no event record asked for";
    }
};

TEST_F(RadioPollTest, AsksListAndEventsOnTheirTurns)
{
    // From this active list, rows 1 and 3 end up heard and rows 0 and 2 do not.
    radio.active = {1, 0x20, 3};
    const size_t before = radio.texts.size();
    turns(16);
    std::vector<std::string> asked(radio.texts.begin() + static_cast<long>(before),
                                   radio.texts.end());
    // Over sixteen turns the event request "15" and the list request "02" alternate, two of each.
    EXPECT_EQ(asked, (std::vector<std::string>{"15", "02", "15", "02"}));
    EXPECT_FALSE(module.rows[0].heard);
    EXPECT_TRUE(module.rows[1].heard);
    EXPECT_FALSE(module.rows[2].heard);
    EXPECT_TRUE(module.rows[3].heard);
}

// Each case pushes one event record, waits until it is polled, then checks the target row's icons,
// level, signal and tooltip and the status line. Records are handled in order, so each case starts
// from the state the last one left.
TEST_F(RadioPollTest, EventRecordsSetTheRowsIconsLevelSignalAndTooltip)
{
    using I = IconImage;
    struct Case {
        const char* what;
        SimRadioEvent event;
        int row;
        std::vector<IconImage> icons;
        const char* status;
        int level;
        int signal;
        const char* tooltip;
    };
    const Case cases[] = {
        {"short form, unlock",
         {0x01, 0, 0, 0x8000 | 100, 0, 60},
         0,
         {I::Active, I::Idle},
         "Central lock opening.",
         1,
         1,
         ""},
        {"lock",
         {0x02, 0, 0, 0x0010, 1500, 45},
         0,
         {I::Idle, I::Active},
         "Central lock closing.",
         2,
         0,
         ""},
        {"bit 7", {0x81, 0, 0, 0x00FE, 0, 93}, 0, {I::Active, I::Idle}, "", LEVEL_SPECIAL, 4, ""},
        {"alternate",
         {0x01, 1, 0, 0x00FF, 0, 70},
         0,
         {I::Alternate, I::Idle},
         "",
         LEVEL_NONE,
         2,
         ""},
        {"long form with firmware",
         {0x01, 0, 1, 0x00FF, 0, 80, true, 2, 1, 7},
         1,
         {I::Active},
         "Central lock opening.",
         LEVEL_NONE,
         3,
         "Firmware ver. 2.1.7"},
        {"state device",
         {0x07, 0, 2, 0x8000 | 500, 0, 10},
         2,
         {I::State3, I::State2, I::Idle},
         "",
         5,
         0,
         ""},
    };
    for (const Case& c : cases) {
        radio.events.push_back(c.event);
        until_event_polled();
        const RadioRow& row = module.rows[static_cast<size_t>(c.row)];
        EXPECT_EQ(row.icons, c.icons) << c.what;
        EXPECT_EQ(module.status, c.status) << c.what;
        EXPECT_TRUE(row.heard) << c.what;
        EXPECT_EQ(row.level, c.level) << c.what;
        EXPECT_EQ(row.signal, c.signal) << c.what;
        // signal_text is the record's RSSI with a minus sign: 60 becomes -60.
        EXPECT_EQ(row.signal_text, "-" + std::to_string(c.event.rssi)) << c.what;
        EXPECT_EQ(row.tooltip, c.tooltip) << c.what;
        // Every row other than the target must show only resting images: idle, state 0 or empty.
        for (int r = 0; r < 4; ++r) {
            if (r == c.row)
                continue;
            for (IconImage image : module.rows[static_cast<size_t>(r)].icons)
                EXPECT_TRUE(image == I::Idle || image == I::State0 || image == I::Empty)
                    << c.what << " row " << r;
        }
    }
}

// Records that cannot be shown are skipped: an index past the four rows changes nothing. A record
// with buttons 0 sets every row to idle but updates no signal, so row 0 keeps the -60 of the first
// record.
TEST_F(RadioPollTest, IgnoredAndIdleRecords)
{
    radio.events.push_back({0x01, 0, 0, 0x00FF, 0, 60});
    until_event_polled();
    ASSERT_EQ(module.rows[0].icons[0], IconImage::Active);
    // An index beyond the count changes nothing.
    radio.events.push_back({0x02, 0, 7, 0x00FF, 0, 60});
    until_event_polled();
    EXPECT_EQ(module.rows[0].icons[0], IconImage::Active);
    EXPECT_FALSE(module.rows[3].has_signal);
    // Buttons 0: every row idle, no indicator changes.
    radio.events.push_back({0x00, 0, 3, 0x8000, 0, 99});
    until_event_polled();
    EXPECT_EQ(module.rows[0].icons[0], IconImage::Idle);
    EXPECT_FALSE(module.rows[3].has_signal);
    EXPECT_EQ(module.rows[0].signal_text, "-60");
}

// A record with command 0x3F and index 0xFF asks for configuration. Kind 0x0408 gets one slot
// written, 0B followed by 36 F's, 38 characters in all; kind 0x0409 gets none. A "1F" request goes
// out either way.
TEST_F(RadioPollTest, ConfigurationRequest)
{
    struct Case {
        unsigned kind;
        size_t slots;
    };
    for (const Case& c : {Case{0x0408, 1}, Case{0x0409, 0}}) {
        radio.config_slots.clear();
        radio.config_kind = c.kind;
        radio.config_slot = 0x0B;
        radio.events.push_back({0x3F, 0, 0xFF, 0, 0, 0});
        until_event_polled();
        // One more turn lets the loop send what the configuration request needs.
        turns(1);
        ASSERT_EQ(radio.config_slots.size(), c.slots) << c.kind;
        if (c.slots) {
            EXPECT_EQ(radio.config_slots[0], "0B" + std::string(36, 'F'));
            EXPECT_EQ(radio.config_slots[0].size(), 38u);
        }
        EXPECT_NE(std::find(radio.texts.begin(), radio.texts.end(), "1F"), radio.texts.end());
    }
}

// With room left, pairing ends by itself without a message once one device has been added, 4 to 5.
// With twelve, the maximum, it ends with the full message and the count stays at 12. Either way
// the last row is loaded and the window stays open.
TEST_F(RadioPollTest, PairingEndsSilentlyOrWhenFull)
{
    struct Case {
        size_t devices;
        const char* message;
        size_t after;
    };
    const Case cases[] = {
        {4, nullptr, 5},
        {12, "Maximum amount of devices are already paired.\nRemove something.", 12}};
    for (const Case& c : cases) {
        view.messages.clear();
        while (radio.devices.size() < c.devices)
            radio.devices.push_back({6, 0, "MORE"});
        module.toggle_pairing();
        ASSERT_TRUE(module.pairing);
        EXPECT_EQ(module.status, ui_text(TXT_PAIRING_INSTRUCTION));
        EXPECT_EQ(radio.pairing_state, PAIRING_RUNNING);
        // At most 64 turns for pairing to end on its own.
        for (int i = 0; i < 64 && module.pairing; ++i)
            loop.turn();
        EXPECT_FALSE(module.pairing);
        ASSERT_TRUE(module.is_open());
        if (c.message)
            EXPECT_EQ(view.messages, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(view.messages.empty());
        EXPECT_EQ(static_cast<size_t>(module.device_count), c.after);
        EXPECT_EQ(module.rows[c.after - 1].loaded, true);
    }
}

// A second toggle ends the pairing it started, in the module as well, and clears the instruction
// from the status line.
TEST_F(RadioPollTest, PairingToggleOff)
{
    module.toggle_pairing();
    module.toggle_pairing();
    EXPECT_FALSE(module.pairing);
    EXPECT_EQ(radio.pairing_state, PAIRING_ENDED);
    EXPECT_EQ(module.status, "");
}

// An empty answers queue means No, so the first removal is asked and nothing is sent.
TEST_F(RadioPollTest, RemovalAsksFirstAndStopsPairing)
{
    // No: nothing sent.
    module.remove_device(1);
    EXPECT_EQ(view.questions, std::vector<std::string>{"Are you sure to remove device?"});
    EXPECT_EQ(radio.devices.size(), 4u);
    // Yes to one.
    view.answers = {true};
    module.remove_device(1);
    EXPECT_EQ(radio.devices.size(), 3u);
    EXPECT_EQ(module.device_count, 3);
    // Removing row 1, TAG, moves SENSOR up into row 1 and leaves row 3 unloaded.
    EXPECT_EQ(module.rows[1].name, "SENSOR");
    EXPECT_FALSE(module.rows[3].loaded);
    // Removal during pairing stops pairing first.
    module.toggle_pairing();
    view.answers = {true};
    module.remove_all();
    // remove_all ended the pairing that was running before it removed the devices.
    EXPECT_EQ(radio.pairing_state, PAIRING_ENDED);
    EXPECT_TRUE(radio.devices.empty());
    EXPECT_EQ(module.device_count, 0);
    EXPECT_EQ(view.questions.back(), "Are you sure to remove all devices?");
    // Nothing to remove: no question.
    const size_t asked = view.questions.size();
    // With no devices left, remove_all neither asks nor sends, and the window stays open.
    module.remove_all();
    EXPECT_EQ(view.questions.size(), asked);
    EXPECT_TRUE(module.is_open());
    // No acknowledge: the window closes without a message.
    add_devices(2);
    // Reload the list, so the window has rows for the two devices just added.
    ASSERT_TRUE(module.download_device_list());
    // ignore_writes 1 leaves the removal without an acknowledge, so the window closes and shows no
    // message.
    radio.ignore_writes = 1;
    view.answers = {true};
    view.messages.clear();
    module.remove_device(0);
    EXPECT_FALSE(module.present());
    EXPECT_TRUE(view.messages.empty());
}

// Unplugging tears the session down once, destroys the view and sends the loop back to searching.
// After a replug, the loop identifies the unit again within fifty turns.
TEST_F(RadioPollTest, ProgrammerUnpluggedWhileOpen)
{
    const int destroys = view.destroys;
    bus.unplug();
    for (int i = 0; i < 20 && session.session_state != SessionSearching; ++i)
        loop.turn();
    EXPECT_EQ(session.session_state, SessionSearching);
    EXPECT_FALSE(module.present());
    EXPECT_EQ(view.destroys, destroys + 1);
    EXPECT_EQ(host.tear_downs, 1);
    // The loop searches again and finds the programmer once it is back.
    turns(5);
    bus.replug();
    for (int i = 0; i < 50 && session.session_state != SessionRunning; ++i)
        loop.turn();
    EXPECT_EQ(session.session_state, SessionRunning);
}

TEST_F(RadioPollTest, WindowClosedDuringAnExchange)
{
    // The user closes the window while a request lets events run: the
    // request ends at its next check, without a message, and the module is
    // resumed.
    const size_t asked = radio.texts.size();
    // The hook runs once inside the event pump during the next exchange and clears itself first,
    // so the close lands in the middle of a request and is not repeated.
    events.hook = [this] {
        events.hook = nullptr;
        module.close_radio_window();
    };
    turns(2);
    EXPECT_FALSE(module.present());
    EXPECT_EQ(view.destroys, 1);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(radio.suspended);
    EXPECT_EQ(radio.texts.size(), asked) << "the request never went out";
    // With the window closed, the poll's condition in the fixture is false, so sixteen more turns
    // send nothing.
    turns(16);
    EXPECT_EQ(radio.texts.size(), asked) << "no poll without the window";
}

}  // namespace
}  // namespace qv::test
