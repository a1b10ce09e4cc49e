// The family records as the live-rate harness looks a program up in them:
// every row is found once, in its own family, and a name no table has is not
// found at all.

#include "shell/Families.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

TEST(Families, EveryRowIsFoundOnceInItsOwnFamily) {
    int rows = 0;
    forEachFamily([&](auto family) {
        using Family = decltype(family);
        for (const typename Family::Build &build : Family::builds) {
            SCOPED_TRACE(build.program);
            ++rows;
            int visits = 0;
            bool sameRow = false;
            const bool found = visitBuild(build.program, [&](auto foundIn, const auto &row) {
                ++visits;
                if constexpr (std::is_same_v<decltype(foundIn), Family>)
                    sameRow = &row == &build;
            });
            EXPECT_TRUE(found);
            EXPECT_EQ(visits, 1);
            EXPECT_TRUE(sameRow) << "found as another row, or in another family";
        }
    });
    EXPECT_EQ(rows, static_cast<int>(std::size(ParticleFamily::builds) + std::size(RainFamily::builds)));
}

TEST(Families, NameNoTableHasIsNotFound) {
    const std::string first = ParticleFamily::builds[0].program;
    for (const std::string &name : {std::string("kestrel"), first + " ", first.substr(0, first.size() - 1),
                                    std::string(""), std::string("KESTREL_100")}) {
        SCOPED_TRACE("\"" + name + "\"");
        EXPECT_FALSE(visitBuild(name.c_str(), [](auto, const auto &) { ADD_FAILURE() << "visited"; }));
    }
}

}  // namespace
