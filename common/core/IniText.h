#pragma once
// Reading and changing one value in the text of a classic INI file (UTF-8 bytes). Section and key
// names compare without regard to the case of ASCII letters; blanks around names and values do not
// count. Every line that is not changed is kept byte for byte.
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// The value of the first key line of that name in any section of that name, or nothing.
std::optional<std::u16string> IniFindValue(std::string_view text, std::u16string_view section,
                                           std::u16string_view key);

// The text with that key set to value: the line IniFindValue would read is replaced; a missing
// key is added at the end of the section's first occurrence, a missing section at the end.
std::string IniSetValue(std::string_view text, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value);

}  // namespace tarvelo
