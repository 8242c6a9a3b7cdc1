// SPDX-License-Identifier: MIT
// The graph control: Win32 messages in plot::View's terms, the kept picture and its
// overlay, and the commands the view asks for (copy, save, the menu, the Set view dialog).
#include "graph_control.h"

#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <string>

#include "clipboard.h"
#include "context_menu.h"
#include "picture.h"
#include "plot/layer.h"
#include "plot/paint.h"
#include "plot/view.h"
#include "popup.h"
#include "plot/view_ranges.h"
#include "utf.h"
#include "view_dialog.h"

namespace backend {
namespace {

plot::Point logical(const Popup& popup, int x, int y)
{
    const double scale = popup.scale();
    return {x / scale, y / scale};
}

plot::Point point_of(const Popup& popup, LPARAM lparam)
{
    return logical(popup, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
}

plot::Modifiers modifiers_now()
{
    return {.shift = ::GetKeyState(VK_SHIFT) < 0,
            .ctrl = ::GetKeyState(VK_CONTROL) < 0,
            .alt = ::GetKeyState(VK_MENU) < 0};
}

std::optional<plot::Key> key_of(WPARAM key)
{
    using plot::Key;
    switch (key) {
    case VK_LEFT: return Key::left;
    case VK_RIGHT: return Key::right;
    case VK_UP: return Key::up;
    case VK_DOWN: return Key::down;
    case VK_PRIOR: return Key::page_up;
    case VK_NEXT: return Key::page_down;
    case VK_HOME: return Key::home;
    case VK_END: return Key::end;
    // The key with = and + on it: Ctrl+= is Ctrl+plus without Shift on most layouts.
    case VK_OEM_PLUS: case VK_ADD: return Key::plus;
    case VK_OEM_MINUS: case VK_SUBTRACT: return Key::minus;
    case '0': case VK_NUMPAD0: return Key::zero;
    case 'C': return Key::c;
    case 'S': return Key::s;
    case 'L': return Key::l;
    case 'M': return Key::m;
    case 'G': return Key::g;
    default: return std::nullopt;
    }
}

// `text` becomes the graph's value, and screen readers are told (nothing for no text).
void say(Popup& popup, const std::string& text)
{
    if (text.empty()) return;
    popup.accessible_value = widen(text);
    if (popup.accessible) popup.accessible->set_value(popup.accessible_value);
    announce_value(popup.graph);
}

void apply(Popup& popup, plot::Changes changes)
{
    if (changes.view) {
        popup.copy_notice.clear();
        popup.painter.drop_picture();
        popup.accessible_description = widen(popup.view.description());
        if (popup.accessible) popup.accessible->describe(popup.accessible_description);
    }
    if (changes.view || changes.overlay) ::InvalidateRect(popup.graph, nullptr, FALSE);
    if (changes.readout) {
        show_readout(popup);
        // A new sample read becomes the graph's value, which screen readers are told of.
        say(popup, popup.view.take_announcement());
    }
}

void run(Popup& popup, const plot::Outcome& outcome)
{
    apply(popup, outcome.changed);
    switch (outcome.command) {
    case plot::Command::none: break;
    case plot::Command::reset_view: break;  // the view's own, done already
    case plot::Command::copy_data:
    case plot::Command::copy_image:
        if (!popup.copy_notice.empty()) {
            popup.copy_notice.clear();
            popup.painter.drop_picture();
            ::InvalidateRect(popup.graph, nullptr, FALSE);
        }
        if (outcome.command == plot::Command::copy_data) {
            popup.copy.start(popup, *popup.series);
        } else {
            popup.copy.stop();
            if (copy_picture(popup)) say(popup, popup.view.done_announcement(outcome.command));
        }
        break;
    case plot::Command::save:
        if (const auto saved = save_picture_as(popup))
            say(popup, popup.view.done_announcement(outcome.command, narrow(*saved)));
        break;
    case plot::Command::open_menu: {
        if (const plot::MenuItem* chosen = open_menu(popup.graph, outcome.at, popup.scale(), popup.view))
            run(popup, popup.view.menu_chosen(*chosen));
        break;
    }
    case plot::Command::set_view:
        if (const auto ranges = ask_view(popup.window, popup.view.shown())) apply(popup, popup.view.set_view(*ranges));
        break;
    case plot::Command::copy_view: {
        // In place of a data copy under way, which would otherwise land on top of it.
        popup.copy.stop();
        const char* why = copy_text(popup.graph, plot::view_ranges_text(popup.view.shown()))
                              ? nullptr
                              : plot::tr_mark("the clipboard could not be opened");
        if (why != nullptr) report(std::string("cannot copy the view ranges: ") + why);
        const std::string notice = why != nullptr ? plot::view_copy_failure(why) : std::string();
        if (notice != popup.copy_notice) {
            popup.copy_notice = notice;
            popup.painter.drop_picture();
            ::InvalidateRect(popup.graph, nullptr, FALSE);
        }
        break;
    }
    }
}

// Copy data has been made, or could not be: it goes on the clipboard, or the plot says why
// there is none (and stderr, as a failed frame does).
void end_copy(Popup& popup)
{
    bool copied = false;
    const std::string why = popup.copy.finish(popup.graph, copied);
    if (copied && !popup.destroyed) say(popup, popup.view.done_announcement(plot::Command::copy_data));
    if (why.empty()) return;
    report("cannot copy the data: " + why);
    if (popup.destroyed) return;
    popup.copy_notice = plot::copy_failure(why);
    popup.painter.drop_picture();
    ::InvalidateRect(popup.graph, nullptr, FALSE);
}

// A frame job has ended: its layer is taken if it is still wanted, and the picture, which
// showed the frame alone or is stale, is made again (with a new job if need be).
void collect_frame(Popup& popup)
{
    if (const std::optional<plot::Changes> changes = popup.frames.collect()) {
        apply(popup, *changes);
        popup.painter.drop_picture();
        ::InvalidateRect(popup.graph, nullptr, FALSE);
    }
}

void paint_graph(Popup& popup)
{
    apply(popup, popup.view.flush_wheel());
    collect_frame(popup);  // in case its message was lost
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(popup.graph, &ps);
    RECT client;
    ::GetClientRect(popup.graph, &client);
    // Focus rectangles only once the keyboard has been used, as Windows' own controls do.
    const bool focus = ::GetFocus() == popup.graph &&
                       (::SendMessageW(popup.graph, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
    const double scale = popup.scale();
    if (popup.view.laid_out()) {
        // The kept picture is copied as it is when it still shows the view: a focus change
        // or a new ring repaints the overlay alone.
        plot::CurveArt art;
        if (!popup.painter.has_picture(client.right, client.bottom, scale, popup.colours)) {
            art = popup.frames.screen_art(scale);
            if (art.notice.empty()) art.notice = popup.copy_notice;
        }
        popup.painter.paint(dc, client.right, client.bottom, scale, popup.view, popup.colours, focus, art);
    }
    ::EndPaint(popup.graph, &ps);
}

void press(Popup& popup, plot::Button button, LPARAM lparam, WPARAM wparam)
{
    // The system's own drag thresholds, across and down, in device pixels on either side of
    // the press; the view's are logical, and it counts less than one as one.
    popup.view.set_drag_threshold(::GetSystemMetrics(SM_CXDRAG) / popup.scale(),
                                  ::GetSystemMetrics(SM_CYDRAG) / popup.scale());
    ::SetFocus(popup.graph);
    // Every move and the release come here, even outside the window, until the release.
    ::SetCapture(popup.graph);
    const plot::Modifiers mods{.shift = (wparam & MK_SHIFT) != 0, .ctrl = (wparam & MK_CONTROL) != 0};
    run(popup, popup.view.pointer_pressed(button, point_of(popup, lparam), mods));
}

void release(Popup& popup, plot::Button button, LPARAM lparam)
{
    const plot::Point at = point_of(popup, lparam);
    if (::GetCapture() == popup.graph) ::ReleaseCapture();
    run(popup, popup.view.pointer_released(button, at));
}

}  // namespace

bool graph_takes_escape(Popup& popup)
{
    const plot::Outcome outcome = popup.view.key(plot::Key::escape, {});
    if (!outcome.handled) return false;
    if (::GetCapture() == popup.graph) ::ReleaseCapture();
    run(popup, outcome);
    return true;
}

LRESULT CALLBACK graph_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Popup* popup = attach_popup(window, message, lparam);
    if (popup == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);

    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel from its back buffer
    case WM_PAINT:
        paint_graph(*popup);
        return 0;
    case WM_SIZE: {
        const double scale = popup->scale();
        apply(*popup, popup->view.resize({LOWORD(lparam) / scale, HIWORD(lparam) / scale}));
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!popup->tracking_leave) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
            popup->tracking_leave = ::TrackMouseEvent(&track);
        }
        apply(*popup, popup->view.pointer_moved(point_of(*popup, lparam)));
        return 0;
    case WM_MOUSELEAVE:
        popup->tracking_leave = false;
        apply(*popup, popup->view.pointer_left());
        return 0;
    case WM_LBUTTONDOWN:
        press(*popup, plot::Button::left, lparam, wparam);
        return 0;
    case WM_RBUTTONDOWN:
        press(*popup, plot::Button::right, lparam, wparam);
        return 0;
    case WM_LBUTTONUP:
        release(*popup, plot::Button::left, lparam);
        return 0;
    case WM_RBUTTONUP:
        // Not on to DefWindowProc: the view decides whether this release opens the menu.
        release(*popup, plot::Button::right, lparam);
        return 0;
    case WM_LBUTTONDBLCLK:
        // In place of the second press; its release follows as usual.
        ::SetCapture(window);
        apply(*popup, popup->view.double_clicked(plot::Button::left, point_of(*popup, lparam)));
        return 0;
    case WM_MOUSEWHEEL: {
        // In screen coordinates, and sent to the window with the keyboard.
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ::ScreenToClient(window, &at);
        const WORD keys = GET_KEYSTATE_WPARAM(wparam);
        const plot::Modifiers mods{.shift = (keys & MK_SHIFT) != 0, .ctrl = (keys & MK_CONTROL) != 0};
        // Notches queue up while a large graph is laid out: the view takes them all at once
        // when the graph is next painted, which Windows does only once no input is waiting.
        const double steps = static_cast<double>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA;
        apply(*popup, popup->view.queue_wheel(steps, logical(*popup, at.x, at.y), mods));
        ::InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEHWHEEL: {
        // Tilted or swept sideways: to the right pans right.
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ::ScreenToClient(window, &at);
        const double steps = static_cast<double>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA;
        apply(*popup, popup->view.queue_sideways(steps, logical(*popup, at.x, at.y)));
        ::InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_GETDLGCODE:
        // Arrow keys are ours; without this IsDialogMessage would move the focus with them.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        const auto key = key_of(wparam);
        if (!key) break;
        const plot::Outcome outcome = popup->view.key(*key, modifiers_now());
        run(*popup, outcome);
        if (outcome.handled) return 0;
        break;
    }
    case WM_SYSKEYDOWN: {
        // Keys with Alt held: Alt+Left and Alt+Right walk the views. DefWindowProc sees them
        // all the same, which tells it a key came between Alt's press and its release: the
        // release then opens no window menu.
        const auto key = key_of(wparam);
        if (key) run(*popup, popup->view.key(*key, modifiers_now()));
        break;
    }
    case WM_CONTEXTMENU:
        // The Menu key and Shift+F10 (DefWindowProc turns both into this), with no position.
        if (lparam == -1) {
            run(*popup, popup->view.key(plot::Key::menu, {}));
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_UPDATEUISTATE:
        ::InvalidateRect(window, nullptr, FALSE);
        break;
    case WM_GETOBJECT:
        // The client area is ours to describe; the window's frame and the rest, the system's.
        if (!popup->accessible)
            popup->accessible.emplace(window, popup->accessible_name, popup->accessible_description,
                                      popup->accessible_value);
        if (const LRESULT object = popup->accessible->answer(wparam, lparam)) return object;
        break;
    case kLayerDone:
        collect_frame(*popup);
        return 0;
    case kCopyDone:
        // A stopped copy's message may come after the next copy has started.
        if (popup->copy.pending() && popup->copy.ended()) end_copy(*popup);
        return 0;
    case WM_DESTROY:
        if (popup->accessible) popup->accessible->clear();
        // A copy under way is waited for, the window already hidden, and still put on the
        // clipboard, which keeps it after the program has ended.
        if (popup->copy.pending()) end_copy(*popup);
        // The worker posts to this window: it is done before the window is gone.
        popup->frames.stop();
        break;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace backend
