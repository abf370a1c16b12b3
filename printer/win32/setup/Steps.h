#pragma once
// The setup program's steps. Each is idempotent: it succeeds when its result is there already.
// A failure throws SetupError with the German message for the user.
#include <stdexcept>
#include <string>

namespace tarvelo::printer::setup {

class SetupError : public std::runtime_error {
 public:
  explicit SetupError(const std::wstring& message)
      : std::runtime_error("setup"), message_(message) {}
  const std::wstring& message() const { return message_; }

 private:
  std::wstring message_;
};

// "(Fehler <code>)" with the system's own text for it where there is one.
std::wstring ErrorText(unsigned long code);

// The monitor DLL in the system folder, registered with the spooler; installDir (ending in "\")
// written into its key; its port added.
void RegisterMonitor(const std::wstring& installDir);
void AddTarveloPort();
// The driver of that name, from the system's driver store; where the system has no store (Wine),
// its PostScript driver under that name.
void InstallDriver(const std::wstring& driver);
// The printer on the port, not shared.
void AddTarveloPrinter(const std::wstring& driver);

void RemoveTarveloPrinter();
void RemoveTarveloPort();
void UnregisterMonitor();

}  // namespace tarvelo::printer::setup
