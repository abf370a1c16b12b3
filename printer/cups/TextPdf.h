#pragma once
// Plain text as PDF pages that keep it text: A4, a monospaced font, every script the installed
// fonts cover (Qt embeds each font with its Unicode map, so the words can be searched and copied).

#include <QByteArray>
#include <QString>

class QIODevice;

namespace tarvelo::printer {

// The text (UTF-8, else Latin-1) set in 10 pt monospace on A4 with 20 mm margins left and right,
// 15 mm top and bottom: tabs every 8 columns, long lines wrapped, a form feed begins a new page.
// The whole text copies times. False with *why when no PDF could be written to out.
bool WriteTextPdf(const QByteArray& text, int copies, QIODevice* out, QString* why);

}  // namespace tarvelo::printer
