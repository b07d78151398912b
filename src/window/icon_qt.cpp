/*
 * Draws the program icon with QPainter on a 32-unit grid scaled to the asked size, so each size is
 * drawn anew instead of a bitmap being resized. ProgramIcon collects the 16 to 64 pixel drawings
 * in one QIcon.
 */
#include "window/icon_qt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vorelda {
namespace {

// A strip of film with a note over it: video in, music out.
QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  // The transparent fill lets the corners outside the rounded frame show through.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Size 16 gives a scale of 0.5, so the 28 by 24 frame becomes 14 by 12 pixels.
  p.scale(size / 32.0, size / 32.0);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x30, 0x36, 0x40));
  p.drawRoundedRect(QRectF(2, 4, 28, 24), 3, 3);
  p.setBrush(QColor(0xe8, 0xe8, 0xe8));
  for (int i = 0; i < 5; ++i) {
    // Five holes 5.5 units apart: the last starts at x 26 and ends at 29, inside the frame's right
    // edge at 30.
    p.drawRect(QRectF(4 + i * 5.5, 6, 3, 2.5));
    p.drawRect(QRectF(4 + i * 5.5, 23.5, 3, 2.5));
  }

  QColor note(0xf0, 0xa0, 0x20);
  p.setBrush(note);
  p.drawEllipse(QRectF(9, 17, 6, 4.5));
  p.drawEllipse(QRectF(18, 15, 6, 4.5));
  p.setPen(QPen(note, 1.8));
  p.drawLine(QPointF(14.2, 19), QPointF(14.2, 10.5));
  p.drawLine(QPointF(23.2, 17), QPointF(23.2, 8.5));
  p.setPen(QPen(note, 2.6));
  p.drawLine(QPointF(14.2, 10.5), QPointF(23.2, 8.5));
  return pixmap;
}

}  // namespace

QPixmap ProgramIconPixmap(int size) { return DrawIcon(size); }

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(DrawIcon(size));
  return icon;
}

}  // namespace vorelda
