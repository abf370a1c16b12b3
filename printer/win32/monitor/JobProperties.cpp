#include "JobProperties.h"

#include <lm.h>

#include <algorithm>

#include "DocInfo.h"

namespace tarvelo::printer {

void JobProperties::Start(std::u16string title, std::u16string author) {
  title_ = std::move(title);
  author_ = std::move(author);
  head_.clear();
}

void JobProperties::Seen(const BYTE* data, DWORD bytes) {
  const std::size_t take = std::min<std::size_t>(bytes, kKindBytes - head_.size());
  head_.append(reinterpret_cast<const char*>(data), take);
}

std::string JobProperties::Tail() const {
  if (KindOfJob(head_) != JobKind::PostScript) return {};
  return DocInfoPdfmark(title_, author_);
}

std::u16string FullNameOf(const std::wstring& logOnName) {
  std::u16string name(logOnName.begin(), logOnName.end());
  LPBYTE buffer = nullptr;
  // Level 10 is open to every user; an account the local machine does not know (a domain's)
  // keeps its log-on name.
  if (NetUserGetInfo(nullptr, logOnName.c_str(), 10, &buffer) == NERR_Success && buffer) {
    const wchar_t* full = reinterpret_cast<const USER_INFO_10*>(buffer)->usri10_full_name;
    if (full != nullptr && full[0] != L'\0') name.assign(full, full + wcslen(full));
  }
  if (buffer) NetApiBufferFree(buffer);
  return name;
}

}  // namespace tarvelo::printer
