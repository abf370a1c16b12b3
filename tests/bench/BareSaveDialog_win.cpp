// The anchor of the start-to-dialog figure under Wine (scripts/bench-conversion.sh): a program
// that calls GetSaveFileNameW with the converter's title, filter and folder and does nothing
// else. Ends when the dialog is answered.
//   tarvelo_bare_save_dialog.exe FOLDER
#include <windows.h>

#include <commdlg.h>  // needs windows.h first

#include <string>

int wmain(int argc, wchar_t** argv) {
  const std::wstring folder = argc > 1 ? argv[1] : L"";
  wchar_t file[MAX_PATH] = L"Job.pdf";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrTitle = L"Wohin m\u00f6chten Sie die PDF-Datei speichern";
  ofn.lpstrFilter = L"PDF-Datei\0*.pdf\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrDefExt = L"pdf";
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING |
              OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  return GetSaveFileNameW(&ofn) ? 0 : 1;
}
