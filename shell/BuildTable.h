#pragma once
// Picks a program's row out of a build table by the program's name, at
// compile time: a name missing from the table does not compile. And the other
// way round: CMake reads the programs' names out of the tables
// (cmake/BuildTables.cmake), and a row whose name it did not find does not
// compile either, the error naming the row.

#include <cstddef>
#include <iterator>
#include <utility>

namespace detail {
constexpr bool sameName(const char *a, const char *b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr std::size_t nameLength(const char *name) {
    std::size_t n = 0;
    while (name[n]) ++n;
    return n;
}

// A row's name as a template argument, so that the compiler prints it.
template <std::size_t N>
struct ProgramName {
    char text[N];
    constexpr ProgramName(const char *name) {
        for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
    }
};

template <ProgramName program, bool built>
struct RowWithoutProgram {
    static_assert(built, "CMake found no program for this row: write its name as .program = \"...\"");
    static constexpr bool value = built;
};

template <std::size_t M>
constexpr bool listed(const char *const (&programs)[M], const char *name) {
    for (const char *program : programs)
        if (sameName(program, name)) return true;
    return false;
}

template <const auto &table, const auto &programs, std::size_t... I>
constexpr bool rowsBuilt(std::index_sequence<I...>) {
    return (RowWithoutProgram<ProgramName<nameLength(table[I].program) + 1>(table[I].program),
                              listed(programs, table[I].program)>::value &&
            ...);
}
}  // namespace detail

template <class Row, std::size_t N>
constexpr const Row &buildRow(const Row (&table)[N], const char *program) {
    for (const Row &row : table)
        if (detail::sameName(row.program, program)) return row;
    throw "program missing from its build table";
}

// Whether every row of table has its program among programs, the names CMake
// read out of the table; fails to compile for each row that has not.
template <const auto &table, const auto &programs>
constexpr bool everyRowBuilt() {
    return detail::rowsBuilt<table, programs>(std::make_index_sequence<std::size(table)>());
}
