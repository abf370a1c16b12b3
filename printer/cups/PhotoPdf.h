#pragma once
// A photo (JPEG, baseline or progressive; PNG) as a PDF page: upright as its camera meant it, at
// its full resolution, one photo a page.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace tarvelo::printer {

// The image fitted into an A4 page with 10 mm margins, centred, in the page's orientation that
// suits it (a landscape photo on a landscape page). Its orientation tag is applied; its pixels
// are not scaled. The page copies times. False with *why when the image cannot be read or no PDF
// could be written to out.
bool WritePhotoPdf(const QByteArray& image, int copies, QIODevice* out, QString* why);

}  // namespace tarvelo::printer
