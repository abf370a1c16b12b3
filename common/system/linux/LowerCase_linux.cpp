#include <QLocale>
#include <QString>

#include "system/LowerCase.h"

namespace tarvelo {

std::u16string LowerCase(std::u16string_view text) {
  // Raw copy: the code units go in unchanged, unpaired surrogates included.
  QString source(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
  QString lower = QLocale::system().toLower(source);
  return std::u16string(reinterpret_cast<const char16_t*>(lower.utf16()),
                        static_cast<size_t>(lower.size()));
}

}  // namespace tarvelo
