#pragma once
// UTF-8 from the UTF-16 of the Windows API and back, for the tests' small Windows programs (the
// child of the runner tests, the recorders, the Ghostscript forwarder), which link nothing of the
// layers.
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::test {

std::string Utf8(std::wstring_view text);
// And back.
std::wstring Wide(std::string_view utf8);

// wmain's arguments after the program's name, each in UTF-8.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);

}  // namespace tarvelo::test
