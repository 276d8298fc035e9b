#include "exec/OutputWindow.h"

#include <algorithm>

void OutputWindow::Append(const char* Text, size_t Length) {
  // Of a text longer than the window only its end can be kept.
  if (Length > kOutputWindowSize) {
    m_Next += static_cast<int64>(Length - kOutputWindowSize);
    Text += Length - kOutputWindowSize;
    Length = kOutputWindowSize;
  }
  if (m_Ring.size() < kOutputWindowSize) {
    // Still growing, the ring holds offsets 0 to m_Next - 1 in place.
    if (m_Next + static_cast<int64>(Length) <= static_cast<int64>(kOutputWindowSize)) {
      m_Ring.append(Text, Length);
      m_Next += static_cast<int64>(Length);
      return;
    }
    // This text fills the ring: each place not written before is written
    // below.
    m_Ring.resize(kOutputWindowSize);
  }
  while (Length > 0) {
    size_t Position = static_cast<size_t>(m_Next % kOutputWindowSize);
    size_t Piece = std::min(Length, kOutputWindowSize - Position);
    m_Ring.replace(Position, Piece, Text, Piece);
    m_Next += static_cast<int64>(Piece);
    Text += Piece;
    Length -= Piece;
  }
}

std::string OutputWindow::Read(int64 From, int64* FirstPntr) const {
  From = std::clamp(From, Oldest(), m_Next);
  *FirstPntr = From;
  std::string Text;
  Text.reserve(static_cast<size_t>(m_Next - From));
  while (From < m_Next) {
    size_t Position = static_cast<size_t>(From % kOutputWindowSize);
    size_t Piece = std::min(static_cast<size_t>(m_Next - From), kOutputWindowSize - Position);
    Text.append(m_Ring, Position, Piece);
    From += static_cast<int64>(Piece);
  }
  return Text;
}
