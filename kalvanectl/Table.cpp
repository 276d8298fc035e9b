/*
 * Lays out rows of cells as aligned text: Render first measures the columns over headings and
 * rows, then builds each line with one shared closure, which paints the bare text and adds the
 * padding outside the colour.
 */
#include "Table.h"

#include <algorithm>

namespace {

// Characters of UTF-8 text: every byte that does not continue a sequence.
size_t Width(const std::string& text) {
  return std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
}

}  // namespace

std::string Table::Render(const Painter& paint, const std::string& indent) const {
  std::vector<size_t> widths(m_Headings.size(), 0);
  for (size_t i = 0; i < m_Headings.size(); ++i) widths[i] = Width(m_Headings[i]);
  for (const auto& row : m_Rows)
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], Width(row[i].text));

  auto line = [&](const std::vector<Cell>& cells) {
    std::string text = indent;
    for (size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
      text += paint(cells[i].text, cells[i].tone);
      // widths[i] is at least this cell's width, so the unsigned subtraction cannot wrap; a row's
      // last cell gets no padding.
      if (i + 1 < cells.size()) text += std::string(widths[i] - Width(cells[i].text) + 2, ' ');
    }
    return text + "\n";
  };
  std::vector<Cell> headings;
  for (const std::string& heading : m_Headings) headings.push_back({heading, Tone::Heading});
  std::string text = line(headings);
  for (const auto& row : m_Rows) text += line(row);
  return text;
}
