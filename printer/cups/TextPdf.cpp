/*
 * Decodes a byte buffer to text, cuts it at form feeds and then at newlines, and paints each piece
 * as a wrapped paragraph through a QPainter on a QPdfWriter. WriteTextPdf drives this and repeats
 * the whole pass for each copy. The Typesetter holds the vertical position across paragraphs,
 * sheets and copies, so all of them share one run of pages.
 */
#include "TextPdf.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIODevice>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringConverter>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace tarvelo::printer {

namespace {

constexpr int kTabColumns = 8;

// A single invalid UTF-8 sequence makes the whole text Latin-1, never a mix. Carriage returns go
// before the final newline is cut, so a closing CRLF adds no blank line either.
QString Decode(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  text.remove(QLatin1Char('\r'));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

QString ExpandTabs(const QString& line) {
  QString out;
  out.reserve(line.size());
  for (QChar c : line) {
    if (c == QLatin1Char('\t')) {
      // out.size() is the current column: after "ab" a tab adds 8 - 2 = 6 spaces, at column 8 a
      // full 8.
      out += QString(kTabColumns - out.size() % kTabColumns, QLatin1Char(' '));
    } else {
      out += c;
    }
  }
  return out;
}

// Lays the text out line by line; a page is begun only when something comes to stand on it, so
// a form feed at the end leaves no empty page.
class Typesetter {
 public:
  Typesetter(QPdfWriter& writer, const QFont& font)
      : writer_(writer),
        painter_(&writer),
        font_(font),
        width_(writer.width()),
        height_(writer.height()),
        lineHeight_(QFontMetricsF(font, &writer).lineSpacing()) {
    painter_.setFont(font_);
    option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
  bool Active() const { return painter_.isActive(); }

  void Paragraph(const QString& text) {
    QTextLayout layout(ExpandTabs(text), font_, &writer_);
    layout.setTextOption(option_);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width decides where this line breaks, so it must be set before the next createLine.
      line.setLineWidth(width_);
    }
    layout.endLayout();
    if (layout.lineCount() == 0) {
      Advance();
      return;
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      Advance();
      // Advance has already moved y_ to the line's bottom. draw adds the line's own offset in the
      // layout, hence the subtraction of line.y().
      line.draw(&painter_, QPointF(0, y_ - lineHeight_ - line.y()));
    }
  }
  // Only marks the page as full; the next Advance opens the new one.
  void PageBreak() { y_ = height_; }

 private:
  // Room for one more line: on this page or on a new one.
  void Advance() {
    // The writer starts with a page open, so the first line must not ask for another.
    if (y_ + lineHeight_ > height_ && started_) {
      writer_.newPage();
      y_ = 0;
    }
    if (!started_) y_ = 0;
    started_ = true;
    y_ += lineHeight_;
  }

  QPdfWriter& writer_;
  QPainter painter_;
  QFont font_;
  QTextOption option_;
  qreal width_, height_, lineHeight_;
  qreal y_ = 0;
  bool started_ = false;
};

}  // namespace

bool WriteTextPdf(const QByteArray& bytes, int copies, QIODevice* out, QString* why) {
  QPdfWriter writer(out);
  writer.setCreator(QStringLiteral("tarvelo"));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter));
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPointSizeF(10);
  // Needs the page layout set beforehand, as the constructor starts painting and reads the page
  // size. Declared after writer, it is destroyed first, which ends the painting while the writer
  // still exists.
  Typesetter pages(writer, font);
  if (!pages.Active()) {
    *why = QStringLiteral("cannot write the PDF");
    return false;
  }
  const QString text = Decode(bytes);
  for (int copy = 0; copy < copies; ++copy) {
    if (copy > 0) pages.PageBreak();
    const QStringList sheets = text.split(QLatin1Char('\f'));
    for (qsizetype s = 0; s < sheets.size(); ++s) {
      if (s > 0) pages.PageBreak();
      const QStringList lines = sheets[s].split(QLatin1Char('\n'));
      // For "a\f\nb" the second sheet splits into "" and "b"; skipping the empty piece puts b on
      // the top line.
      for (qsizetype i = 0; i < lines.size(); ++i) {
        // A form feed's own line ends where the next sheet begins.
        if (s > 0 && i == 0 && lines[i].isEmpty() && lines.size() > 1) continue;
        pages.Paragraph(lines[i]);
      }
    }
  }
  return true;
}

}  // namespace tarvelo::printer
