// The program started as a person starts it on a desktop with a window
// manager, which the other window tests do not have: the first show of the
// main window waits for the manager to tell the size of its frame, and GTK
// must not lay the window out before it knows its real size. The layout
// went wrong on about one start in three, so the program is started several
// times, each under a window manager of its own started for it on the
// display the test is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/ui/GivenDisplay.h"

namespace {

bool Have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal
// added in front of a temporary string.
std::string Quoted(const std::filesystem::path& path) {
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

// Why these tests cannot run on the display they are given, or "": they
// need one with a screen of 1280 x 800 or more and no window manager yet.
std::string DisplayUnfit() {
    ridgeforge::testing::GivenScreen screen;
    std::string why;
    if (!ridgeforge::testing::FindGivenScreen(1280, 800, screen, why)) return why;
    if (ridgeforge::testing::WindowManagerRuns())
        return "a window manager already runs on the display given; these tests start openbox of their own there";
    return std::string();
}

// The opening of a script run in `folder`: openbox on the display given, and
// a home for the program there. The script leaves $manager to be ended by
// EndWindowManager.
std::string DesktopWithWindowManager(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "home");
    std::ostringstream script;
    script << "cd " << Quoted(folder) << " || exit 90\n"
           << "export HOME=\"$PWD/home\" XDG_CONFIG_HOME=\"$PWD/home/.config\"\n"
           // The window that announces a manager, when it is there: an
           // earlier manager's announcement outlives it on the root window.
           << "announced() { id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p'); "
              "[ -n \"$id\" ] && xprop -id \"$id\" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; }\n"
           << "openbox >/dev/null 2>&1 &\n"
           << "manager=$!\n"
           // Until the manager has taken the screen the program would start bare.
           << "for i in $(seq 200); do announced && break; sleep 0.05; done\n"
           << "announced || { kill $manager; exit 91; }\n";
    return script.str();
}

// Ends the script's openbox and waits for it, so that the next test finds
// the display without a window manager, as the other window tests expect.
const char* const kEndWindowManager = "kill $manager 2>/dev/null; wait $manager 2>/dev/null\n";

// Runs the script; "exit N" when it failed, else "".
std::string RunScript(const std::filesystem::path& folder, const std::string& script) {
    std::ofstream(folder / "run.sh") << script;
    const int status = std::system(("bash " + Quoted(folder / "run.sh")).c_str());
    return status != 0 ? "exit " + std::to_string(WEXITSTATUS(status)) : std::string();
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the program under openbox on the display given, waits until
// its main window is shown and a moment more, then ends everything. The
// program's standard error, or "exit N" when the script failed.
std::string StartUnderWindowManager(const std::filesystem::path& folder) {
    std::ostringstream script;
    script << DesktopWithWindowManager(folder) << Quoted(RIDGEFORGE_PROGRAM) << " 2>stderr.txt >/dev/null &\n"
           << "program=$!\n"
           // One search per try: xdotool ends on the X error of a window
           // that goes while it reads it, as windows do while a program starts.
           << "shown=1\n"
           << "for i in $(seq 600); do xdotool search --onlyvisible --name ' - Ruvolta$' >/dev/null 2>&1 "
              "&& { shown=0; break; }; sleep 0.1; done\n"
           << "sleep 1.5\n"
           << "kill $program; wait $program 2>/dev/null\n"
           << kEndWindowManager << "[ $shown -eq 0 ] || exit 92\n";
    const std::string failed = RunScript(folder, script.str());
    return failed.empty() ? FileText(folder / "stderr.txt") : failed;
}

// Places a window and reads it back as the window manager has it. Every
// step that waits has a time limit; the script ends with 93 when a wait
// ran out.
const char* const kWindowSteps = R"steps(
geometry() { xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
  /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }
maximised() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
# A double click in the middle of the title bar, as a person maximises a
# window or gives it back its size.
# On a loaded machine the window manager may not yet have said how high its
# title bar is when the window shows: the height is waited for.
toggle() {
  top=
  for i in $(seq 100); do
    top=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | cut -d, -f3)
    [ -n "$top" ] && break
    sleep 0.1
  done
  [ -n "$top" ] || exit 93
  set -- $(geometry)
  xdotool mousemove $(($1 + $3 / 2)) $(($2 - top / 2)) click --repeat 2 --delay 80 1
}
until_maximised() { for i in $(seq 100); do maximised && return 0; sleep 0.1; done; return 1; }
until_normal() { for i in $(seq 100); do maximised || return 0; sleep 0.1; done; return 1; }
until_sized() { for i in $(seq 100); do geometry | grep -q " $1 $2\$" && return 0; sleep 0.1; done; return 1; }
# Until the window's client stands at or past the place given, as a window
# manager under load places it in its own time.
until_at() { for i in $(seq 100); do set -- $(geometry) && [ $1 -ge "$x0" ] && [ $2 -ge "$y0" ] && return 0; sleep 0.1; done; return 1; }
# Until the window has the place and size in the file given; a window that
# never gets there keeps the place it has, which the test then shows.
until_placed() { for i in $(seq 100); do [ "$(geometry)" = "$(cat "$1")" ] && return 0; sleep 0.1; done; return 1; }
# One search per try: xdotool ends on the X error of a window that goes
# while it reads it, as windows do while a program starts.
find_window() {
  window=
  for i in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Untitled - Ruvolta$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || exit 92
}
# The window first found may be one the starting program replaces; it is
# looked for again once the program has had time to settle.
start() {
  "$PROGRAM" 2>"stderr$1.txt" >/dev/null &
  program=$!
  find_window
  sleep 1.5
  find_window
}
# File > Exit from the keyboard; the program's exit status in exit$1.txt.
quit() {
  xdotool windowfocus --sync "$window"; sleep 0.3
  xdotool key alt+f; sleep 0.5; xdotool key x
  for i in $(seq 300); do kill -0 $program 2>/dev/null || break; sleep 0.1; done
  kill $program 2>/dev/null
  wait $program; echo $? >"exit$1.txt"
}
)steps";

TEST(ProgramUnderWindowManager, StartsWithoutAToolkitWarning) {
    if (!Have("openbox") || !Have("xdotool") || !Have("xprop"))
        GTEST_SKIP() << "openbox, xdotool or xprop is not installed";
    if (const std::string why = DisplayUnfit(); !why.empty()) GTEST_SKIP() << why;
    ridgeforge::test::TempDir scratch("window_manager");
    for (int start = 0; start < 6; ++start) {
        const std::string errors = StartUnderWindowManager(scratch.Path() / std::to_string(start));
        EXPECT_EQ(errors.rfind("exit ", 0), std::string::npos)
            << "start " << start << ": the window did not show (" << errors << ")";
        EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << "start " << start << ":\n" << errors;
        EXPECT_EQ(errors.find("-WARNING"), std::string::npos) << "start " << start << ":\n" << errors;
    }
}

// The script of the tests below: a place of the person's own, then
// maximised, the program ended and started again, then un-maximised;
// `busy` stops the program while the window manager resizes, moves and
// maximises its window, as a program busy drawing hears of all three at
// once.
std::string PlaceMaximiseAndRestart(const std::filesystem::path& folder, bool busy) {
    std::ostringstream script;
    script << DesktopWithWindowManager(folder) << "PROGRAM=" << Quoted(RIDGEFORGE_PROGRAM) << "\n"
           << kWindowSteps << "trap 'kill -CONT $program 2>/dev/null; kill $program 2>/dev/null; "
           << kEndWindowManager << "' EXIT\n"
           << "start 1\n"
           << (busy ? "kill -STOP $program\n" : "")
           << "xdotool windowsize \"$window\" 900 600; until_sized 900 600 || exit 93\n"
           << "xdotool windowmove \"$window\" 150 100; x0=150 y0=100 until_at || exit 93\n"
           << "geometry >normal.txt\n"
           << "toggle; until_maximised || exit 93\n"
           << "geometry >maximised.txt\n"
           << (busy ? "kill -CONT $program\n" : "")
           << "quit 1\n"
           << "start 2\n"
           << "until_maximised || exit 93\n"
           << "toggle; until_normal || exit 93\n"
           << "until_placed normal.txt\n"
           << "geometry >restored.txt\n"
           << "quit 2\n";
    return script.str();
}

// Places the window, maximises it, restarts the program and un-maximises
// the window: it must come back at the place and size it had.
void ExpectTheEarlierPlaceBack(bool busy) {
    ridgeforge::test::TempDir scratch(busy ? "window_manager_place_busy" : "window_manager_place");
    const std::filesystem::path folder = scratch.Path();
    ASSERT_EQ(RunScript(folder, PlaceMaximiseAndRestart(folder, busy)), "");

    auto rect = [&](const char* name) {
        std::istringstream text(FileText(folder / name));
        int x = 0, y = 0, width = 0, height = 0;
        text >> x >> y >> width >> height;
        return std::vector<int>{x, y, width, height};
    };
    const std::vector<int> normal = rect("normal.txt");
    const std::vector<int> maximised = rect("maximised.txt");
    const std::vector<int> restored = rect("restored.txt");
    EXPECT_EQ(normal[2], 900);
    EXPECT_EQ(normal[3], 600);
    // Maximised really is larger, so that the comparison below can fail.
    EXPECT_GT(maximised[2], 1200);
    EXPECT_GT(maximised[3], 700);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(restored[i], normal[i], 2) << "x, y, width, height: " << i;
    for (const char* run : {"1", "2"}) {
        EXPECT_EQ(FileText(folder / ("exit" + std::string(run) + ".txt")), "0\n") << "run " << run;
        const std::string errors = FileText(folder / ("stderr" + std::string(run) + ".txt"));
        EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << "run " << run << ":\n" << errors;
        EXPECT_EQ(errors.find("-WARNING"), std::string::npos) << "run " << run << ":\n" << errors;
    }
}

// Maximised when it closed, the window starts maximised; un-maximised, it
// takes back the place and size it had before it was maximised, not the
// whole screen it had when it closed. Also where the program was too busy
// to lay the window out between the person's resize and the maximise: the
// window manager gives the window that size back, and so must the program.
TEST(ProgramUnderWindowManager, UnMaximisedAfterARestartTheWindowHasItsEarlierPlace) {
    if (!Have("openbox") || !Have("xdotool") || !Have("xprop") || !Have("xwininfo"))
        GTEST_SKIP() << "openbox, xdotool, xprop or xwininfo is not installed";
    if (const std::string why = DisplayUnfit(); !why.empty()) GTEST_SKIP() << why;
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy while placed and maximised" : "idle");
        ExpectTheEarlierPlaceBack(busy);
    }
}

}  // namespace
