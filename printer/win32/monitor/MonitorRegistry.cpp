/*
 * Reads and changes the monitor's registry key, through the spooler's function table where that
 * works and through the Win32 registry functions otherwise. The constructor decides this once;
 * from then on a null reg_ is the switch, and the thin wrappers from Create to QueryValue are
 * where it is tested. ReadString and the port methods build on those wrappers and work the same
 * either way. A port is a subkey of kPortsKey, and the subkey's name is the port's name. Reading
 * methods answer failure with an empty or partial result, while AddPort and DeletePort return the
 * error code.
 */
#include "MonitorRegistry.h"

#include "MonitorNames.h"

namespace tarvelo::printer {

MonitorRegistry::MonitorRegistry(HANDLE root, const MONITORREG* reg, HANDLE spooler)
    : root_(root), reg_(reg), spooler_(spooler) {
  // Some spoolers hand over stubs that answer every call with "not implemented"; their root is a
  // real key.
  if (reg_ != nullptr && (reg_->cbSize < sizeof(MONITORREG) || reg_->fpQueryValue == nullptr)) {
    // The size is tested before fpQueryValue is read, since a shorter table may not reach that
    // far.
    reg_ = nullptr;
  }
  if (reg_ != nullptr) {
    DWORD bytes = 0;
    // A trial call: any other answer, even that the value does not exist, shows that the table is
    // implemented.
    if (reg_->fpQueryValue(root_, kInstallDirValue, nullptr, nullptr, &bytes, spooler_) ==
        ERROR_CALL_NOT_IMPLEMENTED) {
      reg_ = nullptr;
    }
  }
  // Such a spooler closes the root once the monitor is initialised: keep a handle of our own.
  if (reg_ == nullptr) {
    HKEY own = nullptr;
    // Opening with a null subkey gives a second handle to the same key. If that fails, root_ stays
    // the caller's handle and ownRoot_ stays false, so the destructor does not close it.
    if (RegOpenKeyExW(static_cast<HKEY>(root), nullptr, 0, KEY_ALL_ACCESS, &own) == ERROR_SUCCESS) {
      root_ = own;
      ownRoot_ = true;
    }
  }
}

MonitorRegistry::~MonitorRegistry() {
  if (ownRoot_) RegCloseKey(static_cast<HKEY>(root_));
}

// Opens the key when it already exists; disposition tells the two cases apart. The handle in out
// has to go back through Close, which uses the same side that opened it.
LONG MonitorRegistry::Create(HANDLE key, const wchar_t* sub, HANDLE* out,
                             DWORD* disposition) const {
  if (reg_) {
    return reg_->fpCreateKey(key, sub, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, out,
                             disposition, spooler_);
  }
  return RegCreateKeyExW(static_cast<HKEY>(key), sub, 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, reinterpret_cast<HKEY*>(out), disposition);
}

LONG MonitorRegistry::Open(HANDLE key, const wchar_t* sub, REGSAM access, HANDLE* out) const {
  if (reg_) return reg_->fpOpenKey(key, sub, access, out, spooler_);
  return RegOpenKeyExW(static_cast<HKEY>(key), sub, 0, access, reinterpret_cast<HKEY*>(out));
}

void MonitorRegistry::Close(HANDLE key) const {
  if (reg_) {
    reg_->fpCloseKey(key, spooler_);
  } else {
    RegCloseKey(static_cast<HKEY>(key));
  }
}

LONG MonitorRegistry::DeleteKey(HANDLE key, const wchar_t* sub) const {
  if (reg_) return reg_->fpDeleteKey(key, sub, spooler_);
  return RegDeleteKeyW(static_cast<HKEY>(key), sub);
}

// On entry chars is the room in name including the terminator, on success the length without it.
LONG MonitorRegistry::EnumKey(HANDLE key, DWORD index, wchar_t* name, DWORD* chars) const {
  if (reg_) return reg_->fpEnumKey(key, index, name, chars, nullptr, spooler_);
  return RegEnumKeyExW(static_cast<HKEY>(key), index, name, chars, nullptr, nullptr, nullptr,
                       nullptr);
}

LONG MonitorRegistry::QueryValue(HANDLE key, const wchar_t* value, DWORD* type, BYTE* data,
                                 DWORD* bytes) const {
  if (reg_) return reg_->fpQueryValue(key, value, type, data, bytes, spooler_);
  return RegQueryValueExW(static_cast<HKEY>(key), value, nullptr, type, data, bytes);
}

std::wstring MonitorRegistry::ReadString(const wchar_t* value) const {
  DWORD type = 0;
  DWORD bytes = 0;
  if (QueryValue(root_, value, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ ||
      bytes == 0) {
    return {};
  }
  // One character more than stored, so that a terminator is there even if the value lacks one: 8
  // bytes without NUL give 5 characters, the last staying NUL.
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (QueryValue(root_, value, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    // A value that outgrew the buffer between the two calls also ends here, as if it were missing.
    return {};
  }
  // The stored text may or may not end in NUL.
  text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
  return text;
}

std::vector<std::wstring> MonitorRegistry::Ports() const {
  std::vector<std::wstring> ports;
  HANDLE key = nullptr;
  if (Open(root_, kPortsKey, KEY_READ, &key) != ERROR_SUCCESS) return ports;
  for (DWORD index = 0;; ++index) {
    wchar_t name[MAX_PATH];
    DWORD chars = MAX_PATH;
    const LONG result = EnumKey(key, index, name, &chars);
    if (result == ERROR_MORE_DATA) continue;  // no port name is that long
    // Normally the end of the list; another error ends it too, and the names found so far are
    // returned.
    if (result != ERROR_SUCCESS) break;
    ports.emplace_back(name, chars);
  }
  Close(key);
  return ports;
}

bool MonitorRegistry::HasPort(const std::wstring& port) const {
  for (const std::wstring& known : Ports()) {
    // Compared without regard to case, as registry key names are: "abc:" finds "ABC:".
    if (CompareStringOrdinal(known.c_str(), -1, port.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
  }
  return false;
}

LONG MonitorRegistry::AddPort(const std::wstring& port) const {
  HANDLE ports = nullptr;
  DWORD disposition = 0;
  LONG result = Create(root_, kPortsKey, &ports, &disposition);
  if (result != ERROR_SUCCESS) return result;
  HANDLE key = nullptr;
  // This call overwrites the disposition of the parent key, so the test below concerns the port
  // alone.
  result = Create(ports, port.c_str(), &key, &disposition);
  if (result == ERROR_SUCCESS) {
    Close(key);
    if (disposition == REG_OPENED_EXISTING_KEY) result = ERROR_ALREADY_EXISTS;
  }
  Close(ports);
  return result;
}

LONG MonitorRegistry::DeletePort(const std::wstring& port) const {
  HANDLE ports = nullptr;
  // Unlike AddPort this does not create the parent key: without one, the error from Open is
  // returned.
  LONG result = Open(root_, kPortsKey, KEY_ALL_ACCESS, &ports);
  if (result != ERROR_SUCCESS) return result;
  result = DeleteKey(ports, port.c_str());
  Close(ports);
  return result;
}

}  // namespace tarvelo::printer
