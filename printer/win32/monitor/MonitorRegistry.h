#pragma once
// The monitor's registry key: the installation folder the setup program wrote, and the ports.
#include <windows.h>

#include <winspool.h>

// winsplp.h needs the types of winspool.h.
#include <winsplp.h>

#include <string>
#include <vector>

namespace tarvelo::printer {

class MonitorRegistry {
 public:
  // root and reg as the spooler hands them over. Where the spooler's registry functions are
  // missing or not implemented, root is used as a key of its own.
  MonitorRegistry(HANDLE root, const MONITORREG* reg, HANDLE spooler);
  ~MonitorRegistry();
  MonitorRegistry(const MonitorRegistry&) = delete;
  MonitorRegistry& operator=(const MonitorRegistry&) = delete;

  // A string value of the key itself; "" when it is missing or not a string.
  std::wstring ReadString(const wchar_t* value) const;

  std::vector<std::wstring> Ports() const;
  bool HasPort(const std::wstring& port) const;
  // ERROR_SUCCESS, ERROR_ALREADY_EXISTS or the registry's error.
  LONG AddPort(const std::wstring& port) const;
  // ERROR_SUCCESS, ERROR_FILE_NOT_FOUND or the registry's error.
  LONG DeletePort(const std::wstring& port) const;

 private:
  LONG Create(HANDLE key, const wchar_t* sub, HANDLE* out, DWORD* disposition) const;
  LONG Open(HANDLE key, const wchar_t* sub, REGSAM access, HANDLE* out) const;
  void Close(HANDLE key) const;
  LONG DeleteKey(HANDLE key, const wchar_t* sub) const;
  LONG EnumKey(HANDLE key, DWORD index, wchar_t* name, DWORD* chars) const;
  LONG QueryValue(HANDLE key, const wchar_t* value, DWORD* type, BYTE* data, DWORD* bytes) const;

  HANDLE root_;
  const MONITORREG* reg_;  // nullptr: root_ is a key of its own
  HANDLE spooler_;
  bool ownRoot_ = false;
};

}  // namespace tarvelo::printer
