#pragma once
// The setup program's steps on folders, all by handle: an entry is opened as itself, never
// followed through a junction or link. A failure throws SetupError.
#include <string>

namespace tarvelo::printer::setup {

// The spool levels commonAppData\tarvelo and ...\<namespace>, the namespace read from
// installDir\res\global.ini with the programs' rule: owned by the administrators, SYSTEM and the
// administrators full control, users may pass and list but create nothing (protected DACLs).
// Each opened through its parent's handle; a level that is not the system's (another owner, a
// DACL that lets users do more, held open by someone, no real folder) is moved aside and made
// afresh, never taken over; where it cannot be moved, SetupError.
void MakeSpoolLevels(const std::wstring& installDir);
// The levels removed where empty; users' folders (and so the levels holding them) stay.
void RemoveSpoolLevels(const std::wstring& installDir);

// The installation folder (made when missing) and everything in it: owned by the administrators,
// SYSTEM and the administrators full control, users read and run. A folder that holds anything
// but an installation's files at any depth (a link included), or an entry someone holds open to
// change it, is refused, left as it is.
void ProtectInstallFolder(const std::wstring& installDir);

// The event-log source of the port monitor, and its removal.
void RegisterEventSource();
void UnregisterEventSource();

}  // namespace tarvelo::printer::setup
