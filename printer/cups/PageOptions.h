#pragma once
// What a job's options ask of its pages, read from the options text CUPS hands a filter
// ("name=value name2 noname3 name4='a b'").

#include <string_view>

namespace tarvelo::printer {

// True when the options or the copies ask for work on the pages: more than one page a sheet,
// page ranges or sets, scaling or fitting, a turned, mirrored or reversed order, borders, a
// booklet, more than one copy. Options at their neutral value ask for nothing.
bool AsksForPageWork(std::string_view options, std::string_view copies);

}  // namespace tarvelo::printer
