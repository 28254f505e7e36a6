// A press in an owner-drawn list's popup: the toolkit calls the popup a
// top-level window, and the filter must not take it for a frame or dialog.
#include "ui/framework/ClickFocus.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/odcombo.h>

#include "tests/support/ui/WxTest.h"

namespace ridgeforge::ui {
namespace {

TEST(ClickFocus, APressInAListsPopupIsNoPressInAFrame) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Frame");
    auto* list = new wxOwnerDrawnComboBox(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                          wxCB_READONLY);
    list->Append("one");
    list->Append("two");
    frame->Show();
    ridgeforge::testing::PumpEvents(50);
    list->Popup();
    ridgeforge::testing::PumpEvents(50);
    wxWindow* popup = list->GetPopupWindow();
    ASSERT_NE(popup, nullptr);
    ClickFocus filter;
    for (wxWindow* pressed : {popup, static_cast<wxWindow*>(list), static_cast<wxWindow*>(frame)}) {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(pressed);
        EXPECT_EQ(filter.FilterEvent(press), wxEventFilter::Event_Skip);
    }
    list->Dismiss();
    frame->Destroy();
    ridgeforge::testing::PumpEvents(50);
}

}  // namespace
}  // namespace ridgeforge::ui
