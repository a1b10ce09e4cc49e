#pragma once
// Picks a program's row out of a build table by the program's name, at
// compile time: a name missing from the table does not compile.

#include <cstddef>

namespace detail {
constexpr bool sameName(const char *a, const char *b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
}  // namespace detail

template <class Row, std::size_t N>
constexpr const Row &buildRow(const Row (&table)[N], const char *program) {
    for (const Row &row : table)
        if (detail::sameName(row.program, program)) return row;
    throw "program missing from its build table";
}
