// FieldMap: a Command's Fields by name, in LessThanCharStringStruct order;
// each key is the Field's own name storage. It reads like a std::map, but
// it is one sorted array of pairs held at its exact size: a Command has a
// handful of Fields and a library has hundreds of thousands of Commands,
// so a tree node per Field would cost more than the Fields' pointers. An
// insertion or an erasure moves the later entries and invalidates
// iterators.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "model/LessThanCharStringStruct.h"

class Field;

class FieldMap {
 public:
  using key_type = const char*;
  using mapped_type = Field*;
  using value_type = std::pair<const char*, Field*>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  iterator begin() { return m_Entries.begin(); }
  iterator end() { return m_Entries.end(); }
  const_iterator begin() const { return m_Entries.begin(); }
  const_iterator end() const { return m_Entries.end(); }
  size_t size() const { return m_Entries.size(); }
  bool empty() const { return m_Entries.empty(); }
  void clear() { std::vector<value_type>().swap(m_Entries); }
  // Room for Count entries at once, for Fields added one after another:
  // the array is then its exact size unless some of them share a name.
  void reserve(size_t Count) { m_Entries.reserve(Count); }

  iterator find(const char* Name) { return begin() + FoundIndex(Name); }
  const_iterator find(const char* Name) const { return begin() + FoundIndex(Name); }
  size_t count(const char* Name) const { return find(Name) != end() ? 1 : 0; }
  // The Field of Name; null when there is none.
  Field* at(const char* Name) const {
    const_iterator Found = find(Name);
    return Found != end() ? Found->second : nullptr;
  }

  // The Field of Name, made null first when there is none.
  Field*& operator[](const char* Name) {
    iterator Found = find(Name);
    if (Found != end()) return Found->second;
    m_Entries.reserve(m_Entries.size() + 1);  // grows by one: the array stays its exact size
    return m_Entries.insert(begin() + LowerBoundIndex(Name), value_type(Name, nullptr))->second;
  }
  iterator erase(iterator Position) {
    size_t Index = size_t(m_Entries.erase(Position) - begin());
    m_Entries.shrink_to_fit();
    return begin() + Index;
  }

 private:
  // The index of the first entry not before Name.
  size_t LowerBoundIndex(const char* Name) const {
    auto Before = [](const value_type& Entry, const char* Key) {
      return LessThanCharStringStruct()(Entry.first, Key);
    };
    return size_t(std::lower_bound(begin(), end(), Name, Before) - begin());
  }
  // The index of Name's entry, or size() when there is none.
  size_t FoundIndex(const char* Name) const {
    size_t Index = LowerBoundIndex(Name);
    bool Same = Index < size() && !LessThanCharStringStruct()(Name, m_Entries[Index].first);
    return Same ? Index : size();
  }

  std::vector<value_type> m_Entries;
};
