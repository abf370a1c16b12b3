// Defaults for the sanitized Linux build, compiled into every program and test binary of it so
// that programs started by the tests carry them too, whatever their environment.

extern "C" const char* __asan_default_options() {
  return "detect_leaks=1";
}

extern "C" const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}

// Memory that system libraries loaded by Qt (fonts, X, D-Bus) keep until exit is not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libdbus\n"
         "leak:libxcb\n"
         "leak:libX11\n"
         "leak:libglib\n"
         "leak:libQt6Core\n"
         "leak:libQt6Gui\n"
         "leak:libQt6Widgets\n"
         "leak:libQt6XcbQpa\n";
}
