#include "exec/OutputWindow.h"

#include <algorithm>

void OutputWindow::Append(const char* Text, size_t Length) {
  // Of a text longer than the window only its end can be kept.
  if (Length > OUTPUT_WINDOW_SIZE) {
    m_Next += static_cast<int64>(Length - OUTPUT_WINDOW_SIZE);
    Text += Length - OUTPUT_WINDOW_SIZE;
    Length = OUTPUT_WINDOW_SIZE;
  }
  if (m_Ring.size() < OUTPUT_WINDOW_SIZE) {
    // Still growing, the ring holds offsets 0 to m_Next - 1 in place.
    if (m_Next + static_cast<int64>(Length) <= static_cast<int64>(OUTPUT_WINDOW_SIZE)) {
      m_Ring.append(Text, Length);
      m_Next += static_cast<int64>(Length);
      return;
    }
    // This text fills the ring: each place not written before is written
    // below.
    m_Ring.resize(OUTPUT_WINDOW_SIZE);
  }
  while (Length > 0) {
    size_t Position = static_cast<size_t>(m_Next % OUTPUT_WINDOW_SIZE);
    size_t Piece = std::min(Length, OUTPUT_WINDOW_SIZE - Position);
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
    size_t Position = static_cast<size_t>(From % OUTPUT_WINDOW_SIZE);
    size_t Piece = std::min(static_cast<size_t>(m_Next - From), OUTPUT_WINDOW_SIZE - Position);
    Text.append(m_Ring, Position, Piece);
    From += static_cast<int64>(Piece);
  }
  return Text;
}
