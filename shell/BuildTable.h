#pragma once
// Picks a program's row out of a build table by the program's name, at
// compile time: a name missing from the table does not compile. And the other
// way round: CMake reads the programs' names and summaries out of the tables
// (cmake/BuildTables.cmake), the one reading every other tool takes them from
// (programs.tsv in the build tree), and a row that CMake did not find, or read
// another summary of, does not compile either; GCC's error names the row
// (Clang's gives its characters' codes).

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

template <ProgramName program, bool same>
struct RowReadOtherwise {
    static_assert(same, "CMake read another .summary for this row: write it as one plain string literal, no escapes");
    static constexpr bool value = same;
};

// Where CMake's reading lists name: its index, else M.
template <std::size_t M>
constexpr std::size_t indexOf(const char *const (&programs)[M], const char *name) {
    for (std::size_t i = 0; i < M; ++i)
        if (sameName(programs[i], name)) return i;
    return M;
}

template <std::size_t M>
constexpr bool sameSummary(const char *const (&programs)[M], const char *const (&summaries)[M], const char *name,
                           const char *summary) {
    const std::size_t i = indexOf(programs, name);
    return i == M || sameName(summaries[i], summary);
}

template <const auto &table, const auto &programs, const auto &summaries, std::size_t... I>
constexpr bool rowsBuilt(std::index_sequence<I...>) {
    return ((RowWithoutProgram<ProgramName<nameLength(table[I].program) + 1>(table[I].program),
                               indexOf(programs, table[I].program) != std::size(programs)>::value &&
             RowReadOtherwise<ProgramName<nameLength(table[I].program) + 1>(table[I].program),
                              sameSummary(programs, summaries, table[I].program, table[I].summary)>::value) &&
            ...);
}
}  // namespace detail

template <class Row, std::size_t N>
constexpr const Row &buildRow(const Row (&table)[N], const char *program) {
    for (const Row &row : table)
        if (detail::sameName(row.program, program)) return row;
    throw "program missing from its build table";
}

// Whether every row of table has its program among programs and its summary
// at the same place in summaries, as CMake read them out of the table; fails
// to compile for each row that has not.
template <const auto &table, const auto &programs, const auto &summaries>
constexpr bool everyRowBuilt() {
    static_assert(std::size(programs) == std::size(summaries));
    return detail::rowsBuilt<table, programs, summaries>(std::make_index_sequence<std::size(table)>());
}
