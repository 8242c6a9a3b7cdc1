// SPDX-License-Identifier: MIT
// The graph away from the screen: its bitmap, its curve as a PNG, and saved files; see
// picture.h.
#include "picture.h"

#include <windows.h>
#include <gdiplus.h>
#include <commctrl.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plot/coverage.h"
#include "plot/file_type.h"
#include "plot/layer.h"
#include "plot/svg.h"
#include "plot/text.h"
#include "popup.h"
#include "utf.h"

namespace backend {
namespace gp = Gdiplus;
namespace {

// `text` with a line break in every run of more than `width` characters without a space,
// after its last backslash where it has one: MessageBox breaks lines at spaces only, and a
// long path would make it wider than the screen.
std::wstring breakable(const std::wstring& text, std::size_t width = 60)
{
    std::wstring out;
    std::size_t run = 0;  // where the current run without a space starts in `out`
    for (const wchar_t ch : text) {
        out += ch;
        if (ch == L' ' || ch == L'\n') {
            run = out.size();
            continue;
        }
        if (out.size() - run < width) continue;
        const std::size_t slash = out.find_last_of(L'\\');
        const std::size_t at = slash != std::wstring::npos && slash >= run && slash + 1 < out.size() ? slash + 1 : out.size();
        out.insert(at, 1, L'\n');
        run = at + 1;
    }
    return out;
}

void tell(const Popup& popup, const std::wstring& text, UINT icon)
{
    ::MessageBoxW(popup.window, breakable(text).c_str(), popup.accessible_name.c_str(), MB_OK | icon);
}

// Asks `question`, whether to replace a file, with Replace and Cancel in our words:
// MessageBox's Yes and No are the system's, in its language beside our English where we
// have no catalogue for it. A task dialog takes buttons of our own; it is comctl32 6's,
// looked up at run time, since a host program that links us without asking for that
// version has comctl32 5, which has none: there the system's buttons it is.
bool replace_wanted(const Popup& popup, const std::wstring& question)
{
    using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    const HMODULE comctl32 = ::GetModuleHandleW(L"comctl32.dll");
    const auto task_dialog = comctl32 != nullptr ? reinterpret_cast<TaskDialogIndirectFunction>(
                                                       reinterpret_cast<void*>(::GetProcAddress(comctl32, "TaskDialogIndirect")))
                                                 : nullptr;
    if (task_dialog != nullptr) {
        const std::wstring replace = widen(plot::button_label(plot::DialogButton::replace, '&'));
        const std::wstring cancel = widen(plot::button_label(plot::DialogButton::cancel, '&'));
        const TASKDIALOG_BUTTON buttons[] = {{IDYES, replace.c_str()}, {IDCANCEL, cancel.c_str()}};
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = popup.window;
        // Escape and the close box answer IDCANCEL, as Cancel does.
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.pszWindowTitle = popup.accessible_name.c_str();
        config.pszMainIcon = TD_WARNING_ICON;
        config.pszContent = question.c_str();
        config.cButtons = static_cast<UINT>(std::size(buttons));
        config.pButtons = buttons;
        config.nDefaultButton = IDCANCEL;
        int chosen = 0;
        if (SUCCEEDED(task_dialog(&config, &chosen, nullptr, nullptr))) return chosen == IDYES;
    }
    return ::MessageBoxW(popup.window, question.c_str(), popup.accessible_name.c_str(),
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

bool png_encoder(CLSID& clsid)
{
    UINT count = 0, size = 0;
    if (gp::GetImageEncodersSize(&count, &size) != gp::Ok || size == 0) return false;
    std::vector<unsigned char> buffer(size);
    auto* codecs = reinterpret_cast<gp::ImageCodecInfo*>(buffer.data());
    if (gp::GetImageEncoders(count, size, codecs) != gp::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(codecs[i].MimeType) == L"image/png") {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

// `bitmap` as the bytes of a PNG file.
std::optional<std::string> png_bytes(gp::Bitmap& bitmap)
{
    CLSID png{};
    IStream* stream = nullptr;
    if (!png_encoder(png) || FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return std::nullopt;
    std::optional<std::string> bytes;
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    if (bitmap.Save(stream, &png, nullptr) == gp::Ok && SUCCEEDED(::GetHGlobalFromStream(stream, &memory)) &&
        SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
        if (const void* data = ::GlobalLock(memory)) {
            bytes.emplace(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
            ::GlobalUnlock(memory);
        }
    }
    stream->Release();
    return bytes;
}

// The mask in `colour` as the bytes of a PNG file, transparent where it covers nothing.
std::optional<std::string> curve_png(const plot::Coverage& mask, plot::Rgb colour)
{
    if (mask.width() <= 0 || mask.height() <= 0) return std::nullopt;
    std::vector<std::uint32_t> pixels = premultiplied(mask, colour);
    gp::Bitmap bitmap(mask.width(), mask.height(), mask.width() * 4, PixelFormat32bppPARGB,
                      reinterpret_cast<BYTE*>(pixels.data()));
    if (bitmap.GetLastStatus() != gp::Ok) return std::nullopt;
    return png_bytes(bitmap);
}

// What a copy or a file shows: the view under the title, in the light palette.
plot::Document document_of(const Popup& popup)
{
    return plot::document_of(popup.view.scene(), popup.title, popup.painter.measure_title());
}

// The picture as the bytes of its file: an SVG document or a PNG image.
std::optional<std::string> picture_bytes(const Popup& popup, plot::FileType type)
{
    if (type == plot::FileType::svg) {
        const plot::Document document = document_of(popup);
        const plot::PictureCurve curve(popup.frames, document, popup.scale(), plot::PictureCurve::Kind::document);
        return plot::svg_document(document.scene, document.colours, curve.art(), popup.painter.measure(), curve_png);
    }
    const auto bitmap = picture_of(popup);
    return bitmap != nullptr ? png_bytes(*bitmap) : std::nullopt;
}

// What the system says of `error`, as a sentence of its own; empty when it says nothing.
std::wstring system_message(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? message : L" " + message;
}

// `path` as the file functions take it whatever its length: past MAX_PATH only with the
// \\?\ prefix, which the dialog's full, backslashed paths can take as they are.
std::wstring long_path(const std::wstring& path)
{
    if (path.size() < MAX_PATH || path.starts_with(L"\\\\?\\")) return path;
    if (path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::wstring folder_of(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// A new, empty file in `folder` under a name of our own ("plv" and eight hex digits, as
// short as GetTempFileNameW's, which would not take a folder near MAX_PATH), open for
// writing and marked to be deleted when it is closed: should the program end during the
// write, the system removes it.
HANDLE create_temporary(const std::wstring& folder, std::wstring& name)
{
    static unsigned counter = 0;
    const unsigned seed = ::GetCurrentProcessId() * 2654435761u ^ static_cast<unsigned>(::GetTickCount64());
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t digits[9];
        ::wsprintfW(digits, L"%08X", seed + 0x9E3779B9u * ++counter);
        name = long_path(folder + L"\\plv" + digits + L".tmp");
        HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            FILE_DISPOSITION_INFO gone{TRUE};
            ::SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
            return file;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

// All of `bytes` to `file`, in pieces that a DWORD counts, flushed to the disk, and the
// file kept when it is closed.
bool write_all(HANDLE file, const std::string& bytes)
{
    constexpr std::size_t kPiece = 1 << 30;
    for (std::size_t at = 0; at < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min(kPiece, bytes.size() - at));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + at, piece, &written, nullptr) || written == 0) return false;
        at += written;
    }
    FILE_DISPOSITION_INFO kept{FALSE};
    return ::FlushFileBuffers(file) && ::SetFileInformationByHandle(file, FileDispositionInfo, &kept, sizeof kept);
}

// The attributes a user sets that the picture takes over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// How many names (hard links) the file at `target` has; 1 where it cannot be told.
DWORD names_of(const std::wstring& target)
{
    HANDLE file = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD names = ::GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 1;
    ::CloseHandle(file);
    return names;
}

// `bytes` from the file's start, the file cut to their length and flushed to the disk.
bool put(HANDLE file, const std::string& bytes)
{
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
    for (std::size_t at = 0; at < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(1 << 30, bytes.size() - at));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + at, piece, &written, nullptr) || written == 0) return false;
        at += written;
    }
    return ::SetEndOfFile(file) && ::FlushFileBuffers(file);
}

// Writes `bytes` over the file `target` where it is, for a file with other names, which
// ReplaceFileW's new file would leave with the old picture: room for them is reserved
// first (a full disk leaves the file as it was), and the old bytes, kept in memory, are
// written back if the write fails. An empty answer, or why not.
std::wstring write_in_place(const std::wstring& target, const std::string& bytes)
{
    HANDLE file = ::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return widen(plot::tr("The file could not be written.")) + system_message(::GetLastError());
    std::string old;
    LARGE_INTEGER size{};
    bool ok = ::GetFileSizeEx(file, &size) != 0;
    if (ok) {
        old.resize(static_cast<std::size_t>(size.QuadPart));
        for (std::size_t at = 0; ok && at < old.size();) {
            DWORD got = 0;
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(1 << 30, old.size() - at));
            ok = ::ReadFile(file, old.data() + at, piece, &got, nullptr) && got != 0;
            at += got;
        }
    }
    DWORD error = ok ? 0 : ::GetLastError();
    if (ok) {
        // Never below the old size: an allocation smaller than the file cuts it.
        FILE_ALLOCATION_INFO room{};
        room.AllocationSize.QuadPart = static_cast<LONGLONG>(std::max(old.size(), bytes.size()));
        if (!::SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof room)) {
            error = ::GetLastError();
            // Where the file system cannot reserve, the write goes on unreserved.
            ok = error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL;
        }
    }
    if (ok && !put(file, bytes)) {
        error = ::GetLastError();
        ok = false;
        put(file, old);
    }
    ::CloseHandle(file);
    if (!ok) return widen(plot::tr("The file could not be written.")) + system_message(error);
    return {};
}

// Writes the picture to `path`: made whole in memory, written to a temporary file beside
// it, and only then put in its place, by ReplaceFileW over a file that is there (which
// keeps that file's attributes, ACL and streams) or by a rename; a file with other names
// (hard links) is written in place (write_in_place). An empty answer, or why not.
std::wstring write_picture(const Popup& popup, const std::wstring& path, plot::FileType type)
{
    const std::optional<std::string> bytes = picture_bytes(popup, type);
    if (!bytes) return widen(plot::tr("The picture could not be made."));
    const std::wstring target = long_path(path);
    const DWORD old = ::GetFileAttributesW(target.c_str());
    const bool replacing = old != INVALID_FILE_ATTRIBUTES;
    // As Windows' own programs do: a read-only file is the user's word that it stays as it is.
    if (replacing && (old & FILE_ATTRIBUTE_READONLY) != 0) return widen(plot::tr("The file is read-only."));
    // A rename puts a new file under this one name only: a file with others is written in place.
    if (replacing && names_of(target) > 1) return write_in_place(target, *bytes);
    std::wstring temporary;
    HANDLE file = create_temporary(folder_of(path), temporary);
    if (file == INVALID_HANDLE_VALUE)
        return widen(plot::tr("The folder cannot be written to.")) + system_message(::GetLastError());
    bool ok = write_all(file, *bytes);
    DWORD error = ok ? 0 : ::GetLastError();
    ok = ::CloseHandle(file) && ok;
    if (!ok) {
        ::DeleteFileW(temporary.c_str());
        return widen(plot::tr("The file could not be written.")) + system_message(error);
    }
    const bool placed = replacing ? ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr)
                                  : ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!placed) {
        error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        return widen(plot::tr("The file could not be put in place.")) + system_message(error);
    }
    if (replacing) {
        // Windows' ReplaceFileW has kept them already; wine's puts the new file in as it is.
        const DWORD now = ::GetFileAttributesW(target.c_str());
        if (now != INVALID_FILE_ATTRIBUTES && (now & kKeptAttributes) != (old & kKeptAttributes))
            ::SetFileAttributesW(target.c_str(), (now & ~kKeptAttributes) | (old & kKeptAttributes));
    }
    return {};
}

// The save dialog's type list, in its order; the dialog counts from 1.
constexpr plot::FileType kListed[] = {plot::FileType::png, plot::FileType::svg};

// The type at the dialog's list's `index`, counted from 1; unknown outside it.
plot::FileType listed_type(UINT index)
{
    return index >= 1 && index <= std::size(kListed) ? kListed[index - 1] : plot::FileType::unknown;
}

// The dialog's name field: a type picked in the list gives it that type's extension
// (plot::name_for_type), as in GNOME's programs; and the name is kept as the user accepts
// it: once the dialog is closed, wine's GetFileName gives the name it was opened with.
class TypedName : public IFileDialogEvents {
public:
    std::wstring typed;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IFileDialogEvents) {
            *object = static_cast<IFileDialogEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // On the stack of the one call that shows the dialog, and unadvised before it returns.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override
    {
        wchar_t* field = nullptr;
        if (SUCCEEDED(dialog->GetFileName(&field))) {
            typed = field;
            ::CoTaskMemFree(field);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog* dialog) override
    {
        UINT index = 0;
        wchar_t* field = nullptr;
        if (FAILED(dialog->GetFileTypeIndex(&index)) || FAILED(dialog->GetFileName(&field))) return S_OK;
        const std::wstring shown = field;
        ::CoTaskMemFree(field);
        const std::wstring renamed = widen(plot::name_for_type(narrow(shown), listed_type(index)));
        if (renamed != shown) dialog->SetFileName(renamed.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override
    {
        return E_NOTIMPL;
    }
};

std::wstring file_part(const std::wstring& path)
{
    return path.substr(path.find_last_of(L"\\/") + 1);
}

// The dialog's answer: the path to write and its type, by plot::name_to_save from the
// name typed and the type chosen in the list; and whether the dialog asked about replacing
// that very path (`asked`): it asks about the name it returns, not one changed after.
// Nothing when the user cancelled or there is no dialog to be had (`failed`).
std::optional<plot::NameToSave> ask_for_name(HWND owner, const std::wstring& proposed, bool& asked, bool& failed)
{
    IFileSaveDialog* dialog = nullptr;
    failed = FAILED(::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                       reinterpret_cast<void**>(&dialog)));
    if (failed) return std::nullopt;
    dialog->SetTitle(widen(plot::tr("Save the graph")).c_str());
    // In the order of kListed.
    const std::wstring png = widen(plot::tr("PNG image")), svg = widen(plot::tr("SVG image"));
    const COMDLG_FILTERSPEC kTypes[] = {{png.c_str(), L"*.png"}, {svg.c_str(), L"*.svg"}};
    dialog->SetFileTypes(static_cast<UINT>(std::size(kTypes)), kTypes);
    const plot::FileType proposed_type = plot::file_type_of(narrow(proposed));
    for (UINT i = 0; i < std::size(kListed); ++i)
        if (kListed[i] == proposed_type) dialog->SetFileTypeIndex(i + 1);
    // No default extension: the name's own extension, or the one name_to_save adds,
    // says what is written.
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetFileName(proposed.c_str());
    TypedName field;
    DWORD cookie = 0;
    const bool advised = SUCCEEDED(dialog->Advise(&field, &cookie));
    std::optional<plot::NameToSave> chosen;
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&item))) {
        UINT index = 0;
        const plot::FileType type = SUCCEEDED(dialog->GetFileTypeIndex(&index)) ? listed_type(index) : plot::FileType::unknown;
        wchar_t* name = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
            const std::wstring result = name;
            ::CoTaskMemFree(name);
            std::wstring path = result;
            // wine's dialog appends the chosen type's extension to any name that does not
            // end in it, "graph.PNG" included. What the user typed and then that extension
            // is taken back off; a name typed with it ("graph.svg.png") keeps it.
            const std::wstring appended = L"." + widen(plot::extension_of(type));
            if (!field.typed.empty() && appended.size() > 1 && file_part(result) == file_part(field.typed) + appended)
                path.resize(path.size() - appended.size());
            chosen = plot::name_to_save(narrow(path), type);
            asked = widen(chosen->name) == result;
        }
        item->Release();
    }
    if (advised) dialog->Unadvise(cookie);
    dialog->Release();
    return chosen;
}

}  // namespace

std::unique_ptr<gp::Bitmap> picture_of(const Popup& popup)
{
    const double scale = popup.scale();
    const plot::Document document = document_of(popup);
    const plot::PictureCurve curve(popup.frames, document, scale, plot::PictureCurve::Kind::bitmap);
    return popup.painter.picture(document.scene, scale, document.colours, curve.art());
}

std::optional<std::wstring> save_picture_as(Popup& popup)
{
    std::optional<std::wstring> saved;
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring proposed = widen(plot::proposed_file_name(popup.title));
    bool asked = false, failed = false;
    while (const auto chosen = ask_for_name(popup.window, proposed, asked, failed)) {
        const std::wstring path = widen(chosen->name);
        const std::wstring file = file_part(path);
        if (chosen->type != plot::FileType::png && chosen->type != plot::FileType::svg) {
            tell(popup, widen(plot::fill(plot::tr("Cannot save \u201c{name}\u201d: the name must end in .png or .svg."),
                                         {{"name", narrow(path)}})),
                 MB_ICONWARNING);
            proposed = file;
            continue;
        }
        // The dialog asked about the name it returned; one with an extension added it did not.
        if (!asked && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
            !replace_wanted(popup, breakable(widen(plot::fill(plot::tr("{name} already exists.\nDo you want to replace it?"),
                                                              {{"name", narrow(file)}}))))) {
            proposed = file;
            continue;
        }
        const std::wstring why = write_picture(popup, path, chosen->type);
        if (!why.empty())
            tell(popup,
                 widen(plot::fill(plot::tr("Cannot save \u201c{name}\u201d. {reason}"),
                                  {{"name", narrow(path)}, {"reason", narrow(why)}})),
                 MB_ICONERROR);
        else
            saved = file;
        break;
    }
    if (failed) tell(popup, widen(plot::tr("The save dialog cannot be opened.")), MB_ICONERROR);
    if (SUCCEEDED(com)) ::CoUninitialize();
    return saved;
}

}  // namespace backend
