// Rows of text in aligned columns, the headings first.
#pragma once

#include <string>
#include <vector>

#include "Colour.h"

struct Cell {
  std::string text;
  Tone tone = Tone::Plain;
};

class Table {
 public:
  explicit Table(std::vector<std::string> headings) : m_Headings(std::move(headings)) {}
  void AddRow(std::vector<Cell> cells) { m_Rows.push_back(std::move(cells)); }
  bool Empty() const { return m_Rows.empty(); }

  // Each column as wide as its widest text (in characters, not bytes), two
  // spaces between columns, every line indented by indent; the colour
  // does not count.
  std::string Render(const Painter& paint, const std::string& indent = "") const;

 private:
  std::vector<std::string> m_Headings;
  std::vector<std::vector<Cell>> m_Rows;
};
