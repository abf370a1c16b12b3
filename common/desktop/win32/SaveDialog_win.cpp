// The save dialog: the Common Item Dialog (IFileSaveDialog) that users know from every other
// program, owned by the owner form's frame window, which keeps its task-bar button while the
// dialog is open (the dialog, an owned window, has none of its own). The filter's pairs from
// ParseFilter become its file types, each shown as "text (pattern)"; DefaultExt, FilterIndex and
// Options.OverwritePrompt map to SetDefaultExtension, SetFileTypeIndex and FOS_OVERWRITEPROMPT.
// This dialog is always resizable and has no read-only check box, so EnableSizing and
// HideReadOnly need nothing. Like GetSaveFileNameW, a folder in FileName wins over InitialDir;
// SetFolder (not SetDefaultFolder) makes it open there, not in the folder the shell remembers.
//
// The converter is started by a background program, so Windows' foreground lock may refuse it
// the foreground. Once the dialog is shown it is placed in the middle of the work area of the
// screen the user works on (the owner may be parked below the screen), asked for the foreground,
// and kept topmost until the user has it in the foreground; while it has not, the task-bar button
// flashes.
#include <windows.h>
// The shell's headers need the types of windows.h.
#include <commctrl.h>
#include <shobjidl.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/Paths.h"
#include "desktop/Application_p.h"
#include "desktop/SaveDialog.h"
#include "desktop/win32/Win32Desktop_p.h"
#include "system/FileSystem.h"

namespace tarvelo {

namespace {

// Owns one COM interface.
template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() {
    if (p_) p_->Release();
  }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  T** Out() { return &p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The dialog needs a single-threaded apartment on this thread for as long as it is shown.
class TApartment {
 public:
  TApartment()
      : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~TApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  TApartment(const TApartment&) = delete;
  TApartment& operator=(const TApartment&) = delete;

 private:
  HRESULT result_;
};

// The dialog and its apartment, kept past the answer (TSaveDialog::shown_): releasing them
// (the dialog's objects, COM's clean-up) took 3-7 ms under Wine between the answer and what it
// starts.
struct TKeptDialog {
  TApartment apartment;  // made first, ended last
  TComPtr<IFileSaveDialog> dialog;
};

// The work area of the screen that holds the foreground window of another program (the one the
// user printed from), else the one under the pointer.
RECT UsersWorkArea() {
  HMONITOR monitor = nullptr;
  if (HWND front = GetForegroundWindow()) {
    DWORD pid = 0;
    GetWindowThreadProcessId(front, &pid);
    if (pid != GetCurrentProcessId()) monitor = MonitorFromWindow(front, MONITOR_DEFAULTTONULL);
  }
  if (!monitor) {
    POINT pointer{};
    GetCursorPos(&pointer);
    monitor = MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY);
  }
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  return info.rcWork;
}

// The private message that looks, once the activation has settled, whether the user has the
// dialog in the foreground.
constexpr UINT kCheckForeground = WM_APP + 0x37;
constexpr UINT_PTR kSubclassId = 0x7A5D;

// Watches the dialog's window from its first showing until it is destroyed.
struct TFrontKeeper {
  HWND dialog = nullptr;
  HWND taskBarWindow = nullptr;  // the window whose task-bar button stands for the dialog
  bool placed = false;
  bool topmost = false;

  void Flash(DWORD flags) const {
    FLASHWINFO flash{};
    flash.cbSize = sizeof(flash);
    flash.hwnd = taskBarWindow;
    flash.dwFlags = flags;
    FlashWindowEx(&flash);
  }

  void PlaceAndBringForward() {
    placed = true;
    const RECT area = UsersWorkArea();
    RECT r{};
    GetWindowRect(dialog, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(dialog, HWND_TOPMOST, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE);
    topmost = true;
    SetForegroundWindow(dialog);
    PostMessageW(dialog, kCheckForeground, 0, 0);
  }

  // Topmost only until the user has the dialog in front; from then on it behaves as any window.
  void CheckForeground() {
    if (!topmost) return;
    if (GetForegroundWindow() == dialog) {
      topmost = false;
      SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      Flash(FLASHW_STOP);
    } else {
      // Refused: the button flashes until the user brings the program to the front.
      Flash(FLASHW_TRAY | FLASHW_TIMERNOFG);
    }
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                               DWORD_PTR data) {
    auto* self = reinterpret_cast<TFrontKeeper*>(data);
    switch (msg) {
      case WM_WINDOWPOSCHANGED:
        if (!self->placed && IsWindowVisible(hwnd)) self->PlaceAndBringForward();
        break;
      case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(hwnd, kCheckForeground, 0, 0);
        break;
      case WM_ACTIVATEAPP:
        if (wParam) PostMessageW(hwnd, kCheckForeground, 0, 0);
        break;
      case kCheckForeground:
        self->CheckForeground();
        return 0;
      case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, Proc, kSubclassId);
        break;
      default:
        break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }

  void Watch(HWND hwnd, HWND owner) {
    dialog = hwnd;
    taskBarWindow = owner ? owner : hwnd;
    SetWindowSubclass(hwnd, Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    if (IsWindowVisible(hwnd)) PlaceAndBringForward();
  }
};

// The dialog's events: the first folder change comes once its window exists, before or just
// after it is shown.
class TDialogEvents : public IFileDialogEvents {
 public:
  TDialogEvents(IFileDialog* dialog, HWND owner, TFrontKeeper& keeper)
      : dialog_(dialog), owner_(owner), keeper_(keeper) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IFileDialogEvents) {
      *out = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on Execute's stack, longer than the dialog holds it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* /*dialog*/) override {
    if (keeper_.dialog) return S_OK;
    TComPtr<IOleWindow> window;
    HWND hwnd = nullptr;
    if (SUCCEEDED(
            dialog_->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(window.Out()))) &&
        SUCCEEDED(window->GetWindow(&hwnd)) && hwnd) {
      keeper_.Watch(hwnd, owner_);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                             FDE_SHAREVIOLATION_RESPONSE*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*,
                                        FDE_OVERWRITE_RESPONSE*) override {
    return E_NOTIMPL;
  }

 private:
  IFileDialog* dialog_;
  HWND owner_;
  TFrontKeeper& keeper_;
};

// The shown text of a file type: "PDF-Datei (*.pdf)", as on the Linux desktop; a text that
// names its pattern already is taken as it is.
std::wstring FileTypeName(const std::u16string& text, const std::u16string& pattern) {
  if (text.find(pattern) != std::u16string::npos) return win::Wide(text);
  return win::Wide(text + u" (" + pattern + u")");
}

void Check(HRESULT result) {
  if (FAILED(result)) throw Exception(u"Der Speichern-Dialog kann nicht geöffnet werden.");
}

}  // namespace

bool TSaveDialog::Execute() {
  shown_.reset();
  auto kept = std::make_shared<TKeptDialog>();
  shown_ = kept;
  TComPtr<IFileSaveDialog>& dialog = kept->dialog;
  Check(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                         reinterpret_cast<void**>(dialog.Out())));

  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
  options =
      Options.OverwritePrompt ? options | FOS_OVERWRITEPROMPT : options & ~FOS_OVERWRITEPROMPT;
  Check(dialog->SetOptions(options));
  if (!Title.empty()) Check(dialog->SetTitle(win::Wide(Title).c_str()));

  std::vector<std::pair<std::wstring, std::wstring>> types;
  for (const auto& [text, pattern] : ParseFilter(Filter))
    types.emplace_back(FileTypeName(text, pattern), win::Wide(pattern));
  std::vector<COMDLG_FILTERSPEC> specs;
  for (const auto& [name, pattern] : types) specs.push_back({name.c_str(), pattern.c_str()});
  if (!specs.empty()) {
    Check(dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data()));
    const int index =
        FilterIndex >= 1 && FilterIndex <= static_cast<int>(specs.size()) ? FilterIndex : 1;
    Check(dialog->SetFileTypeIndex(static_cast<UINT>(index)));
  }
  if (!DefaultExt.empty()) Check(dialog->SetDefaultExtension(win::Wide(DefaultExt).c_str()));

  std::u16string folder = ExtractFilePath(FileName);
  if (folder.empty() || !DirectoryExists(folder)) folder = InitialDir;
  if (!folder.empty()) {
    TComPtr<IShellItem> item;
    if (SUCCEEDED(SHCreateItemFromParsingName(win::Wide(folder).c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(item.Out())))) {
      dialog->SetFolder(item.Get());
    }
  }
  Check(dialog->SetFileName(win::Wide(ExtractFileName(FileName)).c_str()));

  HWND owner = owner_ ? detail::FormAccess::Of(*owner_).frame : nullptr;
  TFrontKeeper keeper;
  TDialogEvents events(dialog.Get(), owner, keeper);
  DWORD cookie = 0;
  const bool advised = SUCCEEDED(dialog->Advise(&events, &cookie));
  const HRESULT shown = dialog->Show(owner);
  if (advised) dialog->Unadvise(cookie);
  if (keeper.dialog && IsWindow(keeper.dialog))
    RemoveWindowSubclass(keeper.dialog, TFrontKeeper::Proc, kSubclassId);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
  Check(shown);

  TComPtr<IShellItem> result;
  Check(dialog->GetResult(result.Out()));
  wchar_t* path = nullptr;
  Check(result->GetDisplayName(SIGDN_FILESYSPATH, &path));
  FileName = win::FromWide(path);
  CoTaskMemFree(path);
  return true;
}

}  // namespace tarvelo
