// Which X display a window test program draws on, and its turn on it.
// Window tests read the screen back, so no two may draw on one display at
// once. scripts/test.sh starts several displays and lets ctest hand each
// test one of them (a resource group "displays:1", whose id is the display
// number); a run without that hand-over (a developer's ctest, or a test
// program started by hand) waits for a lock of the one display in DISPLAY
// instead, held until the program ends.
#pragma once

#include <string>

namespace ridgeforge::testing {

// Sets DISPLAY to the display ctest handed this test, if any, or else takes
// the lock of the display in DISPLAY (blocking until the test before lets go
// of it). Returns a reason when neither could be done; empty otherwise.
std::string TakeDisplayTurn();

}  // namespace ridgeforge::testing
