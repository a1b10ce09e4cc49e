// The shell around the two real worlds, without a window: the world's scene
// sits under the root, moves on ticks, holds still while paused and changes
// on R.

#include "shell/Families.h"
#include "shell/Shell.h"
#include "driving/ShellDriving.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <gtest/gtest.h>

namespace {

// The shell as each family's programs run it, around the first build's world.
template <class Family>
struct FamilyShell {
    using TheShell = Shell<typename Family::World, Family::settings>;
    static void build() { TheShell::buildRoot(Family::worldArgument(Family::builds[0])); }
};

template <class W>
class ShellWorldsTest : public ::testing::Test {
protected:
    using TheShell = typename W::TheShell;

    static void SetUpTestSuite() {
        if (!TheShell::root) W::build();
    }
    void TearDown() override { TheShell::timer->unschedule(); }

    static void press(SoKeyboardEvent::Key key) { deliverKey(TheShell::root, key, SoButtonEvent::DOWN); }
    static void letTwoIntervalsPass() { ::letTwoIntervalsPass(TheShell::timer); }
    // Where the world's nodes are, as far as a renderer can tell.
    static SbBox3f bounds() {
        SoGetBoundingBoxAction action(SbViewportRegion(440, 360));
        action.apply(TheShell::root->getChild(3));
        return action.getBoundingBox();
    }
};

using Worlds = ::testing::Types<FamilyShell<ParticleFamily>, FamilyShell<RainFamily>>;
TYPED_TEST_SUITE(ShellWorldsTest, Worlds);

TYPED_TEST(ShellWorldsTest, WorldMovesOnlyWhileRunningAndChangesOnReset) {
    using TheShell = typename TestFixture::TheShell;
    ASSERT_EQ(TheShell::root->getNumChildren(), 4);
    ASSERT_TRUE(TheShell::root->getChild(3)->isOfType(SoSeparator::getClassTypeId()));
    EXPECT_EQ(TheShell::root->getChild(3)->getRefCount(), 1);

    const SbBox3f atRest = TestFixture::bounds();
    EXPECT_FALSE(atRest.isEmpty());
    TestFixture::letTwoIntervalsPass();
    EXPECT_EQ(TestFixture::bounds(), atRest);

    TestFixture::press(SoKeyboardEvent::P);
    for (int i = 0; i < 3; ++i) TestFixture::letTwoIntervalsPass();
    const SbBox3f moved = TestFixture::bounds();
    EXPECT_NE(moved, atRest);

    TestFixture::press(SoKeyboardEvent::P);
    TestFixture::letTwoIntervalsPass();
    EXPECT_EQ(TestFixture::bounds(), moved);

    TestFixture::press(SoKeyboardEvent::R);
    EXPECT_NE(TestFixture::bounds(), moved);
    EXPECT_FALSE(TheShell::timer->isScheduled());
}

}  // namespace
