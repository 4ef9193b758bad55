// What every test binary sets up before its tests run: a fresh HOME for
// each test, a watchdog that ends a test that hangs, and the listing of the
// place of each test (which the build turns into ctest entries).
#pragma once

namespace qv::test {

// A test still running after this many seconds ends the test program with a
// failure naming it (ctest's own time-out is the same).
constexpr unsigned TEST_WATCHDOG_SECONDS = 60;

// The flag that makes a test binary print "<suite>.<test> <folder> <file>"
// per test (the folder under tests/, the file name without "_test.cpp") and
// exit without running anything.
constexpr char LIST_TESTS_FLAG[] = "--qv_list_tests";

// True when argv holds LIST_TESTS_FLAG.
bool list_tests_requested(int argc, char** argv);
// Print every test with its folder and file; 0 on success.
int list_tests();

// Install the per-test HOME and the watchdog; call after
// testing::InitGoogleTest.
void install_test_environment();

}  // namespace qv::test
