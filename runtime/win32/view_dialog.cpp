// SPDX-License-Identifier: MIT
// The Set view dialog from a DLGTEMPLATE made in memory, run with DialogBoxIndirectParamW;
// see view_dialog.h.
#include "view_dialog.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "backend.h"
#include "failure.h"
#include "plot/text.h"
#include "plot/view_ranges.h"
#include "utf.h"

namespace backend {
namespace {

// Control ids: the fields, their labels, and the message under them.
constexpr WORD kFirstField = 200;
constexpr WORD kFirstLabel = 210;
constexpr WORD kMessage = 220;

// The layout in dialog units, after the Windows desktop guidelines: 7 from the edges, 4
// between a label and its field, fields 14 high and 18 apart, buttons 50x14.
constexpr short kEdge = 7;
constexpr short kLabelWidth = 44;
constexpr short kFieldLeft = kEdge + kLabelWidth + 4;
constexpr short kFieldWidth = 130;
constexpr short kFieldHeight = 14;
constexpr short kRowPitch = 18;
constexpr short kDialogWidth = kFieldLeft + kFieldWidth + kEdge;
// Five lines of the dialog's font, for the longest message.
constexpr short kMessageTop = kEdge + 4 * kRowPitch + 2;
constexpr short kMessageHeight = 40;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr short kButtonTop = kMessageTop + kMessageHeight + kEdge;
constexpr short kDialogHeight = kButtonTop + kButtonHeight + kEdge;

// The predefined classes' atoms, as a template names them.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

// A DLGTEMPLATE and its DLGITEMTEMPLATEs, laid out as DialogBoxIndirect reads them: words,
// each item starting on a DWORD boundary.
class DialogTemplate {
public:
    DialogTemplate(std::wstring_view title, WORD items)
    {
        dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
        dword(0);
        words_.push_back(items);
        for (short v : {short{0}, short{0}, kDialogWidth, kDialogHeight}) words_.push_back(static_cast<WORD>(v));
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the dialog class
        text(title);
        // The dialog font that Windows maps to the system's own.
        words_.push_back(8);
        text(L"MS Shell Dlg");
    }

    void item(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id, std::wstring_view caption)
    {
        if (words_.size() % 2 != 0) words_.push_back(0);
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        for (short v : {x, y, cx, cy}) words_.push_back(static_cast<WORD>(v));
        words_.push_back(id);
        words_.push_back(0xFFFF);
        words_.push_back(atom);
        text(caption);
        words_.push_back(0);  // no creation data
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void dword(DWORD v)
    {
        words_.push_back(LOWORD(v));
        words_.push_back(HIWORD(v));
    }
    void text(std::wstring_view s)
    {
        for (wchar_t c : s) words_.push_back(static_cast<WORD>(c));
        words_.push_back(0);
    }

    std::vector<WORD> words_;  // the vector's storage is aligned for a DWORD
};

struct Asked {
    plot::Ranges shown;
    std::optional<plot::Ranges> chosen;
};

std::string field_text(HWND dialog, int id)
{
    HWND field = ::GetDlgItem(dialog, id);
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

void set_fields(HWND dialog, const plot::ViewTexts& texts)
{
    for (std::size_t i = 0; i < plot::kViewFields; ++i)
        ::SetDlgItemTextW(dialog, kFirstField + static_cast<int>(i), widen(texts[i]).c_str());
}

// OK: the core reads the fields; what it refuses is told and the dialog stays.
void accept(HWND dialog, Asked& asked)
{
    plot::ViewTexts typed;
    for (std::size_t i = 0; i < plot::kViewFields; ++i) typed[i] = field_text(dialog, kFirstField + static_cast<int>(i));
    const plot::ViewEntry entry = plot::read_view(typed);
    if (entry.ranges) {
        asked.chosen = entry.ranges;
        ::EndDialog(dialog, IDOK);
        return;
    }
    if (entry.texts) set_fields(dialog, *entry.texts);
    ::SetDlgItemTextW(dialog, kMessage, widen(entry.message).c_str());
    // The field at fault gets the keyboard with its text selected, as the dialog manager
    // does when tabbing into an edit control.
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, kFirstField + entry.field)), TRUE);
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* asked = reinterpret_cast<Asked*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        set_fields(dialog, plot::view_texts(reinterpret_cast<Asked*>(lparam)->shown));
        ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, kFirstField)), TRUE);
        return FALSE;  // the focus is set
    case WM_COMMAND:
        if (asked == nullptr) break;
        if (LOWORD(wparam) == IDOK) {
            accept(dialog, *asked);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

std::optional<plot::Ranges> ask_view(HWND owner, plot::Ranges shown)
{
    constexpr WORD kItems = 2 * plot::kViewFields + 3;
    DialogTemplate t(widen(plot::tr(plot::kSetViewTitle)), kItems);
    for (std::size_t i = 0; i < plot::kViewFields; ++i) {
        const auto row = static_cast<short>(kEdge + static_cast<short>(i) * kRowPitch);
        // Each label just before its field, so that screen readers name the field by it.
        t.item(kStaticClass, SS_LEFT | SS_NOPREFIX, kEdge, static_cast<short>(row + 3), kLabelWidth, 8,
               static_cast<WORD>(kFirstLabel + i), widen(plot::tr(plot::kViewFieldLabels[i])));
        t.item(kEditClass, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kFieldLeft, row, kFieldWidth, kFieldHeight,
               static_cast<WORD>(kFirstField + i), L"");
    }
    t.item(kStaticClass, SS_LEFT | SS_NOPREFIX, kEdge, kMessageTop, kDialogWidth - 2 * kEdge, kMessageHeight, kMessage, L"");
    t.item(kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, kDialogWidth - kEdge - 2 * kButtonWidth - 4, kButtonTop,
           kButtonWidth, kButtonHeight, IDOK, L"OK");
    // TRANSLATORS: the button that closes the Set view dialog on Windows without a new
    // view, worded as in Windows' own dialogs.
    const char* cancel = plot::tr_mark("Cancel");
    t.item(kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, kDialogWidth - kEdge - kButtonWidth, kButtonTop, kButtonWidth,
           kButtonHeight, IDCANCEL, widen(plot::tr(cancel)));
    Asked asked{shown, std::nullopt};
    ::SetLastError(0);
    const INT_PTR answer = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.get(), owner, dialog_proc,
                                                     reinterpret_cast<LPARAM>(&asked));
    if (answer == -1) report(failure("cannot open the Set view dialog"));
    if (answer != IDOK) return std::nullopt;
    return asked.chosen;
}

}  // namespace backend
