// The package's hand cursors in the screen's cursor table.
#pragma once

#include <QCursor>
#include <QObject>

inline constexpr int crHandPoint = -21;

// The screen's cursor table: the hand-point slot and the package's slots 166, 167 and 168.
// A slot without an installed cursor gives the arrow.
[[nodiscard]] QCursor TNXScreenCursor(int slot);
void TNXSetScreenCursor(int slot, const QCursor& cursor);

class TTNXCursors : public QObject {
  Q_OBJECT

 public:
  // Installs the first hand cursor as crHandPoint and the three hand cursors into 166..168;
  // they stay installed after the component is gone.
  explicit TTNXCursors(QObject* parent = nullptr);

  // The package's hand cursor n (1..3), 32 x 32 and monochrome; the arrow for other numbers.
  [[nodiscard]] static QCursor HandCursor(int n);
};
