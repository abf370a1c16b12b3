#include "ConversionRun.h"

#include <exception>
#include <string_view>

#include "core/Paths.h"
#include "core/SpoolName.h"
#include "core/Text.h"
#include "system/LowerCase.h"

namespace tarvelo {

namespace {

constexpr std::u16string_view kWordPrefix = u"microsoft word - ";

void CutAtLastDot(std::u16string& text) {
  const size_t dot = text.rfind(u'.');
  if (dot != std::u16string::npos) text.erase(dot);
}

// Each code unit lowered on its own, so that positions stay those of the original text (a full
// lowering may change the length, e.g. of "İ"). ASCII letters are lowered directly: a locale
// such as Turkish would lower "I" to a dotless "ı".
std::u16string LowerEachUnit(const std::u16string& text) {
  std::u16string lower = text;
  for (char16_t& c : lower) {
    if (c < 0x80) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      continue;
    }
    const std::u16string one = LowerCase(std::u16string_view(&c, 1));
    if (one.size() == 1) c = one[0];
  }
  return lower;
}

std::u16string WithoutWordPrefixes(const std::u16string& text) {
  const std::u16string lower = LowerEachUnit(text);
  std::u16string result;
  size_t from = 0;
  for (size_t at; (at = lower.find(kWordPrefix, from)) != std::u16string::npos;) {
    result.append(text, from, at - from);
    from = at + kWordPrefix.size();
  }
  result.append(text, from);
  return result;
}

std::u16string DoublePercent(const std::u16string& path) {
  std::u16string result;
  for (char16_t c : path) {
    result += c;
    if (c == u'%') result += u'%';
  }
  return result;
}

}  // namespace

std::u16string ProposedFileName(const std::u16string& claimedFile) {
  const std::u16string namePart = ExtractFileName(claimedFile);
  std::u16string name =
      namePart.size() > spool::kPrefixLength ? namePart.substr(spool::kPrefixLength) : u"";
  CutAtLastDot(name);  // the ".tmp" of the claim
  CutAtLastDot(name);  // the title's own extension
  name += u".pdf";
  return WithoutWordPrefixes(name);
}

TCommandLine GhostscriptCommandLine(const std::u16string& installDir,
                                    const std::u16string& chosenPath,
                                    const std::u16string& claimedFile) {
  const std::u16string sep(1, PathDelim);
  const std::u16string program =
      installDir + u"gs" + sep + u"gs8.70" + sep + u"bin" + sep + u"gswin32c.exe";
  auto plain = [](std::u16string_view arg) { return TCommandArg{std::u16string(arg), false, u""}; };
  return {
      {program, true, u""},
      plain(u"-q"),
      plain(u"-dNOPAUSE"),
      plain(u"-dBATCH"),
      plain(u"-dSAFER"),
      plain(u"-sPAPERSIZE=a4"),
      plain(u"-dPDFFitPage"),
      plain(u"-dPDFSETTINGS=/prepress"),
      plain(u"-dEmbedAllFonts=true"),
      plain(u"-sDEVICE=pdfwrite"),
      plain(u"-dDoNumCopies"),
      plain(u"-dAutoRotatePages=/PageByPage"),
      {DoublePercent(chosenPath), true, u"-sOutputFile="},
      plain(u"-c"),
      plain(u"save"),
      plain(u"pop"),
      plain(u"-f"),
      {claimedFile, true, u""},
  };
}

namespace {
// A text that is no valid UTF-16 names no file the run could have written.
std::filesystem::path PathOf(const std::u16string& path) {
  try {
    return std::filesystem::path(path);
  } catch (const std::exception&) {
    return {};
  }
}
}  // namespace

TOutputBefore::TOutputBefore(const std::u16string& path)
    : path_(PathOf(path)), before_(Of(path_)) {}

TOutputBefore::Stamp TOutputBefore::Of(const std::filesystem::path& path) {
  std::error_code ec;
  Stamp stamp;
  if (!std::filesystem::is_regular_file(path, ec)) return stamp;
  stamp.exists = true;
  stamp.size = std::filesystem::file_size(path, ec);
  stamp.written = std::filesystem::last_write_time(path, ec);
  return stamp;
}

void TOutputBefore::RemoveWhatTheRunLeft() const {
  const Stamp now = Of(path_);
  if (!now.exists || (before_.exists && now == before_)) return;
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

}  // namespace tarvelo
