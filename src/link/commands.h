// Every command byte exchanged with the alarm unit and the programmer.
#pragma once
#include <cstdint>

namespace qv::cmd {

// Sent by the program ("reply" is a frame with command 1 unless said otherwise).
constexpr uint8_t IDENTIFY = 0x01;          // -> identity reply (8)
constexpr uint8_t IDENTIFY_ALT = 0x04;      // -> identity reply (8)
constexpr uint8_t MEMORY_READ = 0x05;       // address - 0x200, length -> read reply (6)
constexpr uint8_t MEMORY_WRITE = 0x06;      // address - 0x200, length, data
constexpr uint8_t VARIANT = 0x07;           // -> reply byte 0: 1 = 'A', 2 = 'B'
constexpr uint8_t SIGNAL_STATE = 0x08;      // 0x00 -> signal state (9)
constexpr uint8_t CONFIG_APPLY = 0x09;      // the unit takes the new configuration
constexpr uint8_t ENTER_BOOTLOADER = 0x10;  // the unit restarts into its bootloader
constexpr uint8_t MEMORY_READ_EXT = 0x13;   // address high, low, length -> read reply (6)
constexpr uint8_t MEMORY_WRITE_EXT = 0x14;  // address high, low, length, data
constexpr uint8_t REMOTE_56 = 0x56;         // remote access requests, as the relay asks
constexpr uint8_t REMOTE_57 = 0x57;
constexpr uint8_t REMOTE_66 = 0x66;
constexpr uint8_t ONEWIRE_LIST = 0x80;         // -> one-wire device list
constexpr uint8_t RADIO_RECEIVER = 0x82;       // mode, 0x00, one-wire ID (8 bytes)
constexpr uint8_t RADIO_CONTROL = 0x85;        // 0x00 suspend, 0x01 resume, 0x02 flash mode
constexpr uint8_t RADIO_SEND = 0x86;           // tag, channel, count, 0xFF, data
constexpr uint8_t RADIO_RECEIVE = 0x87;        // tag, channel, maximum length
constexpr uint8_t RADIO_AFTER_CONTROL = 0x8C;  // 2 bytes, after each 0x85
constexpr uint8_t VEV_IVADOR_COMMAND = 0x8D;   // remote-start command code
constexpr uint8_t VEV_IVADOR_STATUS = 0x8E;    // -> status frame (0x8E)
constexpr uint8_t MODULE_TEST_FIRST = 0xA5;    // 0xA5..0xA9 and 0xAC: module tests
constexpr uint8_t MODULE_TEST_LAST = 0xA9;
constexpr uint8_t MODULE_TEST_AC = 0xAC;
constexpr uint8_t COMPATIBILITY = 0xF4;     // -> hardware family, version
constexpr uint8_t SERIAL_NUMBER = 0xF6;     // -> serial number, 32-bit LE
constexpr uint8_t DEVICE_RESET = 0xFA;      // the unit resets
constexpr uint8_t MODULE_LIST_TAKE = 0xFC;  // 0x01: the unit takes the module list

// Sent by the unit.
constexpr uint8_t REPLY = 0x01;          // the generic reply
constexpr uint8_t MEMORY_DATA = 0x06;    // memory read reply
constexpr uint8_t IDENTIFY_HINT = 0x07;  // payload 02 01 ... selects command 4
constexpr uint8_t IDENTITY = 0x08;       // device type (LE16), firmware major, minor
constexpr uint8_t SIGNALS = 0x09;        // signal state, 12 bytes
constexpr uint8_t DIAGNOSTIC = 0x0F;     // sent by the unit on its own
constexpr uint8_t UNIT_TEXT = 0xFF;      // text for the console, never handed on

}  // namespace qv::cmd
