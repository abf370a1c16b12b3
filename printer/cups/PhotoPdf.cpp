#include "PhotoPdf.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace tarvelo::printer {

bool WritePhotoPdf(const QByteArray& bytes, int copies, QIODevice* out, QString* why) {
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  QImageReader reader(&in);
  reader.setAutoTransform(true);
  // A photo of any size: the default cap of 256 MB refuses large panoramas.
  QImageReader::setAllocationLimit(0);
  const QImage image = reader.read();
  if (image.isNull()) {
    *why = QStringLiteral("cannot read the image: ") + reader.errorString();
    return false;
  }
  const bool landscape = image.width() > image.height();
  QPdfWriter writer(out);
  writer.setCreator(QStringLiteral("tarvelo"));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                   landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                   QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
  QPainter painter(&writer);
  if (!painter.isActive()) {
    *why = QStringLiteral("cannot write the PDF");
    return false;
  }
  const QSizeF room(writer.width(), writer.height());
  const QSizeF size = QSizeF(image.size()).scaled(room, Qt::KeepAspectRatio);
  const QRectF target(
      QPointF((room.width() - size.width()) / 2, (room.height() - size.height()) / 2), size);
  // Ghostscript turns a page by the direction of its text, and a photo has none: one blank in the
  // page's reading direction tells which way is up (it shows nothing, pdftotext reads nothing).
  QFont blankFont(QStringLiteral("sans"));
  blankFont.setPointSizeF(1);
  painter.setFont(blankFont);
  for (int copy = 0; copy < copies; ++copy) {
    if (copy > 0) writer.newPage();
    painter.drawImage(target, image);
    painter.drawText(QPointF(0, room.height()), QStringLiteral(" "));
  }
  return true;
}

}  // namespace tarvelo::printer
