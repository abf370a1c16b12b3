; The Windows installer: the programs, res\global.ini and the Ghostscript forwarder in
; $PROGRAMFILES64\tarvelo, the port monitor in the system folder, the printer "tarvelo", the spool
; levels and the installation folder's permissions (all through tarvelosetup.exe), the watcher's
; log-on entry and the uninstaller.
; Built by the CMake target "installer" (packaging/windows/installer.cmake), which passes:
;   VERSION, OUTFILE, BIN (the build's program folder), GSFORWARD, GLOBAL_INI,
;   SETUP_EXE, HASHES (the SHA-256 of each installed file: HASH_<NAME>) and, when built,
;   MONITOR_DLL.
; Options: /S silent; /DRIVER=<name> the printer driver handed to the setup program.
; Exit codes: 0 done; 2 the printer could not be set up (programs installed); 3 protected print
; mode is on (programs installed, the printer cannot work); 4 the installation folder or the
; spool levels could not be made safe (installation stopped, nothing written into the folder);
; 5 a file could not be written or is not the one built (installation stopped, nothing run from
; the folder); 740 no administrator.

Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor zlib

!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh
!include "${HASHES}"

!define PRODUCT "tarvelo"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tarvelo"
!define MONITOR_FILE "tarvelomon.dll"
; Windows protected print mode, as its policy records it.
!define WPP_KEY "SOFTWARE\Policies\Microsoft\Windows NT\Printers\WPP"
; How long the running programs get to end after the shutdown signal (steps of 100 ms).
!define STOP_STEPS 150

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "LegalCopyright" ""

LoadLanguageFile "${NSISDIR}\Contrib\Language files\German.nlf"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var Driver
Var Setup

; ---- Shared by installer and uninstaller ----

!macro AdminOnly
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "Für diesen Schritt sind Administratorrechte nötig. Bitte starten Sie das Programm als Administrator; es wurde nichts geändert." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
!macroend

; $R0 = 1 while tarvelo.exe or tarvelohelper.exe of the installation runs anywhere on the machine:
; a running program's file cannot be opened for writing.
!macro ProgramsRunning un
Function ${un}ProgramsRunning
  StrCpy $R0 0
  ${ForEach} $R1 0 1 + 1
    ${If} $R1 == 0
      StrCpy $R2 "$INSTDIR\tarvelo.exe"
    ${Else}
      StrCpy $R2 "$INSTDIR\tarvelohelper.exe"
    ${EndIf}
    ${If} ${FileExists} "$R2"
      ClearErrors
      FileOpen $R3 "$R2" a
      ${If} ${Errors}
        StrCpy $R0 1
      ${Else}
        FileClose $R3
      ${EndIf}
    ${EndIf}
  ${Next}
FunctionEnd
!macroend
!insertmacro ProgramsRunning ""
!insertmacro ProgramsRunning "un."

; Before any file is replaced or removed: the shutdown signal (a file created and deleted
; directly in res), then a bounded wait for both programs to end.
!macro StopPrograms un
Function ${un}StopPrograms
  ${IfNot} ${FileExists} "$INSTDIR\res\*.*"
    Return
  ${EndIf}
  FileOpen $0 "$INSTDIR\res\tarvelo-setup.signal" w
  FileClose $0
  Delete "$INSTDIR\res\tarvelo-setup.signal"
  ${ForEach} $1 1 ${STOP_STEPS} + 1
    Call ${un}ProgramsRunning
    ${If} $R0 == 0
      ${Break}
    ${EndIf}
    Sleep 100
  ${Next}
  ; Whatever still runs from the folder (a converter in its dialog, Ghostscript, a hung program)
  ; is ended: no file is replaced under a running program.
  nsExec::Exec '"$Setup" end-programs --install-dir "$INSTDIR"'
  Pop $0
FunctionEnd
!macroend
!insertmacro StopPrograms ""
!insertmacro StopPrograms "un."

; ---- Installer ----

; The setup program's step $0 (with its arguments); a failure stops the installation with the
; message and exit code 4, before anything further is changed.
Function RequiredStep
  nsExec::ExecToStack '"$Setup" $0'
  Pop $1
  Pop $2
  ${If} $1 != 0
    MessageBox MB_OK|MB_ICONSTOP "tarvelo kann nicht sicher installiert werden (Fehler $1); die Installation wurde abgebrochen.$\r$\n$\r$\n$2" /SD IDOK
    SetErrorLevel 4
    Quit
  ${EndIf}
FunctionEnd

; Stops the installation (exit code 5) when the file just written ($0) could not be written.
Function FileWritten
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Die Datei „$0“ konnte nicht geschrieben werden (ein anderes Programm hält sie vielleicht offen); die Installation wurde abgebrochen." /SD IDOK
    SetErrorLevel 5
    Quit
  ${EndIf}
FunctionEnd
!macro CheckedFile target source
  ClearErrors
  File "/oname=${target}" "${source}"
  StrCpy $0 "$OUTDIR\${target}"
  Call FileWritten
!macroend

; Every installed file is the one this installer was built with, and nobody holds one open to
; change it: checked by the setup program from the installer's own folder (exit code 5).
Function CheckInstalledFiles
  nsExec::ExecToStack '"$Setup" check-files --install-dir "$INSTDIR" --sha256 "tarvelo.exe=${HASH_TARVELO}" --sha256 "tarvelohelper.exe=${HASH_HELPER}" --sha256 "tarvelosetup.exe=${HASH_SETUP}" --sha256 "res\global.ini=${HASH_INI}" --sha256 "gs\gs8.70\bin\gswin32c.exe=${HASH_GSFORWARD}"'
  Pop $1
  Pop $2
  ${If} $1 != 0
    MessageBox MB_OK|MB_ICONSTOP "Die installierten Dateien sind nicht die dieser Installation (Fehler $1); die Installation wurde abgebrochen.$\r$\n$\r$\n$2" /SD IDOK
    SetErrorLevel 5
    Quit
  ${EndIf}
FunctionEnd

; $R0 = 1 when Windows protected print mode is on: it removes printers on third-party ports.
Function ProtectedPrintOn
  StrCpy $R0 0
  ReadRegDWORD $1 HKLM "${WPP_KEY}" "WindowsProtectedPrintGroupPolicyState"
  ReadRegDWORD $2 HKLM "${WPP_KEY}" "WindowsProtectedPrintMode"
  ${If} $1 == 1
  ${OrIf} $2 == 1
    StrCpy $R0 1
  ${EndIf}
FunctionEnd

; $Driver from the command line's /DRIVER=<name>, in each form a shell passes a name with blanks:
; "/DRIVER=a b", /DRIVER="a b", or /DRIVER=name. (GetOptions misses the first form.)
Function ReadDriverOption
  StrCpy $Driver ""
  ${GetParameters} $0
  StrLen $1 $0
  StrCpy $2 0
  ${Do}
    ${If} $2 >= $1
      Return
    ${EndIf}
    StrCpy $3 $0 8 $2
    ${If} $3 == "/DRIVER="
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  ; The name ends at the closing quote when the option or the name was quoted, else at a blank.
  StrCpy $4 " "
  ${If} $2 > 0
    IntOp $3 $2 - 1
    StrCpy $3 $0 1 $3
    ${If} $3 == '"'
      StrCpy $4 '"'
    ${EndIf}
  ${EndIf}
  IntOp $2 $2 + 8
  StrCpy $3 $0 1 $2
  ${If} $3 == '"'
    StrCpy $4 '"'
    IntOp $2 $2 + 1
  ${EndIf}
  ${Do}
    StrCpy $3 $0 1 $2
    ${If} $3 == ""
    ${OrIf} $3 == $4
      ${Break}
    ${EndIf}
    StrCpy $Driver "$Driver$3"
    IntOp $2 $2 + 1
  ${Loop}
FunctionEnd

Function .onInit
  !insertmacro AdminOnly
  SetShellVarContext all
  SetRegView 64
  Call ReadDriverOption
FunctionEnd

Section "tarvelo"
  SetShellVarContext all
  SetRegView 64
  ${DisableX64FSRedirection}

  ; Ghostscript does the conversion; the user installs it (it registers itself in either
  ; registry view).
  StrCpy $1 ""
  SetRegView 32
  EnumRegKey $1 HKLM "SOFTWARE\GPL Ghostscript" 0
  SetRegView 64
  ${If} $1 == ""
    EnumRegKey $1 HKLM "SOFTWARE\GPL Ghostscript" 0
  ${EndIf}
  ${If} $1 == ""
    MessageBox MB_OK|MB_ICONINFORMATION "Auf diesem Rechner ist kein Ghostscript installiert. tarvelo wird trotzdem installiert; PDF-Dateien erzeugt es erst, wenn Ghostscript (GPL Ghostscript) installiert ist." /SD IDOK
  ${EndIf}

  ; The setup program and the namespace to install, in the installer's own private folder: it
  ; runs every step, and nothing the installation folder holds is run or trusted unchecked.
  InitPluginsDir
  SetOutPath "$PLUGINSDIR\res"
  !insertmacro CheckedFile global.ini "${GLOBAL_INI}"
  SetOutPath "$PLUGINSDIR"
  !insertmacro CheckedFile tarvelosetup.exe "${SETUP_EXE}"
  StrCpy $Setup "$PLUGINSDIR\tarvelosetup.exe"

  ; The installation folder belongs to the administrators wherever it lies, before anything is
  ; written or deleted in it (a folder holding anything but an installation is refused); then the
  ; programs are stopped. The spool levels below the machine-wide data folder belong to the system
  ; (each user's own folder below them is made by the printer on that user's first job).
  StrCpy $0 'protect-folder --install-dir "$INSTDIR"'
  Call RequiredStep
  Call StopPrograms
  StrCpy $0 "levels"
  Call RequiredStep

  SetOutPath "$INSTDIR"
  !insertmacro CheckedFile tarvelo.exe "${BIN}/tarvelo.exe"
  !insertmacro CheckedFile tarvelohelper.exe "${BIN}/tarvelohelper.exe"
  !insertmacro CheckedFile tarvelosetup.exe "${SETUP_EXE}"
  SetOutPath "$INSTDIR\res"
  !insertmacro CheckedFile global.ini "${GLOBAL_INI}"
  SetOutPath "$INSTDIR\gs\gs8.70\bin"
  !insertmacro CheckedFile gswin32c.exe "${GSFORWARD}"

!ifdef MONITOR_DLL
  ; A monitor the spooler has loaded cannot be overwritten, but it can be renamed.
  Delete "$SYSDIR\${MONITOR_FILE}"
  ${If} ${FileExists} "$SYSDIR\${MONITOR_FILE}"
    System::Call 'kernel32::GetTickCount() i .r3'
    Rename "$SYSDIR\${MONITOR_FILE}" "$SYSDIR\tarvelomon-old-$3.dll"
    Delete /REBOOTOK "$SYSDIR\tarvelomon-old-$3.dll"
  ${EndIf}
  SetOutPath "$SYSDIR"
  !insertmacro CheckedFile ${MONITOR_FILE} "${MONITOR_DLL}"
!endif

  SetOutPath "$INSTDIR"
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  StrCpy $0 "$INSTDIR\uninstall.exe"
  Call FileWritten
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvelo.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; Files written over an older installation's keep their permissions: made ours again. Then
  ; each is checked to be the one written.
  StrCpy $0 'protect-folder --install-dir "$INSTDIR"'
  Call RequiredStep
  Call CheckInstalledFiles

  ; A console program: run without a console window, its German message shown in the box.
  ${If} $Driver == ""
    nsExec::ExecToStack '"$Setup" install --install-dir "$INSTDIR"'
  ${Else}
    nsExec::ExecToStack '"$Setup" install --install-dir "$INSTDIR" --driver "$Driver"'
  ${EndIf}
  Pop $0
  Pop $1
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "Der Drucker „tarvelo“ konnte nicht eingerichtet werden (Fehler $0). Die Programme sind installiert; bitte führen Sie die Installation erneut aus.$\r$\n$\r$\n$1" /SD IDOK
    SetErrorLevel 2
  ${EndIf}

  Call ProtectedPrintOn
  ${If} $R0 == 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "Der geschützte Druckmodus von Windows ist eingeschaltet. Solange er eingeschaltet ist, kann der Drucker „tarvelo“ nicht arbeiten (Windows entfernt ihn). Die Programme sind installiert; nachdem der Modus ausgeschaltet ist, führen Sie die Installation bitte erneut aus." /SD IDOK
    SetErrorLevel 3
  ${EndIf}

  ; The watcher for every user at log-on, and now for the user at this desktop: with that user's
  ; ordinary rights, never the installer's (else it waits for the next log-on), and only the
  ; watcher this installer wrote.
  WriteRegStr HKLM "${RUN_KEY}" "tarvelohelper" '"$INSTDIR\tarvelohelper.exe"'
  nsExec::Exec '"$Setup" start-watcher --install-dir "$INSTDIR" --sha256 "tarvelohelper.exe=${HASH_HELPER}"'
  Pop $0
  ${EnableX64FSRedirection}
SectionEnd

; ---- Uninstaller ----

Function un.onInit
  !insertmacro AdminOnly
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  ${DisableX64FSRedirection}
  StrCpy $Setup "$INSTDIR\tarvelosetup.exe"
  Call un.StopPrograms

  ; The printer, its port and the monitor go first: the spooler then lets go of the DLL.
  ${If} ${FileExists} "$INSTDIR\tarvelosetup.exe"
    nsExec::ExecToStack '"$INSTDIR\tarvelosetup.exe" uninstall'
    Pop $0
    Pop $1
    ${If} $0 != 0
      MessageBox MB_OK|MB_ICONEXCLAMATION "Der Drucker „tarvelo“ konnte nicht vollständig entfernt werden (Fehler $0).$\r$\n$\r$\n$1" /SD IDOK
      SetErrorLevel 2
    ${EndIf}
  ${EndIf}
  Delete /REBOOTOK "$SYSDIR\${MONITOR_FILE}"

  DeleteRegValue HKLM "${RUN_KEY}" "tarvelohelper"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The spool levels go only when empty: users' folders and their jobs stay. The setup program
  ; checks the namespace before it names a folder with it.
  ${If} ${FileExists} "$INSTDIR\tarvelosetup.exe"
    nsExec::Exec '"$INSTDIR\tarvelosetup.exe" remove-levels'
    Pop $0
  ${EndIf}

  Delete "$INSTDIR\tarvelo.exe"
  Delete "$INSTDIR\tarvelohelper.exe"
  Delete "$INSTDIR\tarvelosetup.exe"
  Delete "$INSTDIR\res\global.ini"
  RMDir "$INSTDIR\res"
  Delete "$INSTDIR\gs\gs8.70\bin\gswin32c.exe"
  RMDir "$INSTDIR\gs\gs8.70\bin"
  RMDir "$INSTDIR\gs\gs8.70"
  RMDir "$INSTDIR\gs"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${EnableX64FSRedirection}
SectionEnd
