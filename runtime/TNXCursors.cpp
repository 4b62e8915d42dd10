#include "runtime/TNXCursors.h"

#include "platform/debug.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <mutex>

namespace {

std::mutex table_mutex;
std::map<int, QCursor>& table() {
  static std::map<int, QCursor> t;
  return t;
}

// A pointing hand drawn into a 32 x 32 one-bit cursor: black outline on white; n 2 and 3 are the
// pressed and the dragging looks (the hand moved down, the hand with a small arrow).
QCursor draw_hand(int n) {
  QBitmap shape(32, 32), mask(32, 32);
  shape.fill(Qt::color0);
  mask.fill(Qt::color0);
  const int dy = n == 2 ? 2 : 0;
  QPainterPath hand;
  hand.addRoundedRect(9, 1 + dy, 5, 14, 2, 2);   // index finger
  hand.addRoundedRect(13, 8 + dy, 4, 8, 2, 2);
  hand.addRoundedRect(16, 9 + dy, 4, 8, 2, 2);
  hand.addRoundedRect(19, 10 + dy, 4, 8, 2, 2);
  hand.addRoundedRect(5, 12 + dy, 5, 7, 2, 2);   // thumb
  hand.addRoundedRect(8, 13 + dy, 15, 11, 4, 4);  // palm
  hand.setFillRule(Qt::WindingFill);
  {
    QPainter m(&mask);
    m.setPen(QPen(Qt::color1, 2));
    m.setBrush(Qt::color1);
    m.drawPath(hand.simplified());
    if (n == 3) m.drawRect(24, 24, 6, 6);
  }
  {
    QPainter s(&shape);
    s.setPen(QPen(Qt::color1, 1));
    s.setBrush(Qt::NoBrush);
    s.drawPath(hand.simplified());
    if (n == 3) {
      s.drawLine(25, 27, 29, 27);
      s.drawLine(27, 25, 27, 29);
    }
  }
  return QCursor(shape, mask, 11, 1 + dy);
}

}  // namespace

QCursor TNXScreenCursor(int slot) {
  std::lock_guard lock(table_mutex);
  auto it = table().find(slot);
  if (it != table().end()) return it->second;
  return slot == crHandPoint ? QCursor(Qt::PointingHandCursor) : QCursor(Qt::ArrowCursor);
}

void TNXSetScreenCursor(int slot, const QCursor& cursor) {
  std::lock_guard lock(table_mutex);
  table()[slot] = cursor;
}

QCursor TTNXCursors::HandCursor(int n) {
  if (n < 1 || n > 3) return QCursor(Qt::ArrowCursor);
  return draw_hand(n);
}

TTNXCursors::TTNXCursors(QObject* parent) : QObject(parent) {
  const QCursor first = HandCursor(1);
  if (first.bitmap().isNull())
    platform::debug_output("TTNXCursors: Unable to replace crHandPoint cursor, LoadCursor() returned 0h!");
  else
    TNXSetScreenCursor(crHandPoint, first);
  for (int n = 1; n <= 3; ++n) TNXSetScreenCursor(165 + n, HandCursor(n));
}
